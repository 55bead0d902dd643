#pragma once

#include <cstdint>

namespace ulklibrary::test {

// While one lives, every SQLite connection that opens a file in this process
// writes through a disk that holds only `room` bytes more: a write beyond
// them fails as a full disk does (SQLITE_FULL), whatever file it is for (the
// library, its log). Room comes back when it goes; files opened meanwhile
// must be closed by then.
class FullDiskVfs {
public:
    explicit FullDiskVfs(std::int64_t room);
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;
};

} // namespace ulklibrary::test
