/*
 * Drives the note pane the way its frame does, with window messages and page updates, against a
 * loopback server, then checks three things: the requests the server recorded, the message boxes
 * raised and the state of the pane. Replies are queued before the action that uses them, and a
 * request without a queued reply gets the default "OK". The pane holds one note key at a time, and
 * most tests turn on what happens to that key and to unsaved text when a store, fetch or delete
 * succeeds or fails.
 */
#include "notes/CNoteView.h"

#include "net/ServerRequestLayer.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScriptSamples.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The fields are book, page and index, as the request targets below show. Both keys lie on the
// same page and differ in the index alone, so going from one to the other is not a page change.
constexpr NoteKey kFirst{3, 12, 1};
constexpr NoteKey kSecond{3, 12, 2};

// The default body serves stores and deletes; a reply to GetNote passes the note's text instead.
ScriptedReply Reply(int status, std::string body = "OK\r\n") {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// The pane against a server of the test's own that answers "OK" unless told
// otherwise and records every request.
class NoteView : public testing::Test {
protected:
    // The host must be in the session before ConnectToServer, which is why it is set first. The
    // user name and password set here reappear in the expected targets. Connecting must leave no
    // recorded request, since several tests compare the whole list.
    void SetUp() override {
        Session().serverHost = server.HostAndPort();
        Session().userName = "reader";
        Session().password = "open+sesame";
        ASSERT_EQ(ConnectToServer(), 0);
        view.resize(300, 200);
        view.show();
        view.OnInitialUpdate();
    }
    void TearDown() override { DisconnectFromServer(); }

    // The key travels as a pointer in wParam, which works because SendMessage hands back the
    // result before this call ends. A message without a result gives -1, so it cannot pass for the
    // pane's own 0 (refused or failed) or 1 (done).
    LRESULT Send(UINT message, const NoteKey& key) {
        return SendMessage(view.Handle(), message, reinterpret_cast<WPARAM>(&key), key.index)
            .value_or(-1);
    }
    LRESULT Save() { return SendMessage(view.Handle(), WM_SAVE_CHANGES).value_or(-1); }

    // Shows a stored note whose text is text.
    void ShowStored(const NoteKey& key, const std::string& text) {
        // The reply is reserved for GetNote because showing a note may store the previous one
        // first. That ReplaceNote must get the default answer and not use up this text.
        ScriptedReply reply = Reply(200, text);
        reply.forTarget = "GetNote";
        server.QueueReply(reply);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(Send(WM_SHOW_NOTE, key), 1);
    }
    // Types at the end as a user would; refused by a read-only control.
    void Type(const QString& text) {
        // The cursor has to be moved first, because the keys insert wherever it stands: "stored"
        // plus " more" must give "stored more".
        view.NoteEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(view.NoteEdit(), text);
    }
    // Deletes through the keyboard, so the control sees a user's edit and the note counts as
    // changed, which a save needs in order to act.
    void ClearText() {
        view.NoteEdit()->selectAll();
        QTest::keyClick(view.NoteEdit(), Qt::Key_Delete);
    }
    QString Text() const { return view.NoteEdit()->toPlainText(); }

    // Reduces each target to its command, the part between the first and second "?":
    // "/ULKLibrary.dll?GetNote?UserName=..." gives "GetNote". Without a second "?" the length runs
    // past the end and substr takes the rest.
    std::vector<std::string> Sent() const {
        std::vector<std::string> commands;
        for (const RecordedRequest& request : server.Requests()) {
            const auto start = request.target.find('?') + 1;
            commands.push_back(
                request.target.substr(start, request.target.find('?', start) - start));
        }
        return commands;
    }
    // Needs at least one recorded request, since back() on an empty list is undefined.
    RecordedRequest Last() const { return server.Requests().back(); }
    // Recognizes a box by its text and lists just these three messages. A box with another text is
    // left out, so a test that wants no box at all must look at boxes.Shown() itself.
    std::vector<unsigned> BoxesShown() const {
        std::vector<unsigned> ids;
        for (const MessageBoxRequest& box : boxes.Shown()) {
            for (unsigned id : {IDS_NOTE_NOT_SAVED, IDS_NOTE_NOT_DELETED, IDS_NOTE_NOT_LOADED}) {
                if (box.text == LoadStringResource(id))
                    ids.push_back(id);
            }
        }
        return ids;
    }

    // Members are destroyed in reverse order, so the pane goes first while the server and the box
    // recorder still exist. Keep the view last.
    LoopbackHttpServer server;
    MessageBoxRecorder boxes;
    CNoteView view;
};

using Commands = std::vector<std::string>;
using Boxes = std::vector<unsigned>;

TEST_F(NoteView, StartsEmptyAndReadOnly) {
    EXPECT_EQ(view.CurrentNote().page, NO_NOTE);
    Type(QStringLiteral("typed"));
    EXPECT_EQ(Text(), QString());
    // With no note there is nothing to store, and that counts as success without a request.
    EXPECT_EQ(Save(), 1);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(NoteView, ShowFetchesTheNoteWithTheUsersNameAndMakesItEditable) {
    ShowStored(kFirst, "Line one\r\nline two");
    EXPECT_EQ(
        Last().target,
        "/ULKLibrary.dll?GetNote?UserName=reader&Password=open+sesame&Book=3&Page=12&Index=1");
    // The reply's CRLF becomes a single line feed in the control, and filling the control does not
    // count as an edit.
    EXPECT_EQ(Text(), QStringLiteral("Line one\nline two"));
    EXPECT_EQ(view.CurrentNote(), kFirst);
    EXPECT_FALSE(view.NoteEdit()->isReadOnly());
    EXPECT_FALSE(view.HasUnsavedText());
}

TEST_F(NoteView, ShowingTheNoteAlreadyShownFetchesNothingAndKeepsTheEdits) {
    ShowStored(kFirst, "stored");
    Type(QStringLiteral(" more"));
    // Asking for the current key must return early: a second fetch would replace the typed " more"
    // with the stored text.
    EXPECT_EQ(Send(WM_SHOW_NOTE, kFirst), 1);
    EXPECT_EQ(Sent(), Commands{"GetNote"});
    EXPECT_EQ(Text(), QStringLiteral("stored more"));
    EXPECT_TRUE(view.HasUnsavedText());
}

TEST_F(NoteView, ShowingAnotherNoteStoresTheTypedTextFirst) {
    ShowStored(kFirst, "stored");
    Type(QStringLiteral("!"));
    ShowStored(kSecond, "second");
    EXPECT_EQ(Sent(), (Commands{"GetNote", "ReplaceNote", "GetNote"}));
    // X-Text holds a byte count, a comma and the encoded text; "stored!" is 7 bytes.
    EXPECT_EQ(server.Requests()[1].Header("X-Text"), "7,stored!");
    EXPECT_EQ(Text(), QStringLiteral("second"));
    EXPECT_EQ(view.CurrentNote(), kSecond);
}

TEST_F(NoteView, ANewNoteIsAddedOnceThenReplaced) {
    ASSERT_EQ(Send(WM_NEW_NOTE, kFirst), 1);
    EXPECT_EQ(Save(), 1); // nothing typed: nothing to send
    EXPECT_TRUE(server.Requests().empty());
    Type(QStringLiteral("new"));
    EXPECT_EQ(Save(), 1);
    Type(QStringLiteral(" again"));
    EXPECT_EQ(Save(), 1);
    // The first successful store ends the note's time as a new one, so the second goes out as
    // ReplaceNote.
    EXPECT_EQ(Sent(), (Commands{"AddNote", "ReplaceNote"}));
    EXPECT_EQ(
        server.Requests()[0].target,
        "/ULKLibrary.dll?AddNote?UserName=reader&Password=open+sesame&Book=3&Page=12&Index=1");
    // The count is taken before encoding: "new again" is 9 bytes, though "%20" makes the encoded
    // form 11 characters long.
    EXPECT_EQ(Last().Header("X-Text"), "9,new%20again");
    EXPECT_FALSE(view.IsNewNote());
}

// Leaving an untyped new note sends nothing, but showing the stored one must also clear the
// new-note flag. Otherwise the save at the end would go out as AddNote.
TEST_F(NoteView, AnUntypedNewNoteThenAStoredOneIsStoredByReplace) {
    ASSERT_EQ(Send(WM_NEW_NOTE, kFirst), 1);
    ShowStored(kSecond, "stored");
    Type(QStringLiteral("x"));
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(Sent(), (Commands{"GetNote", "ReplaceNote"}));
}

// Empty text is not stored as an empty note: the save turns into DeleteNote, after which the pane
// has no key and refuses typing.
TEST_F(NoteView, SavingAnEmptiedNoteDeletesItAndLeavesNoNote) {
    ShowStored(kFirst, "stored");
    ClearText();
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(Sent(), (Commands{"GetNote", "DeleteNote"}));
    EXPECT_EQ(view.CurrentNote().page, NO_NOTE);
    EXPECT_TRUE(view.NoteEdit()->isReadOnly());
}

// A delete acts on the key in the message, not on the note shown. The pane is emptied only when
// the two are equal, and then its unsaved text goes too.
TEST_F(NoteView, DeletingAnotherNoteLeavesTheShownOneAndItsEdits) {
    ShowStored(kFirst, "stored");
    Type(QStringLiteral("x"));
    EXPECT_EQ(Send(WM_DELETE_NOTE, kSecond), 1);
    EXPECT_EQ(Last().target, "/ULKLibrary.dll?DeleteNote?UserName=reader&Password=open+sesame"
                             "&Book=3&Page=12&Index=2");
    EXPECT_EQ(view.CurrentNote(), kFirst);
    EXPECT_TRUE(view.HasUnsavedText());
    EXPECT_EQ(Send(WM_DELETE_NOTE, kFirst), 1);
    EXPECT_EQ(view.CurrentNote().page, NO_NOTE);
    EXPECT_EQ(Text(), QString());
}

struct FetchFailure {
    const char* name;
    ScriptedReply reply;
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the type's
// namespace. Without it a failing row is printed as raw bytes.
void PrintTo(const FetchFailure& row, std::ostream* out) {
    *out << row.name;
}

class NoteFetchFailure : public NoteView, public testing::WithParamInterface<FetchFailure> {};

// The pane may give up its old key and text only once a usable reply has arrived. The failing
// reply is queued after the first note is shown, so the fetch of the second one gets it.
TEST_P(NoteFetchFailure, Says61212AndLeavesThePaneAsItWas) {
    ShowStored(kFirst, "stored");
    server.QueueReply(GetParam().reply);
    EXPECT_EQ(Send(WM_SHOW_NOTE, kSecond), 0);
    EXPECT_EQ(BoxesShown(), Boxes{IDS_NOTE_NOT_LOADED});
    EXPECT_EQ(view.CurrentNote(), kFirst);
    EXPECT_EQ(Text(), QStringLiteral("stored"));
}

// A 200 with an empty body fails like an error status, so success means status and text together.
INSTANTIATE_TEST_SUITE_P(Replies, NoteFetchFailure,
                         testing::Values(FetchFailure{"NoNote", Reply(404, "")},
                                         FetchFailure{"ServerError", Reply(500, "broken")},
                                         FetchFailure{"EmptyBody", Reply(200, "")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoteView, AFailedDeleteSays61211AndChangesNothing) {
    ShowStored(kFirst, "stored");
    server.QueueReply(Reply(500));
    EXPECT_EQ(Send(WM_DELETE_NOTE, kFirst), 0);
    EXPECT_EQ(BoxesShown(), Boxes{IDS_NOTE_NOT_DELETED});
    EXPECT_EQ(view.CurrentNote(), kFirst);
}

// A failed store must not clear the new-note flag: the server never accepted the note, so the
// retry has to be AddNote again. That retry succeeds because the one queued 500 is used up and the
// default reply answers.
TEST_F(NoteView, AFailedStoreKeepsTheTextForALaterSave) {
    ASSERT_EQ(Send(WM_NEW_NOTE, kFirst), 1);
    Type(QStringLiteral("typed"));
    server.QueueReply(Reply(500));
    EXPECT_EQ(Save(), 0);
    EXPECT_TRUE(boxes.Shown().empty()); // the caller asks, not the pane
    EXPECT_TRUE(view.HasUnsavedText());
    EXPECT_TRUE(view.IsNewNote());
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(Sent(), (Commands{"AddNote", "AddNote"}));
}

// What the user answers when the typed text could not be stored before the
// pane moves on, for each way of moving on.
struct MoveOnCase {
    const char* name;
    UINT message; // 0: a page change
    // The button the recorder presses in the not-saved box.
    int answer;
    bool movedOn;
};
void PrintTo(const MoveOnCase& row, std::ostream* out) {
    *out << row.name;
}

class UnsavedTextQuestion : public NoteView, public testing::WithParamInterface<MoveOnCase> {};

TEST_P(UnsavedTextQuestion, YesDropsTheTextAndNoKeepsIt) {
    const MoveOnCase& row = GetParam();
    ShowStored(kFirst, "stored");
    Type(QStringLiteral(" typed"));
    server.QueueReply(Reply(500)); // the ReplaceNote
    // In the row that shows another note and answers yes, this is the text fetched. In the rows
    // that answer no, it is the next reply in line for the later save.
    server.QueueReply(Reply(200, "second"));
    boxes.QueueAnswer(row.answer);
    LRESULT result = 1;
    if (row.message == 0)
        view.OnUpdate(nullptr, 13, 3);
    else
        result = Send(row.message, kSecond);

    ASSERT_EQ(BoxesShown(), Boxes{IDS_NOTE_NOT_SAVED});
    // The second button, No, is the default, so pressing Enter without reading keeps the typed
    // text.
    EXPECT_EQ(boxes.Shown()[0].style, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2);
    // OnUpdate returns nothing, so the result is compared only for the two messages.
    if (row.message != 0) {
        EXPECT_EQ(result, row.movedOn ? 1 : 0);
    }
    if (row.movedOn) {
        // Inequality covers each way of moving on: show and new end on the second key, a page
        // change on no note.
        EXPECT_NE(view.CurrentNote(), kFirst);
        EXPECT_FALSE(Text().contains(QStringLiteral("typed")));
    } else {
        // Kept under its own key: a later save stores it where it belongs.
        EXPECT_EQ(view.CurrentNote(), kFirst);
        EXPECT_EQ(Text(), QStringLiteral("stored typed"));
        EXPECT_EQ(Save(), 1);
        EXPECT_EQ(Last().target, "/ULKLibrary.dll?ReplaceNote?UserName=reader&Password=open+sesame"
                                 "&Book=3&Page=12&Index=1");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, UnsavedTextQuestion,
                         testing::Values(MoveOnCase{"ShowYes", WM_SHOW_NOTE, IDYES, true},
                                         MoveOnCase{"ShowNo", WM_SHOW_NOTE, IDNO, false},
                                         MoveOnCase{"NewYes", WM_NEW_NOTE, IDYES, true},
                                         MoveOnCase{"NewNo", WM_NEW_NOTE, IDNO, false},
                                         MoveOnCase{"PageChangeYes", 0, IDYES, true},
                                         MoveOnCase{"PageChangeNo", 0, IDNO, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// When the store succeeds the user is not asked. The pane then drops its key, so returning to the
// same note fetches it again instead of being taken for the note already shown.
TEST_F(NoteView, APageChangeStoresTypedTextThenEmptiesThePane) {
    ShowStored(kFirst, "stored");
    Type(QStringLiteral(" typed"));
    view.OnUpdate(nullptr, 13, 3);
    EXPECT_EQ(Sent(), (Commands{"GetNote", "ReplaceNote"}));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(view.CurrentNote().page, NO_NOTE);
    EXPECT_TRUE(view.NoteEdit()->isReadOnly());
    // The same note is fetched anew on the next visit.
    ShowStored(kFirst, "stored typed");
    EXPECT_EQ(Sent().back(), "GetNote");
}

TEST_F(NoteView, AnUpdateWithNothingToLoadKeepsTheNote) {
    ShowStored(kFirst, "stored");
    // Zero for both hints names no page, so this is not a page change and the pane must not be
    // emptied.
    view.OnUpdate(nullptr, 0, 0);
    EXPECT_EQ(view.CurrentNote(), kFirst);
    EXPECT_EQ(Text(), QStringLiteral("stored"));
}

TEST_F(NoteView, TheControlCoversThePaneWithItsMarginsAfterAResize) {
    view.resize(240, 130);
    QPlainTextEdit* edit = view.NoteEdit();
    EXPECT_EQ(edit->geometry(), QRect(0, 0, 240, 130));
    const QRect text = edit->viewport()->geometry();
    EXPECT_EQ(text.left(), CNoteView::kLeftMargin);
    EXPECT_EQ(text.top(), CNoteView::kTopMargin);
    // QRect's bottom() is the last row inside, so a height of 130 from row 0 gives 129.
    EXPECT_EQ(text.bottom(), 129);
    // The scroll bar sits in a container widget of the scroll area. The container's geometry is in
    // the edit control's coordinates, like the viewport's, while the bar's own is relative to the
    // container.
    const QWidget* scrollBarBox = edit->verticalScrollBar()->parentWidget();
    // right() is the last column inside the text, so 1 is taken off to count the columns between:
    // text ending at 199 and a bar starting at 210 leave 10.
    EXPECT_EQ(scrollBarBox->geometry().left() - 1 - text.right(), CNoteView::kRightMargin);
}

// A note in each script, to a server that labels its replies UTF-8 and to
// an older one: read as the server sent it, sent back in its charset.
class NoteScripts : public NoteView, public testing::WithParamInterface<ScriptSample> {};

TEST_P(NoteScripts, AreReadAndSentInTheServersCharset) {
    const ScriptSample& sample = GetParam();
    const QString typed = QString::fromUtf8(sample.utf8);
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "utf-8" : "windows-1252");
        const char* label = utf8 ? "text/plain; charset=utf-8" : "text/plain; charset=windows-1252";
        // The second round plays a different server, so it begins with a connection of its own.
        ASSERT_EQ(ConnectToServer(), 0);
        ScriptedReply accepted = Reply(200);
        accepted.headers.emplace_back("Content-Type", label);
        server.SetDefaultReply(accepted);
        // What the server holds, as it sends it: the code page's "?" for
        // what it could not keep.
        const std::string& sent = utf8 ? sample.utf8 : sample.windows1252;
        ScriptedReply stored = Reply(200, sent + "\r\n" + sent);
        stored.forTarget = "GetNote";
        stored.headers.emplace_back("Content-Type", label);
        server.QueueReply(stored);
        // Each round needs its own key: asking again for the note already shown would fetch
        // nothing.
        const NoteKey key = utf8 ? kFirst : kSecond;
        ASSERT_EQ(Send(WM_SHOW_NOTE, key), 1);
        // Latin-1 and windows-1252 differ in the bytes 0x80 to 0x9F, so this expectation holds for
        // samples that stay out of that range.
        const QString shown = utf8 ? typed : QString::fromLatin1(sample.windows1252);
        EXPECT_EQ(Text(), shown + QLatin1Char('\n') + shown);

        ClearText();
        // As an input method hands over what was composed.
        view.NoteEdit()->moveCursor(QTextCursor::End);
        QInputMethodEvent composed;
        composed.setCommitString(typed);
        QApplication::sendEvent(view.NoteEdit(), &composed);
        ASSERT_EQ(Text(), typed);
        EXPECT_EQ(Save(), 1);
        const std::string xText = Last().Header("X-Text");
        EXPECT_EQ(Sent().back(), "ReplaceNote");
        EXPECT_EQ(DecodedXText(xText), sent);
        // The count is in bytes of the server's charset, not in characters: "é" counts 2 in UTF-8
        // and 1 in windows-1252.
        EXPECT_EQ(xText.substr(0, xText.find(',')), std::to_string(sent.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, NoteScripts, testing::ValuesIn(ScriptSamples()),
                         ScriptSampleName());

} // namespace
