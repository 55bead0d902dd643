#pragma once

#include "StoreLocation.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

class Database;

// Copies a library file into another library, a PostgreSQL database or a
// file, and checks the copy. The copy keeps every book's and user's number,
// since the reader's links and stored highlights name books by number, and
// the target goes on numbering after the highest the library ever gave.
class LibraryMigration {
public:
    // How far it is: done of total rows of table, in step "copying" or
    // "checking". Told every few thousand rows and at each table's end.
    using Progress = std::function<void(std::string_view step, std::string_view table,
                                        std::int64_t done, std::int64_t total)>;
    // Something worth saying on the way, in words.
    using Note = std::function<void(const std::string& text)>;
    struct TableFigure {
        std::string table;
        std::int64_t rows = 0;
    };

    LibraryMigration(std::filesystem::path source, StoreLocation target, Progress progress = {},
                     Note note = {});

    // Copies everything in one transaction and checks it before committing,
    // so that a failure or a difference leaves the target as it was. The
    // target must be an empty library of this build's schema; the source is
    // opened for reading only and read as one snapshot, so a server may go
    // on using it. A source of an older schema is copied and the copy brought
    // up to date first (see UpgradedLibraryCopy). Returns the rows copied per
    // table. Throws StoreError, saying why, when it refuses or fails.
    std::vector<TableFigure> Run();

    // The first difference between a library and its copy, table by table:
    // the count of rows, then a digest of each row in key order. Nothing when
    // every table holds the same rows.
    static std::optional<std::string> FirstDifference(Database& source, Database& target,
                                                      const Progress& progress = {});

    // What Run copied, in words: "copied 2 books, 3 users, ...".
    static std::string Summary(const std::vector<TableFigure>& figures);

private:
    // The source's schema version; throws unless it is a library this build
    // can read.
    int SourceSchema(Database& source) const;
    void CheckTargetSchema(Database& target) const;
    void RefuseUnlessEmpty(Database& target) const;
    std::vector<TableFigure> CopyTables(Database& source, Database& target) const;

    std::filesystem::path source_;
    StoreLocation target_;
    Progress progress_;
    Note note_;
};

} // namespace ulklibrary
