// Page navigation: every move to a page goes through GoToPage.

#include "CMainFrame.h"
#include "platform/Document.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "res/StringTable.h"
#include "session/SessionState.h"

#include <QComboBox>

namespace {

constexpr std::int32_t kLastPage = 9999;

} // namespace

int CMainFrame::GoToPage(std::int32_t page, std::int32_t book) {
    SessionState& session = Session();
    if (!session.connected.load()) {
        ShowMessageBox(this, IDS_NOT_CONNECTED, MB_OK);
        return 0;
    }
    // HOME_PAGE is tested first, so it passes whether or not its value lies between 0 and
    // kLastPage. Any other page outside that range is dropped with no message and leaves the
    // session untouched.
    if (page != HOME_PAGE && (page < 0 || page > kLastPage)) {
        return 0;
    }
    const WaitCursor wait;
    session.currentPage = page;
    // Book 0 means the caller named no book, so the current one stays.
    if (book != 0) {
        session.currentBook = book;
    }
    // UpdatePageBox takes the page from the session, not from an argument. It must therefore run
    // after currentPage is stored and before the home branch overwrites HOME_PAGE with 0.
    UpdatePageBox();
    if (page == HOME_PAGE) {
        session.currentPage = 0;
        session.currentBook = 0;
        // The home page is book 0: its hint object cannot be the book.
        document_.UpdateAllViews(nullptr, 0, 1);
    } else {
        document_.UpdateAllViews(nullptr, session.currentPage.load(), session.currentBook.load());
    }
    return 1;
}

void CMainFrame::UpdatePageBox() {
    const std::int32_t page = Session().currentPage.load();
    pageBox_->setEditText(page == HOME_PAGE ? QStringLiteral("HomePage")
                                            : QStringLiteral("Page %1").arg(page));
    setFocus(Qt::OtherFocusReason);
}
