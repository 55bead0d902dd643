#pragma once

#include <utility>

namespace ulklibrary {

// An open file or folder, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const { return fd_; }
    // Gives the descriptor up to whoever closes it from now on.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace ulklibrary
