#pragma once

#include "TestLibrary.h"

#include <gtest/gtest.h>
#include <string>

namespace ulklibrary::test {

// Both stores as a test parameter; a test's name says which store ran.
inline auto BothStores() {
    return testing::Values(StoreKind::Sqlite, StoreKind::Postgres);
}

inline std::string StoreParamName(const testing::TestParamInfo<StoreKind>& info) {
    return StoreName(info.param);
}

} // namespace ulklibrary::test
