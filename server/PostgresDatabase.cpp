/*
 * Refuses each attempt to open a library in PostgreSQL: the constructor throws StoreError with the
 * location's description whatever it is given, so no object comes to exist and the bodies below
 * merely satisfy the Database interface.
 */
#include "PostgresDatabase.h"

#include "StoreLocation.h"

namespace ulklibrary {

PostgresDatabase::PostgresDatabase(const StoreLocation& location, OpenMode) {
    throw StoreError("cannot open " + location.Describe() +
                     ": this build does not store libraries in PostgreSQL yet");
}

PostgresDatabase::~PostgresDatabase() = default;

void PostgresDatabase::Execute(std::string_view) {}

int PostgresDatabase::Changes() const {
    return 0;
}

void PostgresDatabase::BeginWrite() {}

void PostgresDatabase::BeginRead() {}

std::unique_ptr<Statement> PostgresDatabase::NewStatement(std::string_view) {
    return nullptr;
}

} // namespace ulklibrary
