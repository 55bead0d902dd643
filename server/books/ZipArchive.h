#pragma once

#include "BookSource.h"
#include "FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

struct zip;

namespace ulklibrary {

// A zip archive read with caps, so that a hostile one cannot exhaust memory
// or reach outside itself. The sizes an entry's headers claim are never
// trusted: bytes are counted while they are inflated.
class ZipArchive : public BookSource {
public:
    struct Limits {
        std::uint64_t maxEntryBytes = 64ull * 1024 * 1024;  // one entry, inflated
        std::uint64_t maxTotalBytes = 512ull * 1024 * 1024; // all entries read, inflated
        // Inflated to compressed size; checked once an entry passes
        // ratioFloorBytes, since a small file of blanks packs very well.
        std::uint64_t maxRatio = 200;
        std::uint64_t ratioFloorBytes = 1024 * 1024;
        std::uint64_t maxEntries = 20000;
    };

    // Opens the archive and checks its directory: every entry name must stay
    // inside the archive. Throws ImportError naming the file.
    ZipArchive(const std::filesystem::path& file, Limits limits);
    // The same for a file the caller has open, called name in messages; the
    // archive is read through that descriptor only.
    ZipArchive(FileDescriptor file, std::string name, Limits limits);
    ~ZipArchive() override;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::string Name() const override;
    bool Contains(const std::string& path) const override;
    std::string Read(const std::string& path) override;

    std::uint64_t BytesRead() const { return totalRead_; }

private:
    [[noreturn]] void Fail(const std::string& entry, const std::string& what) const;

    std::string name_;
    Limits limits_;
    zip* archive_ = nullptr;
    std::map<std::string, std::uint64_t, std::less<>> entries_; // name -> index
    std::uint64_t totalRead_ = 0;
};

} // namespace ulklibrary
