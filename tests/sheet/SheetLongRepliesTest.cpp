// The contents and index pages against a scripted loopback server that sends
// more than the sheet takes in: the reply is cut at its limits, the user is
// told, and the widget is filled in pieces, never with an item per row of
// the reply at once.

#include "SheetTestSupport.h"
#include "net/HttpSession.h"
#include "net/ServerRequestLayer.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "sheet/CContentsPage.h"
#include "sheet/CIndexPage.h"
#include "sheet/ContentsCache.h"
#include "sheet/IndexList.h"
#include "sheet/ReplyLimits.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class SheetLongReplies : public ::testing::Test {
protected:
    void SetUp() override {
        SessionState& session = Session();
        session.serverHost = server_.HostAndPort();
        session.currentBook = 3;
        session.currentPage = 12;
        ASSERT_EQ(ConnectToServer(), 0);
        SharedContentsCache().StartBook(0);
    }
    void TearDown() override { DisconnectFromServer(); }

    void Reply(std::string body) {
        ScriptedReply reply;
        reply.body = std::move(body);
        server_.QueueReply(std::move(reply));
    }

    LoopbackHttpServer server_;
    MessageBoxRecorder boxes_;
    RecordingMainWindow mainWindow_;
};

// Runs the event loop until the page's fill ends (a failure guard, never a
// wait for something to happen by itself).
template <typename Page> bool FillEnds(const Page& page) {
    return QTest::qWaitFor([&] { return !page.Filling(); }, 60000);
}

// --- Contents ---------------------------------------------------------------

// Entry i (from 1) goes to page i; the first 100 are top-level and every
// later one goes under entry i / 2, so most entries land under items that an
// earlier piece put in the tree.
std::string ContentsReply(std::size_t entries) {
    std::string reply;
    for (std::size_t i = 1; i <= entries; ++i) {
        const std::size_t parent = i <= 100 ? 0 : i / 2;
        reply += std::to_string(i) + '\t' + std::to_string(parent) + "\tEntry " +
                 std::to_string(i) + '\t' + std::to_string(i) + '\n';
    }
    return reply;
}

std::size_t CountItems(const QTreeWidgetItem& item) {
    std::size_t count = 1;
    for (int i = 0; i < item.childCount(); ++i) {
        count += CountItems(*item.child(i));
    }
    return count;
}

std::size_t CountItems(const QTreeWidget& tree) {
    return CountItems(*tree.invisibleRootItem()) - 1;
}

// Every item under the one of entry i is that of entry 2i or 2i + 1, in that
// order, as far as the tree holds entries (up to shown).
void ExpectChildrenOf(const QTreeWidgetItem& item, std::size_t shown) {
    const auto entry = static_cast<std::size_t>(item.data(0, Qt::UserRole).toInt());
    std::vector<std::size_t> expected;
    for (std::size_t child : {2 * entry, 2 * entry + 1}) {
        if (child > 100 && child <= shown) {
            expected.push_back(child);
        }
    }
    std::vector<std::size_t> children;
    for (int i = 0; i < item.childCount(); ++i) {
        children.push_back(static_cast<std::size_t>(item.child(i)->data(0, Qt::UserRole).toInt()));
        ExpectChildrenOf(*item.child(i), shown);
    }
    ASSERT_EQ(children, expected) << "under entry " << entry;
}

TEST_F(SheetLongReplies, ContentsAreCutAtTheRowLimitWithALastRowThatSaysSo) {
    const std::size_t shown = kContentsReplyLimits.rows;
    const std::string reply = ContentsReply(shown + 1000);
    ASSERT_LT(reply.size(), kContentsReplyLimits.bytes);
    Reply(reply);
    CContentsPage page;
    page.show();
    QTreeWidget& tree = *page.Tree();
    EXPECT_LE(CountItems(tree), ContentsTreeFill::kEntriesPerPiece + 1)
        << "no more than a piece before the event loop turns";
    ASSERT_TRUE(FillEnds(page));

    EXPECT_EQ(CountItems(tree), shown + 1);
    ASSERT_EQ(tree.topLevelItemCount(), 101);
    for (int i = 0; i < 100; ++i) {
        ExpectChildrenOf(*tree.topLevelItem(i), shown);
    }
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    QTreeWidgetItem* note = tree.topLevelItem(100);
    EXPECT_EQ(note->text(0), LoadStringResource(IDS_CONTENTS_REPLY_CUT).arg(shown));
    EXPECT_EQ(note->flags(), Qt::NoItemFlags);
    EXPECT_EQ(SharedContentsCache().Entries().size(), shown);
    EXPECT_TRUE(boxes_.Shown().empty());

    // The note leads nowhere, and the keyboard passes over it.
    QTreeWidgetItem* lastEntry = tree.topLevelItem(99);
    tree.setCurrentItem(lastEntry);
    QTest::keyClick(&tree, Qt::Key_End);
    EXPECT_EQ(tree.currentItem(), lastEntry);
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.currentItem(), lastEntry);
    tree.scrollToItem(note);
    DoubleClick(tree.viewport(), tree.visualItemRect(note).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(mainWindow_.Received().empty()) << "not even to the entry still selected";

    // Made again from the cache, the tree says so again.
    Reply("unread");
    CContentsPage again;
    again.show();
    ASSERT_TRUE(FillEnds(again));
    EXPECT_EQ(again.Tree()->topLevelItem(100)->text(0), note->text(0));
}

