#include "SendFileArena.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ulklibrary {

struct SendFileArena::Segment {
    int file = -1;
    const char* mapped = nullptr;
    std::size_t size = 0;

    ~Segment() {
        if (mapped)
            munmap(const_cast<char*>(mapped), size);
        if (file >= 0)
            close(file);
    }
};

SendFileArena::SendFileArena(std::size_t segmentBytes) : segmentBytes_(segmentBytes) {}

SendFileArena::~SendFileArena() = default;

std::shared_ptr<SendFileArena::Segment> SendFileArena::NewSegment(std::size_t bytes) {
    auto segment = std::make_shared<Segment>();
    segment->file = memfd_create("ulklibrary-kept", MFD_CLOEXEC);
    if (segment->file < 0)
        return nullptr;
    // Sized now but empty: memory is taken only as bytes are written.
    if (ftruncate(segment->file, static_cast<off_t>(bytes)) != 0)
        return nullptr;
    // Read-only, so no stray write of ours can reach bytes being sent; and
    // writes go through pwrite, which reports a full memory as an error
    // where a write through a mapping would end the process.
    void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, segment->file, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    segment->mapped = static_cast<const char*>(mapped);
    segment->size = bytes;
    return segment;
}

namespace {

bool WriteAll(int file, const std::string& bytes, std::size_t offset) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = pwrite(file, bytes.data() + written, bytes.size() - written,
                                     static_cast<off_t>(offset + written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

KeptBytes SendFileArena::Keep(std::string bytes) {
    if (bytes.size() < kWorthwhileBytes)
        return KeptBytes::Of(std::move(bytes));
    std::shared_ptr<Segment> segment;
    std::size_t offset = 0;
    {
        std::lock_guard lock(mutex_);
        if (bytes.size() > segmentBytes_) {
            // Too long to share a segment: one of its own.
            segment = NewSegment(bytes.size());
        } else {
            if (!current_ || used_ + bytes.size() > current_->size) {
                current_ = NewSegment(segmentBytes_);
                used_ = 0;
            }
            segment = current_;
            offset = used_;
            used_ += bytes.size();
        }
    }
    // Outside the lock: the range is this call's alone, and nothing sends
    // from it before it is handed out below.
    if (!segment || !WriteAll(segment->file, bytes, offset))
        return KeptBytes::Of(std::move(bytes));
    KeptBytes kept;
    kept.bytes = std::string_view(segment->mapped + offset, bytes.size());
    kept.file = segment->file;
    kept.fileOffset = static_cast<std::int64_t>(offset);
    kept.owner = std::move(segment);
    return kept;
}

} // namespace ulklibrary
