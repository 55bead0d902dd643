/*
 * Lays out the controls of a text search and turns a press of either button, or Enter in the text
 * field, into one request to the library. The controls hold the search's state: text, options and
 * range are read at the press and joined with the session's current book and page into a URL. The
 * reply to a request that succeeds is read as a page number and posted on as a page change;
 * otherwise the main window stays where it is.
 */
#include "CFindPage.h"

#include "LenientNumber.h"
#include "SheetRequests.h"
#include "SheetText.h"
#include "net/LibraryUrls.h"
#include "platform/WaitCursor.h"
#include "res/StringTable.h"
#include "session/SessionState.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CFindPage::CFindPage(QWidget* parent) : CSheetPage(QStringLiteral("Find"), parent) {
    Place(new QLabel(QStringLiteral("Type in the word to find:"), this), QRect(3, 3, 91, 8));
    edit_ = Place(new QLineEdit(this), QRect(3, 14, 89, 12));
    edit_->setObjectName(QStringLiteral("findText"));
    matchWholeWord_ =
        Place(new QCheckBox(QStringLiteral("Match &whole word only"), this), QRect(3, 31, 89, 10));
    matchWholeWord_->setObjectName(QStringLiteral("matchWholeWord"));
    matchCase_ = Place(new QCheckBox(QStringLiteral("Match &case"), this), QRect(3, 43, 53, 10));
    matchCase_->setObjectName(QStringLiteral("matchCase"));

    // Template order, which gives the range codes: the buttons' order here,
    // not their placement, is what the server is told.
    const struct {
        const char* text;
        const char* name;
        QRect at;
    } ranges[] = {
        {"Entire book", "rangeEntireBook", QRect(12, 67, 52, 10)},
        {"Curr. Page", "rangeCurrentPage", QRect(81, 67, 49, 10)},
        {"Notes", "rangeNotes", QRect(12, 80, 35, 10)},
        {"Curr. Chapter", "rangeCurrentChapter", QRect(81, 80, 57, 10)},
    };
    // The loop is bounded by rangeButtons_, not by the table, so the table needs a row for each of
    // the four buttons; with fewer, the read would run past its end. None is checked here, so
    // Range() gives -1 until the user picks one.
    for (std::size_t i = 0; i < rangeButtons_.size(); ++i) {
        // Radio buttons with the same parent exclude each other by default, so making them
        // children of the page keeps at most one checked without a button group.
        rangeButtons_[i] =
            Place(new QRadioButton(QLatin1String(ranges[i].text), this), ranges[i].at);
        rangeButtons_[i]->setObjectName(QLatin1String(ranges[i].name));
    }

    auto* next = Place(new QPushButton(QStringLiteral("&Next"), this), QRect(111, 5, 40, 14));
    next->setObjectName(QStringLiteral("nextButton"));
    auto* previous =
        Place(new QPushButton(QStringLiteral("&Previous"), this), QRect(111, 22, 40, 14));
    previous->setObjectName(QStringLiteral("previousButton"));
    // The group box comes last in the template but is drawn beneath the
    // buttons it surrounds.
    auto* group = Place(new QGroupBox(QStringLiteral("Range"), this), QRect(3, 56, 148, 36));
    group->lower();

    // Each call puts its second widget straight after its first, so the pairs are linked from
    // front to back; in another order a later call could undo an earlier link.
    QWidget::setTabOrder(edit_, matchWholeWord_);
    QWidget::setTabOrder(matchWholeWord_, matchCase_);
    QWidget::setTabOrder(matchCase_, rangeButtons_[0]);
    for (std::size_t i = 1; i < rangeButtons_.size(); ++i) {
        QWidget::setTabOrder(rangeButtons_[i - 1], rangeButtons_[i]);
    }
    QWidget::setTabOrder(rangeButtons_.back(), next);
    QWidget::setTabOrder(next, previous);

    // The request carries no direction, so both buttons send the same one.
    connect(next, &QPushButton::clicked, this, [this] { SendFindRequest(); });
    connect(previous, &QPushButton::clicked, this, [this] { SendFindRequest(); });
    // Enter in the text searches rather than closing the sheet.
    connect(edit_, &QLineEdit::returnPressed, this, [this] { SendFindRequest(); });
}

// The index of the checked button is the code itself: with Curr. Chapter checked, the loop passes
// 0, 1 and 2 and returns 3.
int CFindPage::Range() const {
    for (std::size_t i = 0; i < rangeButtons_.size(); ++i) {
        if (rangeButtons_[i]->isChecked()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CFindPage::SendFindRequest() {
    WaitCursor wait;
    // Kept as typed for the message about a text not found; the URL takes the converted form.
    const QString text = edit_->text();
    const int matchCase = matchCase_->isChecked() ? 1 : 0;
    const int matchWholeWord = matchWholeWord_->isChecked() ? 1 : 0;
    const SessionState& session = Session();

    // The record lives in this call's frame, so its reply is read before returning.
    ServerRequest request;
    const RequestResult result = RequestLibraryText(
        request, FormatFindUrl(session.currentBook, session.currentPage, ToLibraryText(text),
                               Range(), matchCase, matchWholeWord));
    if (!RequestSucceeded(this, request, result, IDS_TEXT_NOT_SEARCHED,
                          TextNotFoundMessage(text))) {
        return;
    }
    PostGoToPage(ReadLenientNumber(ReplyText(request)));
}