// How many rows end within the first bytes of a reply.
std::size_t WholeRowsWithin(const std::string& reply, std::size_t bytes) {
    return static_cast<std::size_t>(
        std::count(reply.begin(), reply.begin() + std::min(bytes, reply.size()), '\n'));
}

// Within the row limit, but long titles take the reply past the byte limit
// and the request layer's text limit: the layer cuts it there instead of
// failing it, and the tree ends after the last whole entry with its note.
TEST_F(SheetLongReplies, ContentsPastTheByteLimitAreCutAfterTheLastWholeEntry) {
    std::string reply;
    const std::string title(150, 'T');
    for (std::size_t i = 1; i <= 18'000; ++i) {
        reply += std::to_string(i) + "\t0\t" + title + '\t' + std::to_string(i) + '\n';
    }
    ASSERT_GT(reply.size(), HttpReplyLimits{}.maxTextBytes);
    const std::size_t shown = WholeRowsWithin(reply, kContentsReplyLimits.bytes);
    ASSERT_LT(shown, kContentsReplyLimits.rows);
    ASSERT_NE(reply[kContentsReplyLimits.bytes - 1], '\n') << "the cut falls inside an entry";
    Reply(reply);
    CContentsPage page;
    page.show();
    ASSERT_TRUE(FillEnds(page));

    EXPECT_TRUE(boxes_.Shown().empty());
    QTreeWidget& tree = *page.Tree();
    ASSERT_EQ(static_cast<std::size_t>(tree.topLevelItemCount()), shown + 1);
    const QTreeWidgetItem& last = *tree.topLevelItem(static_cast<int>(shown) - 1);
    EXPECT_EQ(last.text(0), QString::fromStdString(title));
    EXPECT_EQ(last.data(0, Qt::UserRole).toInt(), static_cast<int>(shown));
    const QTreeWidgetItem& note = *tree.topLevelItem(static_cast<int>(shown));
    EXPECT_EQ(note.text(0), LoadStringResource(IDS_CONTENTS_REPLY_CUT).arg(shown));
    EXPECT_EQ(note.flags(), Qt::NoItemFlags);
    EXPECT_EQ(SharedContentsCache().Entries().size(), shown);
    EXPECT_TRUE(SharedContentsCache().WasCut());
}

// An older library's reply within the byte limit, whose accented titles
// take it past that limit once the request layer made them UTF-8: the layer
// took it whole, so it is read whole, with no note.
TEST_F(SheetLongReplies, ContentsOfAnOlderLibraryWithinTheByteLimitAreReadWhole) {
    std::string reply;
    const std::string title(150, '\xE9'); // Windows-1252: 150 bytes, 300 as UTF-8
    constexpr std::size_t kEntries = 7'000;
    for (std::size_t i = 1; i <= kEntries; ++i) {
        reply += std::to_string(i) + "\t0\t" + title + '\t' + std::to_string(i) + '\n';
    }
    ASSERT_LT(reply.size(), kSheetReplyBytes);
    ASSERT_GT(reply.size() + kEntries * title.size(), kSheetReplyBytes);
    ScriptedReply labelled;
    labelled.body = reply;
    labelled.headers.emplace_back("Content-Type", "text/plain; charset=windows-1252");
    server_.QueueReply(labelled);
    CContentsPage page;
    page.show();
    ASSERT_TRUE(FillEnds(page));
    EXPECT_TRUE(boxes_.Shown().empty());
    QTreeWidget& tree = *page.Tree();
    ASSERT_EQ(static_cast<std::size_t>(tree.topLevelItemCount()), kEntries);
    EXPECT_EQ(tree.topLevelItem(kEntries - 1)->text(0), QString(150, QChar(0xE9)));
    EXPECT_FALSE(SharedContentsCache().WasCut());
}

// --- Index ------------------------------------------------------------------

