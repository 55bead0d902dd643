#pragma once

#include <filesystem>

namespace ulklibrary {

class Database;

// A copy of a library file of an older schema, brought up to this build's
// schema in a folder of its own under the system's temporary folder (TMPDIR),
// and removed with this object: so that a migration of an old library still
// only reads the library itself. Needs room there for the whole library.
class UpgradedLibraryCopy {
public:
    // original: a connection to the library, outside any transaction; the
    // copy is one consistent snapshot of it.
    explicit UpgradedLibraryCopy(Database& original);
    ~UpgradedLibraryCopy();
    UpgradedLibraryCopy(const UpgradedLibraryCopy&) = delete;
    UpgradedLibraryCopy& operator=(const UpgradedLibraryCopy&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    void Remove() noexcept;

    std::filesystem::path folder_;
    std::filesystem::path path_;
};

} // namespace ulklibrary
