// Find and Index texts in every script, and the contents and index rows the
// library sends back, against a scripted server that labels its replies
// UTF-8 and against an older one that speaks only Windows-1252.

#include "SheetTestSupport.h"
#include "net/ServerRequestLayer.h"
#include "session/SessionState.h"
#include "sheet/CContentsPage.h"
#include "sheet/CFindPage.h"
#include "sheet/CIndexPage.h"
#include "sheet/ContentsCache.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScriptSamples.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <string>

namespace {

// Sends the same typed text to a server that labels its replies UTF-8 and to one that labels them
// Windows-1252, and checks the bytes that travel and the text that is shown. A test runs both
// rounds in turn: ConnectTo comes first and sets the charset, then replies are queued, and then a
// new page is worked. The request layer learns the charset from a reply, so the order of requests
// within a round matters. The contents cache lives on between rounds and has to be moved off the
// book again.
class SheetScripts : public testing::TestWithParam<ScriptSample> {
protected:
    void SetUp() override {
        SessionState& session = Session();
        session.serverHost = server_.HostAndPort();
        session.currentBook = 3;
        session.currentPage = 12;
        SharedContentsCache().StartBook(0);
    }
    void TearDown() override { DisconnectFromServer(); }

    // A fresh connection to a server whose replies carry the label; the
    // first reply teaches the request layer which one it is.
    void ConnectTo(bool utf8) {
        ASSERT_EQ(ConnectToServer(), 0);
        label_ = utf8 ? "text/plain; charset=utf-8" : "text/plain; charset=windows-1252";
        utf8_ = utf8;
    }
    // Needs ConnectTo first: until then label_ is null, and no header text can be made from it.
    void Reply(std::string body) {
        ScriptedReply reply;
        reply.body = std::move(body);
        reply.headers.emplace_back("Content-Type", label_);
        server_.QueueReply(std::move(reply));
    }
    // What the server sends for a text, and what the reader shows of it.
    std::string OnTheWire() const { return utf8_ ? GetParam().utf8 : GetParam().windows1252; }
    // Latin-1 and Windows-1252 differ in the bytes 0x80 to 0x9F, so this holds for samples whose
    // Windows-1252 form has none of them.
    QString Shown() const {
        return utf8_ ? QString::fromUtf8(GetParam().utf8)
                     : QString::fromLatin1(GetParam().windows1252);
    }
    // Undoes the escaping of the query, so what is compared is the bytes of the text in the
    // charset they were sent in. A request must have been made before this is called.
    std::string LastText() const {
        return DecodedArgument(server_.Requests().back().target, "Text");
    }

    LoopbackHttpServer server_;
    MessageBoxRecorder boxes_;
    RecordingMainWindow mainWindow_;
    const char* label_ = nullptr;
    bool utf8_ = true;
};

template <typename Control> Control* Child(QWidget& page, const char* name) {
    auto* control = page.findChild<Control*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Looks at any position, because where a row is sorted depends on the script of its word.
bool HasRow(const QTreeWidget& list, const QStringList& columns) {
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        QStringList row;
        for (int column = 0; column < columns.size(); ++column) {
            row << list.topLevelItem(i)->text(column);
        }
        if (row == columns) {
            return true;
        }
    }
    return false;
}

TEST_P(SheetScripts, FindTextTravelsInTheServersCharset) {
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "utf-8" : "windows-1252");
        ConnectTo(utf8);
        CFindPage page;
        page.show();
        // The typed characters are the same in both rounds; only their bytes on the way may
        // differ.
        Child<QLineEdit>(page, "findText")->setText(QString::fromUtf8(GetParam().utf8));
        Reply("1"); // learnt from this reply: the next press goes in its charset
        Reply("2");
        Child<QPushButton>(page, "nextButton")->click();
        EXPECT_EQ(LastText(), GetParam().utf8) << "before the server is known: UTF-8";
        // The first reply has named the charset by now. An é that went out as the two bytes C3 A9
        // goes to the older server as the single byte E9.
        Child<QPushButton>(page, "nextButton")->click();
        EXPECT_EQ(LastText(), OnTheWire());
        EXPECT_TRUE(boxes_.Shown().empty());
    }
}

TEST_P(SheetScripts, IndexWordTravelsInTheServersCharsetAndItsRowsAreShown) {
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "utf-8" : "windows-1252");
        ConnectTo(utf8);
        CIndexPage page;
        page.show();
        Child<QLineEdit>(page, "indexWord")->setText(QString::fromUtf8(GetParam().utf8));
        const std::string text = OnTheWire();
        // The word, chapter and context all carry the sample, while the page, 4, has no column.
        // The next row says "second" so that the two can be told apart after both look-ups.
        Reply(text + "\t4\t" + text + "\t" + text + "\n");
        Reply(text + "\t5\t" + text + "\tsecond\n");
        Child<QPushButton>(page, "findButton")->click();
        Child<QPushButton>(page, "findButton")->click();
        EXPECT_EQ(LastText(), text);
        EXPECT_TRUE(HasRow(*page.List(), {Shown(), Shown(), Shown()}));
        EXPECT_TRUE(HasRow(*page.List(), {Shown(), Shown(), QStringLiteral("second")}));
        EXPECT_TRUE(boxes_.Shown().empty());
    }
}

TEST_P(SheetScripts, ContentsTitlesAreShown) {
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "utf-8" : "windows-1252");
        ConnectTo(utf8);
        // The round before has left the entries of book 3 in the cache. Without this the second
        // page would be filled from them and never read the Windows-1252 reply.
        SharedContentsCache().StartBook(0);
        Reply("1\t0\t" + OnTheWire() + "\t2\n");
        CContentsPage page;
        page.show();
        // Stops the test here if the tree is empty, since the next line uses its first item.
        ASSERT_EQ(page.Tree()->topLevelItemCount(), 1);
        EXPECT_EQ(page.Tree()->topLevelItem(0)->text(0), Shown());
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, SheetScripts, testing::ValuesIn(ScriptSamples()),
                         ScriptSampleName());

} // namespace
