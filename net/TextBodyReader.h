#pragma once

#include "BodySink.h"

#include <cstddef>
#include <functional>

struct ServerRequest;

// Reads a reply body as text into request.body, in reads of 1024 bytes: a
// read ends when it has 1024 bytes or the body ends. The buffer starts at
// 1025 bytes and grows by exactly 1024 after each full read; the stale check
// runs after every read. On success the text is zero-terminated and
// bodyLength counts it without the zero; on failure nothing stays allocated.
class TextBodyReader : public BodySink {
public:
    static constexpr std::size_t kReadSize = 1024;

    TextBodyReader(ServerRequest& request, std::function<bool()> isStale);
    ~TextBodyReader() override;

    // Allocates the first buffer; false when memory runs out.
    bool Start();

    bool Consume(std::span<const std::uint8_t> bytes) override;
    bool Finish(bool transferComplete) override;

    std::size_t Capacity() const { return capacity_; } // bytes of the current buffer

private:
    bool CompleteFullRead();
    bool Fail();

    ServerRequest& request_;
    std::function<bool()> isStale_;
    char* buffer_ = nullptr; // also request_.body while reading
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;        // bytes of completed reads
    std::size_t inCurrentRead_ = 0; // bytes of the read in progress
    bool failed_ = false;
    bool delivered_ = false;
};
