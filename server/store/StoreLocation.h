#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ulklibrary {

// Where a library lives: a SQLite file, or a PostgreSQL database named by a
// libpq connection string ("postgresql://host:port/dbname?..." or
// "postgres://...").
class StoreLocation {
public:
    // Implicit, so that callers passing a library file still compile.
    StoreLocation(std::filesystem::path file);
    StoreLocation(const char* file) : StoreLocation(std::filesystem::path(file)) {}
    StoreLocation(const std::string& file) : StoreLocation(std::filesystem::path(file)) {}

    // "postgresql://" or "postgres://" names a PostgreSQL database; anything
    // else is a file.
    static StoreLocation Parse(std::string_view argument);

    bool IsPostgres() const { return postgres_; }
    const std::filesystem::path& File() const { return file_; }   // SQLite only
    const std::string& Connection() const { return connection_; } // PostgreSQL only

    // For messages and logs: the file, or the connection string without any
    // password in it.
    std::string Describe() const;

private:
    StoreLocation() = default;

    bool postgres_ = false;
    std::filesystem::path file_;
    std::string connection_;
};

} // namespace ulklibrary
