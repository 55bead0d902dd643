#pragma once

#include <QString>
#include <functional>

class QWidget;

// Styles and answers keep the numbering of the original desktop platform so
// that a style is one word: buttons | icon | default button.
enum MessageBoxStyle : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_BUTTONS_MASK = 0xF,

    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICON_MASK = 0xF0,

    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFBUTTON_MASK = 0xF00,
};

enum MessageBoxAnswer : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    unsigned style = MB_OK;
};

// The one way the reader shows a message box. The caption is the
// application's title (string 57344) unless one is given. Returns the answer.
int ShowMessageBox(QWidget* owner, const QString& text, unsigned style = MB_OK,
                   const QString& caption = {});
// The text comes from the string table.
int ShowMessageBox(QWidget* owner, unsigned stringId, unsigned style = MB_OK,
                   const QString& caption = {});

// The answer a box gets when it is dismissed by its default button.
int DefaultAnswer(unsigned style);

// Replaces the modal dialog with a function, so tests can answer boxes and
// read back what was shown. Returns the previous answerer (empty = real boxes).
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;
MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
