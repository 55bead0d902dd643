#pragma once

#include "StoreLocation.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The two stores a library may live in, as a test parameter.
namespace ulklibrary::test {

enum class StoreKind { Sqlite, Postgres };

inline const StoreKind kStoreKinds[] = {StoreKind::Sqlite, StoreKind::Postgres};

// "Sqlite" or "Postgres", for the names of parameterised tests.
std::string StoreKindName(const testing::TestParamInfo<StoreKind>& info);

// Why a store of kind cannot be had here (PostgreSQL not installed), or
// nothing when it can; a test of that store skips with the reason.
std::optional<std::string> StoreMissing(StoreKind kind);

// Where a new library of kind may be made: a file in folder that does not
// exist yet, or a new, empty database.
StoreLocation NewStoreLocation(StoreKind kind, const std::filesystem::path& folder);

} // namespace ulklibrary::test
