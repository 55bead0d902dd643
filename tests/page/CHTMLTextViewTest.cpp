// The page pane against a scripted loopback server: the order of its two
// replies, what an upload carries, and where its links lead.
#include "TextViewHarness.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "page/FixedTextMeasurer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

using namespace textview_test;

namespace {

// One line "aaaa bbbb cccc": characters 10 pixels wide from x = 20, the
// line from y = 20 to 40; offsets 0 to 13.
const std::string kPageText = "aaaa bbbb cccc";

class TextViewAgainstScriptedServer : public TextViewTest {
protected:
    void SetUp() override { ConnectAndShow(server_.HostAndPort(), "anna", "pw", 1, {400, 200}); }

    void QueueReply(const std::string& command, int status, const std::string& body,
                    std::shared_ptr<ReplyGate> gate = nullptr) {
        ScriptedReply reply;
        reply.forTarget = "?" + command + "?";
        reply.status = status;
        reply.body = body;
        reply.gate = std::move(gate);
        server_.QueueReply(reply);
    }

    // Shows page `page` of book 1 with the given highlights reply.
    void ShowPage(std::int32_t page, int highlightsStatus, const std::string& highlights) {
        QueueReply("GetPage", 200, kPageText);
        QueueReply("GetHighlightedText", highlightsStatus, highlights);
        const int handled = replies_->Count();
        GoToPage(document_, page);
        ASSERT_TRUE(replies_->WaitFor(handled + 2));
        ASSERT_TRUE(view_->PageLoaded());
    }

    // Selects offsets 5 to 9 ("bbbb") with the mouse and highlights them.
    void HighlightTheSecondWord() {
        Drag(*view_, {71, 30}, {109, 30});
        ASSERT_TRUE(view_->CanHighlightText());
        view_->OnHighlightText();
        ASSERT_TRUE(view_->HighlightsModified());
    }

    LRESULT Save() { return *SendMessage(view_->Handle(), WM_SAVE_CHANGES); }

    // The text of every upload the server received.
    std::vector<std::string> Uploads() const {
        std::vector<std::string> uploads;
        for (const RecordedRequest& request : server_.Requests())
            if (request.target.find("?SetHighlightedText?") != std::string::npos)
                uploads.push_back(request.Header("X-Text"));
        return uploads;
    }

    int Requests(const std::string& target) const {
        int count = 0;
        for (const RecordedRequest& request : server_.Requests())
            count += request.target == target ? 1 : 0;
        return count;
    }

