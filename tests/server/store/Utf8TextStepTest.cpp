// Schema step 4 -> 5 on a library as the builds before it wrote it (made
// here with the real steps 0 to 3 and rows of Windows-1252 text): every text
// of every table reads back as the same characters in UTF-8, user names and
// password hashes untouched, the search text made again from the new
// visible text; a step that fails halfway leaves the library as it was, and
// the same library takes it later exactly once.
#include "server/books/IndexBuilder.h"
#include "server/store/Database.h"
#include "server/store/LibraryStore.h"
#include "server/store/Schema.h"
#include "server/store/SearchText.h"
#include "tests/server/support/StoreParameter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ulklibrary {
namespace {

// The code page's high letters and the five bytes it leaves undefined, and
// the same characters in UTF-8 (the undefined five as C1 controls).
const std::string kOld = "Caf\xE9 \x80 \x93q\x94 \x97 [\x81\x8D\x8F\x90\x9D]";
const std::string kNew = "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 "
                         "[\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D]";
// A user name typed at a terminal: UTF-8 already.
const std::string kUserName = "Zo\xC3\xAB";

struct Column {
    const char* query; // one value, of the one row
    std::string expected;
};

// Every text column of the library, after the step.
std::vector<Column> ConvertedColumns() {
    return {{"SELECT title FROM books", "T " + kNew},
            {"SELECT author FROM books", "A " + kNew},
            {"SELECT markup FROM pages", "<P>" + kNew},
            {"SELECT visible_text FROM pages", kNew},
            {"SELECT title FROM contents", "C " + kNew},
            // The key is folded anew: "µ" folds to Greek "μ" as Unicode has it.
            {"SELECT word FROM index_rows", "Caf\xC3\xA9\xC2\xB5"},
            {"SELECT word_key FROM index_rows", "caf\xC3\xA9\xCE\xBC"},
            {"SELECT chapter FROM index_rows", "C " + kNew},
            {"SELECT context FROM index_rows", "X " + kNew},
            {"SELECT caption FROM pictures", "P " + kNew},
            {"SELECT records FROM highlights", "0,4,Caf\xC3\xA9@@"},
            {"SELECT text FROM notes", "N " + kNew},
            {"SELECT text FROM unplaced_annotations", "U " + kNew},
            {"SELECT caption FROM unplaced_annotations", "P " + kNew},
            {"SELECT name FROM users", kUserName}};
}

class Utf8TextStep : public testing::TestWithParam<test::StoreKind> {
protected:
    void SetUp() override {
        if (const std::string missing = test::StoreSkipReason(GetParam()); !missing.empty())
            GTEST_SKIP() << missing;
        location_.emplace(test::NewStoreLocation(GetParam(), folder_.Path()));
        MakeSchema4Library();
    }

    // One book of schema 4 as its builds wrote it: text in the code page.
    void MakeSchema4Library() {
        const auto database = Database::Open(*location_, Database::OpenMode::MustNotExist);
        CreateSchema(*database, 4);
        const SqlDialect dialect = database->Dialect();
        Transaction transaction(*database);
        const auto run = [&](const char* sql, const std::vector<std::string>& blobs) {
            auto statement = database->Prepare(sql);
            for (std::size_t i = 0; i < blobs.size(); ++i)
                statement->BindBlob(static_cast<int>(i + 1), blobs[i]);
            statement->Step();
        };
        run("INSERT INTO books(title, author, page_count, has_contents) VALUES(?, ?, 1, 1)",
            {"T " + kOld, "A " + kOld});
        run("INSERT INTO pages(book, page, markup, visible_text) VALUES(1, 0, ?, ?)",
            {"<P>" + kOld, kOld});
        {
            auto search = database->Prepare(
                dialect == SqlDialect::Sqlite
                    ? "INSERT INTO page_search(text, book, page) VALUES(?, 1, 0)"
                    : "INSERT INTO page_search(folded_text, book, page) VALUES(?, 1, 0)");
            search->BindText(1, "stale");
            search->Step();
        }
        run("INSERT INTO contents(book, position, entry_id, parent_id, page, title) "
            "VALUES(1, 0, 1, 0, 0, ?)",
            {"C " + kOld});
        run("INSERT INTO index_rows(book, word_key, position, word, page, chapter, context) "
            "VALUES(1, ?, 0, ?, 0, ?, ?)",
            {"caf\xE9\xB5", "Caf\xE9\xB5", "C " + kOld, "X " + kOld});
        run("INSERT INTO bitmaps(digest, data) VALUES(?, ?)", {"d", "bitmap"});
        run("INSERT INTO pictures(book, page, number, caption, type, small_width, small_height, "
            "large_width, large_height, small_digest, large_digest) "
            "VALUES(1, 0, 1, ?, 'DIB', 1, 1, 1, 1, ?, ?)",
            {"P " + kOld, "d", "d"});
        run("INSERT INTO users(name, password_hash) VALUES(?, 'hash')", {kUserName});
        run("INSERT INTO highlights(\"user\", book, page, records) VALUES(1, 1, 0, ?)",
            {"0,4,Caf\xE9@@"});
        run("INSERT INTO notes(\"user\", book, page, number, text) VALUES(1, 1, 0, 0, ?)",
            {"N " + kOld});
        run("INSERT INTO unplaced_annotations(\"user\", book, kind, page, number, start, \"end\", "
            "text, caption) VALUES(1, 1, 'note', 0, 1, 0, 0, ?, ?)",
            {"U " + kOld, "P " + kOld});
        transaction.Commit();
    }