// Row i (from 0) leads to page i + 1000; words come from a small set in no
// order, so that many are equal and every piece lands all over the list.
std::string IndexReply(std::size_t rows) {
    std::string reply;
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < rows; ++i) {
        state = state * 1103515245u + 12345u;
        std::string word = {static_cast<char>('a' + (state >> 16) % 26),
                            static_cast<char>('a' + (state >> 21) % 26)};
        if ((state >> 27) % 2 == 0) {
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        }
        reply += word + '\t' + std::to_string(i + 1000) + "\tChapter\tcontext\n";
    }
    return reply;
}

bool WordBefore(const QString& left, const QString& right) {
    const int folded = QString::compare(left, right, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(left, right, Qt::CaseSensitive) < 0;
}

TEST_F(SheetLongReplies, IndexRepliesAreCutAtTheRowLimitAndTheUserIsTold) {
    const std::size_t listed = kIndexReplyLimits.rows;
    const std::string reply = IndexReply(listed + 1000);
    ASSERT_LT(reply.size(), kIndexReplyLimits.bytes);
    CIndexPage page;
    page.show();
    Reply(reply);
    page.findChild<QLineEdit*>(QStringLiteral("indexWord"))->setText(QStringLiteral("many"));
    page.findChild<QPushButton*>(QStringLiteral("findButton"))->click();
    QTreeWidget& list = *page.List();
    EXPECT_LE(static_cast<std::size_t>(list.topLevelItemCount()),
              3 + IndexListFill::kMaxRowsPerPiece)
        << "no more than a piece before the event loop turns";
    EXPECT_EQ(TextsShown(boxes_),
              std::vector<std::string>{
                  LoadStringResource(IDS_INDEX_REPLY_CUT).arg(listed).toStdString()});
    ASSERT_TRUE(FillEnds(page));

    ASSERT_EQ(static_cast<std::size_t>(list.topLevelItemCount()), 3 + listed);
    // In order of their words, rows of equal words in the order they came,
    // beside the sample rows.
    for (int i = 1; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem& before = *list.topLevelItem(i - 1);
        const QTreeWidgetItem& after = *list.topLevelItem(i);
        ASSERT_FALSE(WordBefore(after.text(0), before.text(0))) << "row " << i;
        if (after.text(0) == before.text(0)) {
            ASSERT_LT(before.data(0, Qt::UserRole).toInt(), after.data(0, Qt::UserRole).toInt())
                << "row " << i;
        }
    }
    for (const char* sample : {"Final", "Margaret", "Tobias"}) {
        EXPECT_EQ(list.findItems(QLatin1String(sample), Qt::MatchExactly).size(), 1) << sample;
    }
}

// Rows with a long context, fewer than the row limit, past the byte limit and
// the request layer's text limit: cut after the last whole row, and the user
// is told.
TEST_F(SheetLongReplies, IndexRepliesPastTheByteLimitAreCutAfterTheLastWholeRow) {
    std::string reply;
    const std::string context(150, 'c');
    for (std::size_t i = 0; i < 15'000; ++i) {
        reply += "word\t" + std::to_string(i + 1000) + "\tChapter\t" + context + '\n';
    }
    ASSERT_GT(reply.size(), HttpReplyLimits{}.maxTextBytes);
    const std::size_t listed = WholeRowsWithin(reply, kIndexReplyLimits.bytes);
    ASSERT_LT(listed, kIndexReplyLimits.rows);
    ASSERT_NE(reply[kIndexReplyLimits.bytes - 1], '\n') << "the cut falls inside a row";
    CIndexPage page;
    page.show();
    Reply(reply);
    page.findChild<QLineEdit*>(QStringLiteral("indexWord"))->setText(QStringLiteral("word"));
    page.findChild<QPushButton*>(QStringLiteral("findButton"))->click();
    EXPECT_EQ(TextsShown(boxes_),
              std::vector<std::string>{
                  LoadStringResource(IDS_INDEX_REPLY_CUT).arg(listed).toStdString()});
    ASSERT_TRUE(FillEnds(page));

    QTreeWidget& list = *page.List();
    ASSERT_EQ(static_cast<std::size_t>(list.topLevelItemCount()), 3 + listed);
    // Every row listed is whole: the last one the cut left is not there cut
    // short.
    int lastPage = 0;
    for (QTreeWidgetItem* row : list.findItems(QStringLiteral("word"), Qt::MatchExactly)) {
        ASSERT_EQ(row->text(2), QString::fromStdString(context));
        lastPage = std::max(lastPage, row->data(0, Qt::UserRole).toInt());
    }
    EXPECT_EQ(lastPage, static_cast<int>(listed) - 1 + 1000);
}

} // namespace
