#pragma once

#include "server/common/KeptBytes.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace ulklibrary {

// Copies bytes that are sent again and again (picture bitmaps above all)
// once into in-memory files, so that each reply is handed to the kernel by
// file offset (sendfile) instead of being copied from the process's memory
// on every send. Files are made a segment at a time and only appended to, so
// bytes once kept never change under a send in flight; a segment closes
// when the last bytes kept in it are let go. The bytes stay readable through
// a read-only mapping of their segment, so they are held in memory once.
// Safe to use from many threads.
class SendFileArena {
public:
    // Below this, a reply gains nothing from being sent from a file.
    static constexpr std::size_t kWorthwhileBytes = 16 * 1024;

    // Small enough that a reply stalled on a slow reader, which keeps its
    // segment, keeps little besides its own bytes.
    explicit SendFileArena(std::size_t segmentBytes = 4 * 1024 * 1024);
    ~SendFileArena();
    SendFileArena(const SendFileArena&) = delete;
    SendFileArena& operator=(const SendFileArena&) = delete;

    // The bytes in a file of the arena; in the process's memory instead when
    // they are too short to gain or no file can be had (out of memory or
    // descriptors), so a caller always gets them.
    KeptBytes Keep(std::string bytes);

private:
    struct Segment;
    static std::shared_ptr<Segment> NewSegment(std::size_t bytes);

    const std::size_t segmentBytes_;
    std::mutex mutex_; // guards the members below
    std::shared_ptr<Segment> current_;
    std::size_t used_ = 0; // bytes of current_ handed out
};

} // namespace ulklibrary
