#pragma once

namespace ulklibrary {

class Database;

// The schema version this build writes (SQLite's user_version, a table of
// its own in PostgreSQL).
inline constexpr int kSchemaVersion = 4;

// Brings a library up to kSchemaVersion, one step per version, each step in
// its own transaction. Refuses a library written by a newer build.
void MigrateSchema(Database& database);

int SchemaVersion(Database& database);

// Makes the schema of a new library on a connection opened to make one.
// Refuses a PostgreSQL database that holds tables already.
void CreateSchema(Database& database);

} // namespace ulklibrary
