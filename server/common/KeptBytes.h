#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ulklibrary {

// Bytes kept in memory and shared by every reply that sends them, so none
// copies them. Those kept in an in-memory file (see SendFileArena) can also
// be sent by the kernel straight from the file's pages.
struct KeptBytes {
    std::shared_ptr<const void> owner; // keeps bytes, and the file, alive
    std::string_view bytes;
    int file = -1; // the in-memory file that holds bytes at fileOffset, or -1
    std::int64_t fileOffset = 0;

    // Bytes in the process's memory only.
    static KeptBytes Of(std::string text) {
        auto kept = std::make_shared<const std::string>(std::move(text));
        KeptBytes result;
        result.bytes = *kept;
        result.owner = std::move(kept);
        return result;
    }

    explicit operator bool() const { return owner != nullptr; }
};

} // namespace ulklibrary
