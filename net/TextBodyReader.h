#pragma once

#include "BodySink.h"
#include "ReplyCharset.h"
#include "RequestFailure.h"
#include "ServerRequest.h"

#include <cstddef>
#include <functional>

// Reads a reply body as text into request.body, in reads of 1024 bytes: a
// read ends when it has 1024 bytes or the body ends. The buffer starts at
// 1025 bytes and grows by exactly 1024 after each full read; the stale check
// runs after every read. On success the text is zero-terminated and
// bodyLength counts it without the zero; on failure nothing stays allocated.
// A body longer than maxBytes fails as soon as it is, with request.failure
// FailureTooLarge, unless overflow is TextOverflowCut: then its first
// maxBytes bytes are kept, the transfer is stopped there and Finish delivers
// them with request.textCut set. One that memory cannot hold fails with
// FailureOutOfMemory.
//
// The limits count the bytes received. What Finish delivers is UTF-8 read
// by the reply's charset (ReplyTextAsUtf8): valid whatever the server sent,
// a cut reply without a broken last character; bodyLength counts its bytes.
class TextBodyReader : public BodySink {
public:
    static constexpr std::size_t kReadSize = 1024;
    // bodyLength is 32 bits: a larger text could not be delivered.
    static constexpr std::size_t kMaxBytes = 0x7fffffff - kReadSize - 1;

    TextBodyReader(ServerRequest& request, std::function<bool()> isStale,
                   std::size_t maxBytes = kMaxBytes, TextOverflow overflow = TextOverflowFails,
                   ServerCharset charset = ServerCharset::Windows1252);
    ~TextBodyReader() override;

    // Allocates the first buffer; false when memory runs out.
    bool Start();

    bool Consume(std::span<const std::uint8_t> bytes) override;
    bool Finish(bool transferComplete) override;

    std::size_t Capacity() const { return capacity_; } // bytes of the current buffer

private:
    bool CompleteFullRead();
    bool ConvertToUtf8(); // buffer_'s length_ bytes, in place or in a new buffer
    bool Fail(RequestFailure why = FailureNone);

    ServerRequest& request_;
    std::function<bool()> isStale_;
    std::size_t maxBytes_;
    TextOverflow overflow_;
    ServerCharset charset_;
    char* buffer_ = nullptr; // also request_.body while reading
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;        // bytes of completed reads
    std::size_t inCurrentRead_ = 0; // bytes of the read in progress
    bool failed_ = false;
    bool cut_ = false; // stopped at maxBytes_ with the rest unread
    bool delivered_ = false;
};
