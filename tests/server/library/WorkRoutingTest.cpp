// Where the library's requests run: a request that may hash a password goes
// to the password pool, so that a flood of logins with unknown names never
// delays a search, and a logged-in reader's requests (whose password the
// cache knows) never wait behind those logins either: they read where they
// arrived, and their writes are answered once their commit is done.
#include "server/accounts/Accounts.h"
#include "server/http/RequestDecoder.h"
#include "server/library/LibraryService.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/TestLibrary.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace ulklibrary {
namespace {

struct RoutingCase {
    const char* name;
    // The part after "/ULKLibrary.dll?". A std::string, because some rows are joined from kAlice
    // and further fields.
    std::string target;
    bool aliceLoggedIn; // alice's password verified (and remembered) first
    // The kind of work that WorkOf must choose for the request.
    Work expected;
};

void PrintTo(const RoutingCase& c, std::ostream* out) {
    *out << c.name;
}

// Builds a new library and a new Accounts for every row, so no password remembered in one row can
// change the route of another.
class WorkRoutingTest : public testing::TestWithParam<RoutingCase> {
protected:
    // The order matters: the file is created before it is opened, and the accounts and the service
    // are handed the objects made before them.
    WorkRoutingTest() {
        LibraryStore::Create(folder_.Path() / "library.db");
        store_ = std::make_unique<LibraryStore>(folder_.Path() / "library.db");
        store_->AddUser("alice", HashPassword("alice secret"));
        accounts_ = std::make_unique<Accounts>(*store_);
        service_ = std::make_unique<LibraryService>(*store_, *accounts_);
    }

    // Members are destroyed from the last to the first, so the service and the accounts go before
    // the store they were given, and the store goes before its folder is removed.
    test::TemporaryFolder folder_;
    std::unique_ptr<LibraryStore> store_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<LibraryService> service_;
};

TEST_P(WorkRoutingTest, SendsTheRequestToItsPool) {
    if (GetParam().aliceLoggedIn) {
        // A successful check is what makes the password known to accounts_, which the service
        // shares; without it alice's requests would still need a hash.
        ASSERT_EQ(accounts_->Check("alice", "alice secret", "127.0.0.1").verdict,
                  Accounts::Verdict::Accepted);
    }
    const DecodeResult decoded =
        DecodeRequest("GET", "/ULKLibrary.dll?" + GetParam().target, nullptr);
    ASSERT_EQ(decoded.status, DecodeStatus::Ok);
    // Only the route is asked for and the request is never handled, so it does not matter that the
    // library holds no book 1.
    EXPECT_EQ(service_->WorkOf(decoded.request), GetParam().expected);
}

// The plus sign stands for a blank in a query, so this decodes to the password "alice secret"
// stored by the fixture.
const std::string kAlice = "UserName=alice&Password=alice+secret";

// A find is Quick only if the trigram index can answer it: "kelp" as part of a word qualifies, but
// "ab", also with blanks around it, is too short, and whole words or exact case make it Blocking.
// Requests with credentials turn on whether that very password was verified: alice's reads are
// then Quick and her writes Deferred. One changed letter (secreT), an unknown name or a password
// without a name leads to PasswordCheck, even while alice is logged in.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkRoutingTest,
    testing::Values(
        RoutingCase{"PageTurn", "GetPage?Book=1&Page=0", false, Work::Quick},
        RoutingCase{"FindOfAShortText", "Find?Book=1&Page=0&Text=ab&Range=0&Case=0&Word=0", false,
                    Work::Blocking},
        RoutingCase{"FindOfAPartOfAWord", "Find?Book=1&Page=0&Text=kelp&Range=0&Case=0&Word=0",
                    false, Work::Quick},
        RoutingCase{"FindOfAWholeWord", "Find?Book=1&Page=0&Text=kelp&Range=0&Case=0&Word=1", false,
                    Work::Blocking},
        RoutingCase{"FindInOneCase", "Find?Book=1&Page=0&Text=kelp&Range=0&Case=1&Word=0", false,
                    Work::Blocking},
        RoutingCase{"FindOfBlanksAroundTwoLetters",
                    "Find?Book=1&Page=0&Text=++ab++&Range=0&Case=0&Word=0", false, Work::Blocking},
        RoutingCase{"LoginOfAnUnknownName", "Connect?UserName=mallory&Password=guess", false,
                    Work::PasswordCheck},
        RoutingCase{"FirstLogin", "Connect?" + kAlice, false, Work::PasswordCheck},
        RoutingCase{"LoginAgain", "Connect?" + kAlice, true, Work::Quick},
        RoutingCase{"NoteOfALoggedInReader", "GetNote?" + kAlice + "&Book=1&Page=0&Index=1", true,
                    Work::Quick},
        RoutingCase{"HighlightsOfALoggedInReader",
                    "GetHighlightedText?" + kAlice + "&Book=1&Page=0", true, Work::Quick},
        RoutingCase{"NoteDeletedByALoggedInReader",
                    "DeleteNote?" + kAlice + "&Book=1&Page=0&Index=1", true, Work::Deferred},
        RoutingCase{"NoteDeletedAtFirstLogin", "DeleteNote?" + kAlice + "&Book=1&Page=0&Index=1",
                    false, Work::PasswordCheck},
        RoutingCase{"WrongPasswordOfALoggedInName",
                    "GetNote?UserName=alice&Password=alice+secreT&Book=1&Page=0&Index=1", true,
                    Work::PasswordCheck},
        RoutingCase{"PasswordWithoutAName", "GetNote?Password=alice+secret&Book=1&Page=0&Index=1",
                    true, Work::PasswordCheck}),
    [](const testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace ulklibrary
