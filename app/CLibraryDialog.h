#pragma once

#include <QDialog>
#include <cstddef>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Choose your ULK Library": the host, user name and password of a library,
// Connect and Disconnect. What it keeps between openings lives in the
// session; the status field tells how the last attempt went.
class CLibraryDialog : public QDialog {
    Q_OBJECT

public:
    explicit CLibraryDialog(QWidget* parent = nullptr);

    int DoModal();

    // See LoginField.h.
    static bool CheckLoginField(std::string& text, std::size_t maxCharacters);

    void OnConnect();
    void OnDisconnect();

    QString StatusText() const;

private:
    void OnInitDialog();
    // The invalid-entry message naming the field that holds a forbidden character.
    void ShowInvalidEntry(const QString& fieldName);
    void SetStatus(const QString& text);

    // Members in the template's order of binding.
    QLineEdit* passwordEdit_ = nullptr;
    QLineEdit* userNameEdit_ = nullptr;
    QLineEdit* statusEdit_ = nullptr;
    QComboBox* hostBox_ = nullptr;
    QCheckBox* autoClose_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QPushButton* disconnectButton_ = nullptr;
};
