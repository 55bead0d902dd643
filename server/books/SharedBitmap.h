#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace ulklibrary {

// The bytes of one bitmap file, never changed once made, and shared by every
// picture that shows them: a picture repeated on a thousand pages holds its
// bytes once. Copies are cheap; each stands for the same bytes.
class SharedBitmap {
public:
    SharedBitmap();
    // Bytes of a bitmap of their own; implicit, so that a picture can be
    // given its bytes as a string.
    SharedBitmap(std::string bytes);
    SharedBitmap(const char* bytes);

    const std::string& Bytes() const { return *bytes_; }
    operator std::string_view() const { return *bytes_; }
    std::size_t size() const { return bytes_->size(); }
    bool empty() const { return bytes_->empty(); }
    char operator[](std::size_t index) const { return (*bytes_)[index]; }

    // Whether both stand for one copy of their bytes in memory.
    bool SharesBytesWith(const SharedBitmap& other) const { return bytes_ == other.bytes_; }

    // Equal bytes, whether shared or not.
    friend bool operator==(const SharedBitmap& bitmap, std::string_view bytes) {
        return std::string_view(*bitmap.bytes_) == bytes;
    }

private:
    std::shared_ptr<const std::string> bytes_;
};

} // namespace ulklibrary