    LoopbackHttpServer server_;
};

// Highlights that come before their page's text used to be placed into the
// page on display and swept away with it; the next upload then replaced
// what the server held with the user's new highlight alone.
TEST_F(TextViewAgainstScriptedServer, HighlightsBeforeTheirTextWaitForIt) {
    ShowPage(3, 200, "\r\n");
    auto textGate = std::make_shared<ReplyGate>();
    QueueReply("GetPage", 200, kPageText, textGate);
    QueueReply("GetHighlightedText", 200, "0,3,@@");
    GoToPage(document_, 4);
    ASSERT_TRUE(replies_->WaitFor(3));
    EXPECT_FALSE(view_->PageLoaded());
    EXPECT_EQ(view_->LoadedPage(), 3);
    EXPECT_TRUE(view_->Highlights().empty());

    textGate->Open();
    ASSERT_TRUE(replies_->WaitFor(4));
    ASSERT_TRUE(view_->PageLoaded());
    EXPECT_EQ(view_->LoadedPage(), 4);
    ASSERT_EQ(view_->Highlights().size(), 1u);
    EXPECT_EQ(view_->Highlights()[0].startOffset, 0);
    EXPECT_EQ(view_->Highlights()[0].endOffset, 3);
    EXPECT_GT(YellowPixels(*view_), 0);

    HighlightTheSecondWord();
    QueueReply("SetHighlightedText", 200, "OK\r\n");
    EXPECT_NE(Save(), 0);
    EXPECT_EQ(Uploads(), std::vector<std::string>{FormatXTextValue("0,3,@@5,9,@@\r\n")});
    EXPECT_TRUE(boxes_.Shown().empty());
}

// A second visit to the page on display, as a link to the current page
// makes: the first visit's replies, still on their way, are not used. Its
// highlights would be dropped as already placed, and its text would then
// sweep the second visit's highlights away.
TEST_F(TextViewAgainstScriptedServer, ASecondVisitUsesOnlyItsOwnReplies) {
    ShowPage(3, 200, "\r\n");
    auto firstText = std::make_shared<ReplyGate>();
    auto firstHighlights = std::make_shared<ReplyGate>();
    QueueReply("GetPage", 200, kPageText, firstText);
    QueueReply("GetHighlightedText", 200, "0,3,@@", firstHighlights);
    GoToPage(document_, 4);
    // The held replies must go to the first visit's requests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.Requests().size() == 4; }, kWaitMilliseconds));

    ShowPage(4, 200, "0,3,@@");
    ASSERT_EQ(view_->Highlights().size(), 1u);
    firstHighlights->Open();
    ASSERT_TRUE(replies_->WaitFor(5));
    firstText->Open();
    ASSERT_TRUE(replies_->WaitFor(6));
    EXPECT_EQ(view_->LoadedPage(), 4);
    ASSERT_EQ(view_->Highlights().size(), 1u);
    EXPECT_EQ(view_->Highlights()[0].endOffset, 3);
}

// The old page stays on display until the new text comes, and the user may
// still highlight on it; those highlights are stored before it goes.
TEST_F(TextViewAgainstScriptedServer, HighlightsMadeWhileTheNextPageComesAreStored) {
    ShowPage(3, 200, "\r\n");
    auto textGate = std::make_shared<ReplyGate>();
    QueueReply("GetPage", 200, kPageText, textGate);
    QueueReply("GetHighlightedText", 200, "\r\n");
    GoToPage(document_, 4);
    ASSERT_TRUE(replies_->WaitFor(3));
    HighlightTheSecondWord();
    QueueReply("SetHighlightedText", 200, "OK\r\n");
    textGate->Open();
    ASSERT_TRUE(replies_->WaitFor(4));

    EXPECT_EQ(view_->LoadedPage(), 4);
    EXPECT_FALSE(view_->HighlightsModified());
    EXPECT_EQ(Uploads(), std::vector<std::string>{FormatXTextValue("5,9,@@\r\n")});
    EXPECT_EQ(Requests(FormatSetHighlightedTextUrl("anna", "pw", 1, 3)), 1);
}

struct SaveCase {
    const char* name;
    int highlightsStatus;    // the first download of the page's highlights
    std::string highlights;  // its body
    int refetchStatus;       // 0: the save asks for nothing more
    std::string refetch;     // the body of the download the save makes
    bool saved;              // what WM_SAVE_CHANGES answers
    std::string upload;      // the text uploaded; empty: no upload
    std::size_t keptRecords; // records of the page that are not drawn
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.name;
}

class Saves : public TextViewAgainstScriptedServer, public testing::WithParamInterface<SaveCase> {};

// An upload replaces every highlight the server holds for the page, so it
// must carry the stored ones along with the user's new one.
TEST_P(Saves, NeverReplaceStoredHighlightsWithoutThem) {
    const SaveCase& c = GetParam();
    ShowPage(7, c.highlightsStatus, c.highlights);
    EXPECT_EQ(view_->KeptHighlights().size(), c.keptRecords);
    HighlightTheSecondWord();
    if (c.refetchStatus != 0)
        QueueReply("GetHighlightedText", c.refetchStatus, c.refetch);
    QueueReply("SetHighlightedText", 200, "OK\r\n");

    EXPECT_EQ(Save() != 0, c.saved);
    const std::vector<std::string> expected =
        c.upload.empty() ? std::vector<std::string>{}
                         : std::vector<std::string>{FormatXTextValue(c.upload)};
    EXPECT_EQ(Uploads(), expected);
    EXPECT_EQ(view_->HighlightsModified(), !c.saved);
    const std::string highlightsUrl = FormatGetHighlightedTextUrl("anna", "pw", 1, 7);
    EXPECT_EQ(Requests(highlightsUrl), c.refetchStatus != 0 ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Saves,
    testing::Values(SaveCase{"DownloadedRecordsGoBackWithTheNewOne", 200, "2,4,@@", 0, "", true,
                             "2,4,@@5,9,@@\r\n", 0},
                    SaveCase{"AFailedDownloadIsMadeAgainFirst", 500, "", 200, "2,4,@@", true,
                             "5,9,@@2,4,@@\r\n", 0},
                    SaveCase{"ASecondFailureFailsTheSave", 500, "", 500, "", false, "", 0},
                    SaveCase{"RecordsBeyondTheTextAreWrittenBackUnchanged", 200,
                             "2,4,@@90,95,far@@6,3,@@", 0, "", true,
                             "2,4,@@5,9,@@90,95,far@@6,3,@@\r\n", 2}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(TextViewAgainstScriptedServer, NothingChangedUploadsNothing) {
    ShowPage(7, 500, "");
    EXPECT_NE(Save(), 0);
    EXPECT_TRUE(Uploads().empty());
}

// A link to a place on another page shows that place at the top once the
// page has come; a link without one, or to another page, starts at the top.
TEST_F(TextViewAgainstScriptedServer, LinkToATargetScrollsToItOnArrival) {
    std::string page;
    for (int i = 0; i < 20; ++i)
        page += "<P>line" + std::to_string(i) + (i == 6 ? "<TARGET n-1>" : "");
    const auto follow = [&](const std::string& anchor, std::int32_t to) {
        const std::string markup = "<A" + anchor + ">link</A>";
        view_->LoadMarkup(markup.data(), static_cast<int>(markup.size()));
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, {22, 30});
        QueueReply("GetPage", 200, page);
        QueueReply("GetHighlightedText", 200, "");
        const int handled = replies_->Count();
        GoToPage(document_, to);
        ASSERT_TRUE(replies_->WaitFor(handled + 2));
        ASSERT_TRUE(view_->PageLoaded());
    };
    follow(" href=page4#n-1", 4);
    EXPECT_EQ(view_->FirstVisibleLine(), 7);
    follow(" href=page4", 4);
    EXPECT_EQ(view_->FirstVisibleLine(), 0);
    follow(" href=page4#n-1", 5);
    EXPECT_EQ(view_->FirstVisibleLine(), 0);
}

struct LinkCase {
    const char* name;
    const char* anchor; // the anchor tag's attribute text
    std::optional<RecordingMainWindow::Message> sent;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class Links : public TextViewAgainstScriptedServer, public testing::WithParamInterface<LinkCase> {};

TEST_P(Links, SendTheirMessageToTheMainWindow) {
    const LinkCase& c = GetParam();
    const std::string markup = std::string("<A") + c.anchor + ">link</A> after";
    view_->LoadMarkup(markup.data(), static_cast<int>(markup.size()));
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, {22, 30});
    const std::vector<RecordingMainWindow::Message> expected =
        c.sent ? std::vector<RecordingMainWindow::Message>{*c.sent}
               : std::vector<RecordingMainWindow::Message>{};
    EXPECT_EQ(frame_.Received(), expected);
    EXPECT_TRUE(boxes_.Shown().empty());
}

constexpr WPARAM AsWParam(int value) {
    return static_cast<WPARAM>(static_cast<LPARAM>(value));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Links,
    testing::Values(LinkCase{"PageOfABook", " href=page12.book3", {{WM_GOTO_PAGE, 12, 3}}},
                    LinkCase{"PageOfTheCurrentBook", " href=PAGE7", {{WM_GOTO_PAGE, 7, 0}}},
                    LinkCase{"HomePage", " href=page-1", {{WM_GOTO_PAGE, AsWParam(-1), 0}}},
                    LinkCase{"Picture", " href=picture2", {{WM_SELECT_PICTURE, 2, 0}}},
                    LinkCase{"AttributeBeforeHref", " name=x href=page7", std::nullopt},
                    LinkCase{"NotAPage", " href=chapter2", std::nullopt},
                    LinkCase{"QuotedValue", " href=\"page2\"", std::nullopt}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

} // namespace