    std::string Value(const char* query) const {
        const auto database = Database::Open(*location_, Database::OpenMode::MustExist);
        auto statement = database->Prepare(query);
        EXPECT_TRUE(statement->Step()) << query;
        return statement->Bytes(0);
    }

    int Version() const {
        return SchemaVersion(*Database::Open(*location_, Database::OpenMode::MustExist));
    }

    test::TemporaryFolder folder_;
    std::optional<StoreLocation> location_;
};

TEST_P(Utf8TextStep, EveryStoredTextReadsBackAsTheSameCharactersInUtf8) {
    LibraryStore store(*location_); // opening it takes the step
    EXPECT_EQ(Version(), kSchemaVersion);
    for (const Column& column : ConvertedColumns())
        EXPECT_EQ(Value(column.query), column.expected) << column.query;
    EXPECT_EQ(Value("SELECT password_hash FROM users"), "hash");
    const SqlDialect dialect =
        GetParam() == test::StoreKind::Sqlite ? SqlDialect::Sqlite : SqlDialect::Postgres;
    EXPECT_EQ(Value(dialect == SqlDialect::Sqlite ? "SELECT text FROM page_search"
                                                  : "SELECT folded_text FROM page_search"),
              SearchText(dialect, kNew));
    EXPECT_EQ(store.PageMarkup(1, 0), "<P>" + kNew);
    EXPECT_EQ(store.IndexRows(1, IndexWordKey("CAF\xC3\x89\xC2\xB5"), 10).size(), 1u);
}

// A failure halfway (here a trigger that refuses the pages' update, after
// the books were converted) undoes the whole step; once its cause is gone
// the library takes it, and every text is converted once.
TEST_P(Utf8TextStep, AStepThatFailsHalfwayLeavesTheOldSchemaAndRunsOnceLater) {
    {
        const auto database = Database::Open(*location_, Database::OpenMode::MustExist);
        database->Execute(
            GetParam() == test::StoreKind::Sqlite
                ? "CREATE TRIGGER refuse BEFORE UPDATE ON pages BEGIN SELECT RAISE(ABORT, "
                  "'refused'); END"
                : "CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                  "'refused'; END $$ LANGUAGE plpgsql; CREATE TRIGGER refuse BEFORE UPDATE ON "
                  "pages FOR EACH ROW EXECUTE FUNCTION refuse()");
    }
    std::string error;
    try {
        LibraryStore store(*location_);
    } catch (const StoreError& failure) {
        error = failure.what();
    }
    EXPECT_NE(error.find("schema step 4 -> 5 failed and was undone"), std::string::npos) << error;
    EXPECT_EQ(Version(), 4);
    EXPECT_EQ(Value("SELECT title FROM books"), "T " + kOld);
    EXPECT_EQ(Value("SELECT word FROM index_rows"), "Caf\xE9\xB5");

    Database::Open(*location_, Database::OpenMode::MustExist)
        ->Execute(GetParam() == test::StoreKind::Sqlite ? "DROP TRIGGER refuse"
                                                        : "DROP TRIGGER refuse ON pages");
    { LibraryStore store(*location_); }
    { LibraryStore store(*location_); } // opened again: nothing more to do
    EXPECT_EQ(Version(), kSchemaVersion);
    for (const Column& column : ConvertedColumns())
        EXPECT_EQ(Value(column.query), column.expected) << column.query;
}

INSTANTIATE_TEST_SUITE_P(Both, Utf8TextStep, test::BothStores(), test::StoreParamName);

} // namespace
} // namespace ulklibrary
