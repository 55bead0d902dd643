/*
 * Turns a StoreKind into a test name, a reason to skip, or a location for a new library.
 */
#include "StoreKind.h"

#include "tests/support/PostgresServer.h"

namespace ulklibrary::test {

std::string StoreKindName(const testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

std::optional<std::string> StoreMissing(StoreKind kind) {
    if (kind == StoreKind::Postgres && !PostgresServer::Shared())
        return PostgresServer::SkipReason();
    return std::nullopt;
}

StoreLocation NewStoreLocation(StoreKind kind, const std::filesystem::path& folder) {
    if (kind == StoreKind::Sqlite)
        return StoreLocation(folder / "library.db");
    // Shared() is dereferenced unchecked, so StoreMissing must have returned nothing for Postgres
    // before this is called.
    return StoreLocation::Parse(PostgresServer::Shared()->CreateDatabase());
}

} // namespace ulklibrary::test
