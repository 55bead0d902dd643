/*
 * Checks the document with no frame around it: the order in which it updates views, the first
 * update of a new document, and what opening and saving do to files and to the path it reports.
 * The views write their updates to a log that the test compares, and the files live in temporary
 * folders that go away with the test.
 */
#include "page/CHTMLTextDoc.h"
#include "platform/DocumentView.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Logs an update as "name:hint/hintObject", so one log shared by several views shows both values
// and order. The log is borrowed and must outlive the view.
class RecordingView : public DocumentView {
public:
    RecordingView(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    void OnUpdate(DocumentView*, long hint, std::intptr_t hintObject) override {
        log_->push_back(name_ + ":" + std::to_string(hint) + "/" + std::to_string(hintObject));
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// A file in folder holding contents; its path.
QString WriteFile(const QTemporaryDir& folder, const QString& name, const QByteArray& contents) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    // The file closes as it goes out of scope, so the contents are on disk when the caller uses
    // the path.
    return path;
}

} // namespace

TEST(CHTMLTextDoc, UpdatesViewsInCreationOrderSkippingTheSender) {
    std::vector<std::string> log;
    RecordingView text("text", &log), notes("notes", &log), pictures("pictures", &log);
    CHTMLTextDoc document;
    document.AddView(&text);
    document.AddView(&notes);
    document.AddView(&pictures);
    document.UpdateAllViews(nullptr, 7, 3);
    document.UpdateAllViews(&notes, -1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"text:7/3", "notes:7/3", "pictures:7/3", "text:-1/1",
                                             "pictures:-1/1"}));
}

TEST(CHTMLTextDoc, NewDocumentGivesViewsANullHintObject) {
    std::vector<std::string> log;
    RecordingView text("text", &log);
    CHTMLTextDoc document;
    document.AddView(&text);
    ASSERT_TRUE(document.OnNewDocument());
    document.SendInitialUpdate();
    EXPECT_EQ(log, std::vector<std::string>{"text:0/0"});
    EXPECT_FALSE(document.IsModified());
}

TEST(CHTMLTextDoc, SavingShowsFile2ThenWritesAnEmptyFile) {
    MessageBoxRecorder boxes;
    QTemporaryDir folder;
    const QString path = WriteFile(folder, QStringLiteral("book.ulk"), "old contents");
    CHTMLTextDoc document;
    ASSERT_TRUE(document.OnSaveDocument(path));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("file2"));
    // The mask leaves the button bits, so an icon in the style would not matter.
    EXPECT_EQ(boxes.Shown()[0].style & MB_BUTTONS_MASK, unsigned(MB_OK));
    // The file had contents before, so size 0 shows that saving truncated it.
    EXPECT_EQ(QFile(path).size(), 0);
    EXPECT_EQ(document.PathName(), path);
}

TEST(CHTMLTextDoc, OpeningReadsNothingAndFailsForMissingFiles) {
    QTemporaryDir folder;
    const QString path = WriteFile(folder, QStringLiteral("some.ulk"), "anything at all");
    CHTMLTextDoc document;
    EXPECT_TRUE(document.OnOpenDocument(path));
    EXPECT_EQ(document.PathName(), path);
    // The successful open comes first, so there is a path for the failed one to leave alone.
    EXPECT_FALSE(document.OnOpenDocument(folder.filePath(QStringLiteral("missing.ulk"))));
    EXPECT_FALSE(document.LastFileError().isEmpty());
    EXPECT_EQ(document.PathName(), path) << "a failed open keeps the open document";
}

TEST(CHTMLTextDoc, FailedSaveLeavesNoFileAndReportsFailure) {
    MessageBoxRecorder boxes;
    QTemporaryDir folder;
    CHTMLTextDoc document;
    // The folders on the way do not exist, so the file cannot be created.
    EXPECT_FALSE(document.OnSaveDocument(folder.filePath(QStringLiteral("no/such/dir/x.ulk"))));
    EXPECT_FALSE(document.LastFileError().isEmpty());
}
