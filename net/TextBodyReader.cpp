#include "TextBodyReader.h"

#include "ServerRequest.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {
// bodyLength is 32 bits; a text that would not fit fails like a full memory.
constexpr std::size_t kMaxCapacity = std::numeric_limits<std::int32_t>::max();
} // namespace

TextBodyReader::TextBodyReader(ServerRequest& request, std::function<bool()> isStale,
                               std::size_t maxBytes, TextOverflow overflow, ServerCharset charset)
    : request_(request), isStale_(std::move(isStale)), maxBytes_(std::min(maxBytes, kMaxBytes)),
      overflow_(overflow), charset_(charset) {}

// Covers a reader dropped before Finish succeeded, so the record is not left pointing to freed
// memory.
TextBodyReader::~TextBodyReader() {
    if (!delivered_) {
        Fail();
    }
}

bool TextBodyReader::Start() {
    buffer_ = new (std::nothrow) char[kReadSize + 1];
    request_.body = buffer_;
    request_.bodyLength = 0;
    if (buffer_ == nullptr) {
        return Fail(FailureOutOfMemory);
    }
    capacity_ = kReadSize + 1;
    return true;
}

bool TextBodyReader::Fail(RequestFailure why) {
    delete[] buffer_;
    buffer_ = nullptr;
    capacity_ = 0;
    if (!delivered_) {
        request_.body = nullptr;
        request_.bodyLength = 0;
        if (why != FailureNone) {
            request_.failure = why;
        }
    }
    failed_ = true;
    return false;
}

bool TextBodyReader::Consume(std::span<const std::uint8_t> bytes) {
    if (failed_ || cut_ || buffer_ == nullptr) {
        return false;
    }
    // Refused before a byte beyond the limit is copied: a hostile body costs
    // no memory.
    const std::size_t room = maxBytes_ - length_ - inCurrentRead_;
    const bool over = bytes.size() > room;
    if (over) {
        if (overflow_ != TextOverflowCut) {
            return Fail(FailureTooLarge);
        }
        bytes = bytes.first(room);
    }
    while (!bytes.empty()) {
        const std::size_t take = std::min(kReadSize - inCurrentRead_, bytes.size());
        std::memcpy(buffer_ + length_ + inCurrentRead_, bytes.data(), take);
        inCurrentRead_ += take;
        bytes = bytes.subspan(take);
        if (inCurrentRead_ == kReadSize && !CompleteFullRead()) {
            return false;
        }
    }
    if (over) {
        cut_ = true;
        return false; // stops the transfer: the rest is never read
    }
    return true;
}

bool TextBodyReader::CompleteFullRead() {
    if (isStale_()) {
        return Fail();
    }
    length_ += kReadSize;
    inCurrentRead_ = 0;
    request_.bodyLength = static_cast<std::int32_t>(length_);
    if (capacity_ > kMaxCapacity - kReadSize) {
        return Fail(FailureTooLarge);
    }
    const std::size_t grown = capacity_ + kReadSize;
    char* larger = new (std::nothrow) char[grown];
    if (larger == nullptr) {
        return Fail(FailureOutOfMemory);
    }
    std::memcpy(larger, buffer_, length_);
    delete[] buffer_;
    buffer_ = larger;
    capacity_ = grown;
    request_.body = buffer_;
    return true;
}

bool TextBodyReader::ConvertToUtf8() {
    const std::string_view received(buffer_, length_);
    std::string text;
    try {
        text = ReplyTextAsUtf8(received, charset_, cut_);
    } catch (const std::bad_alloc&) {
        return Fail(FailureOutOfMemory);
    }
    if (text == received) {
        return true;
    }
    if (text.size() >= kMaxCapacity) {
        return Fail(FailureTooLarge);
    }
    if (text.size() >= capacity_) {
        char* larger = new (std::nothrow) char[text.size() + 1];
        if (larger == nullptr) {
            return Fail(FailureOutOfMemory);
        }
        delete[] buffer_;
        buffer_ = larger;
        capacity_ = text.size() + 1;
        request_.body = buffer_;
    }
    std::memcpy(buffer_, text.data(), text.size());
    length_ = text.size();
    return true;
}

bool TextBodyReader::Finish(bool transferComplete) {
    if (failed_ || buffer_ == nullptr) {
        return false;
    }
    // The last read: fewer than 1024 bytes, possibly none. A transfer this
    // reader stopped at its limit delivers what it kept.
    if (isStale_() || !(transferComplete || cut_)) {
        return Fail();
    }
    length_ += inCurrentRead_;
    inCurrentRead_ = 0;
    if (length_ == 0) {
        return Fail(cut_ ? FailureTooLarge : FailureNone);
    }
    if (!ConvertToUtf8()) {
        return false;
    }
    if (length_ == 0) { // a cut reply of one broken character
        return Fail(FailureTooLarge);
    }
    buffer_[length_] = '\0';
    request_.body = buffer_;
    request_.bodyLength = static_cast<std::int32_t>(length_);
    request_.textCut = cut_;
    delivered_ = true;
    buffer_ = nullptr; // the record owns it now
    return true;
}
