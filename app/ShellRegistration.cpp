/*
 * Makes the desktop open .ulk files with this reader by writing a MIME package, a desktop entry
 * and an icon under the user's data folder. Register compares each with what is on disk and
 * reports whether it wrote anything, so that the caller can run RefreshDesktopCaches only after a
 * change. A start where nothing differs writes no files.
 */
#include "ShellRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Writes contents unless the file already holds exactly them.
bool WriteIfChanged(const QString& path, const QByteArray& contents, bool* changed) {
    // The changed flag is only ever set to true here, so one flag can gather the results of
    // several calls. A missing file fails to open and goes on to be written.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == contents) {
        return true;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        return false;
    }
    *changed = true;
    return true;
}

QByteArray ResourceBytes(const QString& resource) {
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Quotes an argument of an Exec line as desktop entries require: inside
// double quotes, '"', '`', '$' and '\' are escaped with a backslash, and the
// file format escapes every backslash once more.
QString QuoteExecArgument(const QString& argument) {
    QString quoted;
    for (QChar character : argument) {
        if (character == QLatin1Char('"') || character == QLatin1Char('`') ||
            character == QLatin1Char('$')) {
            // Two backslashes, then the character itself below: a$b ends up as a\\$b in the file.
            quoted += QStringLiteral("\\\\");
        } else if (character == QLatin1Char('\\')) {
            // Three here and the character itself below make four: quoting doubles the backslash,
            // and the file format doubles both again.
            quoted += QStringLiteral("\\\\\\");
        } else if (character == QLatin1Char('%')) {
            quoted += QLatin1Char('%'); // a literal percent is written twice
        }
        quoted += character;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void RefreshCache(const QString& tool, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (!program.isEmpty()) {
        // Started detached, so start-up does not wait for the tool. A desktop without the tool is
        // passed over silently.
        QProcess::startDetached(program, {folder});
    }
}

} // namespace

ShellRegistration::ShellRegistration(QString dataHome, QString executablePath)
    : dataHome_(std::move(dataHome)), executablePath_(std::move(executablePath)) {}

QString ShellRegistration::DesktopEntryPath() const {
    return dataHome_ + QStringLiteral("/applications/ulkreader.desktop");
}

QString ShellRegistration::MimePackagePath() const {
    return dataHome_ + QStringLiteral("/mime/packages/ulkreader.xml");
}

QString ShellRegistration::IconPath() const {
    // The file's base name has to match the "ulkreader" that the desktop entry and the MIME
    // package give as their icon.
    return dataHome_ + QStringLiteral("/icons/hicolor/48x48/apps/ulkreader.png");
}

QString ShellRegistration::DesktopEntry(const QString& executablePath) {
    // The three values go in with one arg() call, so a "%2" inside the executable's path is not
    // taken for a placeholder. "%f" has no digit and stays for the desktop to fill in.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=ULK Reader\n"
                          "Comment=Read the books of an ULK library\n"
                          "Exec=%1 --shell-open %f\n"
                          "Icon=ulkreader\n"
                          "Terminal=false\n"
                          "Categories=Office;Viewer;\n"
                          "MimeType=%2;\n"
                          "X-ULKReader-TypeId=%3\n")
        .arg(QuoteExecArgument(executablePath), QLatin1String(kMimeType), QLatin1String(kTypeId));
}

QString ShellRegistration::MimePackage() {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>ULK Reader Document</comment>\n"
               "    <icon name=\"ulkreader\"/>\n"
               "    <glob pattern=\"*.ulk\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(QLatin1String(kMimeType));
}

bool ShellRegistration::Register(bool* changed) const {
    bool wrote = false;
    // The first failure stops the chain, and the files after it are not tried.
    const bool ok =
        WriteIfChanged(MimePackagePath(), MimePackage().toUtf8(), &wrote) &&
        WriteIfChanged(DesktopEntryPath(), DesktopEntry(executablePath_).toUtf8(), &wrote) &&
        WriteIfChanged(IconPath(), ResourceBytes(QStringLiteral(":/res/icons/ulkreader-48.png")),
                       &wrote);
    if (changed != nullptr) {
        *changed = wrote;
    }
    return ok;
}

void ShellRegistration::RefreshDesktopCaches() const {
    // This tool takes the folder above "packages", not the one that holds the XML file.
    RefreshCache(QStringLiteral("update-mime-database"), dataHome_ + QStringLiteral("/mime"));
    RefreshCache(QStringLiteral("update-desktop-database"),
                 dataHome_ + QStringLiteral("/applications"));
}
