// The page pane in-process against the real library server serving the
// sample book: pages laid out, highlights stored and drawn again, replies of
// pages already left dropped, and the prompt when an upload fails.
#include "SampleLibrary.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "page/FixedTextMeasurer.h"
#include "page/StoredHighlights.h"
#include "res/StringTable.h"
#include "tests/page/TextViewHarness.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace textview_test;

namespace {

class TextViewAgainstLibrary : public TextViewTest {
protected:
    static void SetUpTestSuite() { library_ = new SampleLibrary(); }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(library_->Error(), "");
        ConnectAndShow(library_->HostAndPort(), SampleLibrary::kUser, SampleLibrary::kSentPassword,
                       0, {600, 400});
    }

    // Goes to the page and waits until both its replies were handled.
    void Visit(std::int32_t page, std::int32_t book = 0) {
        const int handled = replies_->Count();
        GoToPage(document_, page, book);
        ASSERT_TRUE(replies_->WaitFor(handled + 2));
        ASSERT_TRUE(view_->PageLoaded());
        ASSERT_TRUE(view_->StoredHighlightsPlaced());
    }

    void Highlight(QPoint from, QPoint to) {
        Drag(*view_, from, to);
        ASSERT_TRUE(view_->CanHighlightText());
        view_->OnHighlightText();
    }

    // What the server holds for the user on a page, asked for directly.
    static std::optional<std::vector<StoredHighlight>> Stored(std::int32_t book,
                                                              std::int32_t page) {
        ServerRequest request;
        request.url = FormatGetHighlightedTextUrl(SampleLibrary::kUser,
                                                  SampleLibrary::kSentPassword, book, page);
        request.bodyKind = BodyText;
        if (SendServerRequest(&request) != RequestOk)
            return std::nullopt;
        return ReadHighlightReply(request.TakeTextBody().get());
    }

    static bool Store(std::int32_t book, std::int32_t page, const std::string& records) {
        ServerRequest request;
        request.url = FormatSetHighlightedTextUrl(SampleLibrary::kUser,
                                                  SampleLibrary::kSentPassword, book, page);
        request.SetPostText(records.c_str(), static_cast<std::int32_t>(records.size()));
        return SendServerRequest(&request) == RequestOk;
    }

    std::vector<StoredHighlight> Shown() const {
        std::vector<StoredHighlight> shown;
        for (const HighlightRecord& highlight : view_->Highlights())
            shown.push_back({highlight.startOffset, highlight.endOffset, highlight.text});
        return shown;
    }

    std::string PageText() const {
        std::string text;
        for (const TextRun& run : view_->Layout().Runs())
            text += run.text;
        return text;
    }

    static inline SampleLibrary* library_ = nullptr;
};

TEST_F(TextViewAgainstLibrary, TheHomePageIsLaidOutWithALinkToTheBook) {
    Visit(HOME_PAGE);
    EXPECT_EQ(view_->LoadedBook(), 0);
    EXPECT_EQ(view_->LoadedPage(), 0);
    EXPECT_GT(view_->Layout().LineCount(), 0);
    bool linksTheBook = false;
    for (const TextRun& run : view_->Layout().Runs())
        linksTheBook |= (run.flags & RUN_LINK) && run.link && *run.link == " href=page0.book1";
    EXPECT_TRUE(linksTheBook);
    EXPECT_TRUE(view_->Highlights().empty());
    EXPECT_TRUE(boxes_.Shown().empty());
}

// Page 3 opens with the heading "Cliffs and coves" (30 pixels high) and the
// first body line below it, from y = 60.
TEST_F(TextViewAgainstLibrary, HighlightsAreStoredAndDrawnAgainOnTheNextVisit) {
    Visit(3, 1);
    ASSERT_EQ(PageText().rfind("Cliffs and coves", 0), 0u) << PageText();
    Highlight({21, 35}, {101, 35});
    EXPECT_NE(*SendMessage(view_->Handle(), WM_SAVE_CHANGES), 0);
    EXPECT_FALSE(view_->HighlightsModified());
    EXPECT_EQ(Stored(1, 3), Shown());

    Highlight({51, 70}, {151, 70});
    const std::vector<StoredHighlight> made = Shown();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].startOffset, 0);
    EXPECT_EQ(made[0].endOffset, 8);
    Visit(4); // leaving saves
    EXPECT_EQ(Stored(1, 3), made);
    EXPECT_TRUE(view_->Highlights().empty());
    EXPECT_EQ(YellowPixels(*view_), 0);

    Visit(3);
    EXPECT_EQ(Shown(), made);
    EXPECT_FALSE(view_->HighlightsModified());
    EXPECT_GT(YellowPixels(*view_), 0);
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(TextViewAgainstLibrary, RepliesForAPageAlreadyLeftAreDropped) {
    ASSERT_TRUE(Store(1, 5, "0,4,@@10,20,@@\r\n"));
    const int handled = replies_->Count();
    GoToPage(document_, 5, 1);
    GoToPage(document_, 6, 1);
    // Every download ends in one reply, sent or not, stale or not.
    ASSERT_TRUE(replies_->WaitFor(handled + 4));
    EXPECT_EQ(view_->LoadedPage(), 6);
    EXPECT_EQ(PageText().rfind("Building the tower", 0), 0u) << PageText();
    EXPECT_TRUE(view_->Highlights().empty());
    EXPECT_TRUE(view_->KeptHighlights().empty());
}

// The home page keeps no highlights, so its upload always fails.
TEST_F(TextViewAgainstLibrary, AFailedUploadAsksBeforeTheChangesAreLost) {
    Visit(HOME_PAGE);
    Highlight({21, 35}, {61, 35});

    boxes_.QueueAnswer(IDNO);
    const int handled = replies_->Count();
    GoToPage(document_, 2, 1);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, LoadStringResource(IDS_HIGHLIGHTS_NOT_SAVED));
    EXPECT_EQ(boxes_.Shown()[0].style, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2);
    // No: the page stays, with its highlight and its pending change, and
    // nothing was asked for.
    QCoreApplication::processEvents();
    EXPECT_EQ(replies_->Count(), handled);
    EXPECT_TRUE(view_->PageLoaded());
    EXPECT_EQ(view_->LoadedPage(), 0);
    EXPECT_EQ(view_->Highlights().size(), 1u);
    EXPECT_TRUE(view_->HighlightsModified());

    boxes_.QueueAnswer(IDYES);
    Visit(2, 1);
    ASSERT_EQ(boxes_.Shown().size(), 2u);
    EXPECT_EQ(view_->LoadedBook(), 1);
    EXPECT_EQ(view_->LoadedPage(), 2);
    EXPECT_FALSE(view_->HighlightsModified());
    // Yes dropped the change: leaving again asks nothing.
    Visit(3);
    EXPECT_EQ(boxes_.Shown().size(), 2u);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
