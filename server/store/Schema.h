#pragma once

namespace ulklibrary {

class Database;

// The schema version this build writes (SQLite's user_version, a table of
// its own in PostgreSQL).
inline constexpr int kSchemaVersion = 5;

// Brings a library up to version (kSchemaVersion but in tests that make the
// libraries of older builds), one step per version, each step in its own
// transaction. Refuses a library written by a newer build. A step that fails
// is undone, and its error names the step and what it needs.
void MigrateSchema(Database& database, int version = kSchemaVersion);

int SchemaVersion(Database& database);

// Makes the schema of a new library on a connection opened to make one, up
// to version. Refuses a PostgreSQL database that holds tables already.
void CreateSchema(Database& database, int version = kSchemaVersion);

} // namespace ulklibrary
