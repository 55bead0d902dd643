// A server keeps running over its library while a newer build takes a schema
// step on it: an import or migrate of that build on the same file, a node of
// that build on the same database. The server's statements may then fail on
// tables that moved; it says once, in plain words, that it must be restarted
// with the newer build, and answers 503 (try again later) rather than 500.
// A failure without a new schema stays a 500 and logs no such line.
#include "server/store/Database.h"
#include "server/store/Schema.h"
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

namespace ulklibrary {
namespace {

struct ChangeCase {
    const char* name;
    const char* change; // what the other build did, in SQL both stores take
    bool newerVersion;  // and whether it raised the version, as a step does
    const char* method; // the request that meets it, of the small book's page 1
    const char* command;
    const char* text; // X-Text of a write
    unsigned status;  // its answer once the library has changed
};

const ChangeCase kChanges[] = {
    {"PictureRead", "ALTER TABLE bitmaps RENAME TO bitmaps_of_a_newer_schema", true, "GET",
     "GetPictureHeaders", nullptr, 503},
    // A logged-in reader's write, committed by the group commit's thread.
    {"HighlightWrite", "ALTER TABLE highlights RENAME TO highlights_of_a_newer_schema", true,
     "POST", "SetHighlightedText", "5,9,@@\r\n", 503},
    {"BrokenWithoutAStep", "ALTER TABLE bitmaps RENAME TO bitmaps_of_a_newer_schema", false, "GET",
     "GetPictureHeaders", nullptr, 500},
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class SchemaChange : public testing::TestWithParam<std::tuple<test::StoreKind, ChangeCase>> {};

std::size_t Occurrences(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

TEST_P(SchemaChange, ARunningServerSaysOnceThatItMustBeRestartedAndAnswers503) {
    const test::StoreKind store = std::get<0>(GetParam());
    const ChangeCase& c = std::get<1>(GetParam());
    if (const std::string missing = test::StoreSkipReason(store); !missing.empty())
        GTEST_SKIP() << missing;
    test::TestLibrary library(store);
    const std::string target =
        "/ULKLibrary.dll?" + std::string(c.command) +
        "?UserName=alice&Password=alice+secret&Book=" + std::to_string(library.SmallBook()) +
        "&Page=1";
    const auto send = [&] {
        return test::Send(library.Port(), c.method, target,
                          c.text ? std::optional(test::XTextHeader(c.text)) : std::nullopt);
    };
    // The statements are prepared and the password remembered, as on a
    // server that has been answering for a while.
    ASSERT_EQ(send().status, 200u);
    {
        const auto database = Database::Open(library.Location(), Database::OpenMode::MustExist);
        database->Execute(c.change);
        if (c.newerVersion)
            database->Execute((database->Dialect() == SqlDialect::Sqlite
                                   ? "PRAGMA user_version = "
                                   : "UPDATE schema_version SET version = ") +
                              std::to_string(kSchemaVersion + 1));
    }

    testing::internal::CaptureStderr();
    const unsigned first = send().status;
    const unsigned again = send().status;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, c.status);
    EXPECT_EQ(again, c.status);
    const std::string line = "error: the library was upgraded to schema " +
                             std::to_string(kSchemaVersion + 1) +
                             " by a newer build; restart this server with that build\n";
    EXPECT_EQ(Occurrences(log, line), c.newerVersion ? 1u : 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(Both, SchemaChange,
                         testing::Combine(test::BothStores(), testing::ValuesIn(kChanges)),
                         [](const testing::TestParamInfo<SchemaChange::ParamType>& info) {
                             return test::StoreName(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace ulklibrary
