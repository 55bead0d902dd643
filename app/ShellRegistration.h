#pragma once

#include <QString>

// Registers the ".ulk" document type for the current user: a desktop entry
// that opens such files with this executable, a shared-MIME type and an
// icon, all under the user's data folder. Files are rewritten only when
// their contents change, so registering at every start is idempotent.
class ShellRegistration {
public:
    // dataHome: the user's data folder (XDG_DATA_HOME, normally ~/.local/share).
    ShellRegistration(QString dataHome, QString executablePath);

    // True when every file is in place; changed tells whether anything was written.
    bool Register(bool* changed = nullptr) const;
    // Asks the desktop's tools, where installed, to read the new entries.
    void RefreshDesktopCaches() const;

    QString DesktopEntryPath() const;
    QString MimePackagePath() const;
    QString IconPath() const;

    static QString DesktopEntry(const QString& executablePath);
    static QString MimePackage();

    static constexpr const char* kMimeType = "application/x-ulkreader-document";
    static constexpr const char* kTypeId = "ULKReader.Document";

private:
    QString dataHome_;
    QString executablePath_;
};
