#pragma once

#include "TestLibrary.h"
#include "server/store/LibraryStore.h"
#include "server/store/StoreLocation.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace ulklibrary::test {

// Both stores as a test parameter; a test's name says which store ran.
inline auto BothStores() {
    return testing::Values(StoreKind::Sqlite, StoreKind::Postgres);
}

inline std::string StoreParamName(const testing::TestParamInfo<StoreKind>& info) {
    return StoreName(info.param);
}

// A new, empty library on the parameter's store for each test, skipped
// where that store cannot be had. A subclass's SetUp calls this one first
// and returns when IsSkipped().
class EmptyLibraryTest : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (const std::string missing = StoreSkipReason(GetParam()); !missing.empty())
            GTEST_SKIP() << missing;
        location_.emplace(NewStoreLocation(GetParam(), folder_.Path()));
        LibraryStore::Create(*location_);
    }

    TemporaryFolder folder_;
    std::optional<StoreLocation> location_;
};

} // namespace ulklibrary::test
