/*
 * Snapshots a library into a fresh private folder and migrates the snapshot there; the folder
 * lasts no longer than the object.
 */
#include "UpgradedLibraryCopy.h"

#include "Database.h"
#include "Schema.h"
#include "StoreLocation.h"

#include <cstdlib>
#include <string>

namespace ulklibrary {

UpgradedLibraryCopy::UpgradedLibraryCopy(Database& original) {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    // mkdtemp makes the folder its owner's only: the copy holds the users'
    // password hashes.
    std::string folder = (temporary / "ulklibrary-migrate-XXXXXX").string();
    // mkdtemp rewrites the X's in place, so folder then holds the real name.
    if (error || !mkdtemp(folder.data()))
        throw StoreError("cannot make a folder for an up-to-date copy of the library in " +
                         temporary.string());
    folder_ = folder;
    path_ = folder_ / "library.db";
    try {
        {
            auto copy = original.Prepare("VACUUM INTO ?");
            copy->BindText(1, path_.string());
            copy->Step();
        }
        // Closed on leaving the try block, so a failed migration lets go of the file before Remove
        // deletes it.
        const std::unique_ptr<Database> copy =
            Database::Open(StoreLocation(path_), Database::OpenMode::MustExist);
        MigrateSchema(*copy);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the folder must go here.
        Remove();
        throw;
    }
}

UpgradedLibraryCopy::~UpgradedLibraryCopy() {
    Remove();
}

void UpgradedLibraryCopy::Remove() noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace ulklibrary
