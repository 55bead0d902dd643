/*
 * Turns a style word into a message box and the user's choice back into a numbered answer.
 * ShowMessageBox builds a request and gives it to the installed answerer, or to a modal Qt dialog
 * when none is set. ButtonsOf is the shared rule: the dialog and DefaultAnswer both take their
 * buttons, and the order of them, from its list.
 */
#include "MessageBox.h"

#include "res/StringTable.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace {

// The static lives inside the function, so it is built on first use and does not depend on the
// initialisation order of other files.
MessageBoxAnswerer& CurrentAnswerer() {
    static MessageBoxAnswerer answerer;
    return answerer;
}

// The order of each list matters, because the default-button bits of a style are an index into it.
// An unknown button value gets a single OK.
std::vector<MessageBoxAnswer> ButtonsOf(unsigned style) {
    switch (style & MB_BUTTONS_MASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

QMessageBox::StandardButton StandardButtonOf(MessageBoxAnswer answer) {
    switch (answer) {
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconOf(unsigned style) {
    switch (style & MB_ICON_MASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int RunModalBox(const MessageBoxRequest& request) {
    QMessageBox box(IconOf(request.style), request.caption, request.text, QMessageBox::NoButton,
                    request.owner);
    std::vector<std::pair<QAbstractButton*, MessageBoxAnswer>> buttons;
    for (MessageBoxAnswer answer : ButtonsOf(request.style)) {
        buttons.emplace_back(box.addButton(StandardButtonOf(answer)), answer);
    }
    // The default-button bits become a zero-based index: MB_DEFBUTTON2 is 0x100, shifted by 8
    // gives 1, which is No for MB_YESNO. An index past the last button sets no default here.
    const std::size_t defaultIndex = (request.style & MB_DEFBUTTON_MASK) >> 8;
    if (defaultIndex < buttons.size()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons[defaultIndex].first));
    }
    box.exec();
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button) {
            return answer;
        }
    }
    // Closed by Escape or the close box: the platform answered Cancel where
    // there is one, else the only button.
    const auto all = ButtonsOf(request.style);
    for (MessageBoxAnswer answer : all) {
        if (answer == IDCANCEL) {
            return IDCANCEL;
        }
    }
    // MB_OK yields IDOK here. Several buttons without a Cancel yield IDCANCEL, an answer that
    // matches none of the buttons shown.
    return all.size() == 1 ? all.front() : IDCANCEL;
}

} // namespace

int DefaultAnswer(unsigned style) {
    const auto buttons = ButtonsOf(style);
    const std::size_t index = (style & MB_DEFBUTTON_MASK) >> 8;
    // Falls back to the first button when the index is too large: MB_OK with MB_DEFBUTTON3 asks
    // for index 2 of a one-button list and gets IDOK.
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int ShowMessageBox(QWidget* owner, const QString& text, unsigned style, const QString& caption) {
    // The caption is settled before the path is chosen, so an answerer sees the same title as a
    // real box would show.
    MessageBoxRequest request{
        owner, text, caption.isEmpty() ? LoadStringResource(IDS_APP_TITLE) : caption, style};
    if (CurrentAnswerer()) {
        return CurrentAnswerer()(request);
    }
    return RunModalBox(request);
}

int ShowMessageBox(QWidget* owner, unsigned stringId, unsigned style, const QString& caption) {
    return ShowMessageBox(owner, LoadStringResource(stringId), style, caption);
}

MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    // Handing back the old answerer lets the caller restore it afterwards.
    return std::exchange(CurrentAnswerer(), std::move(answerer));
}
