/*
 * Checks the desktop entry, MIME package and icon with which the reader registers for its document
 * type. Register runs twice against a temporary data folder to show that a repeat leaves the entry
 * alone, while the texts from MimePackage and DesktopEntry are checked directly as strings.
 */
#include "app/ShellRegistration.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(ShellRegistration, RegisteringTwiceWritesOnceAndKeepsTheSameEntries) {
    QTemporaryDir dataHome;
    ShellRegistration registration(dataHome.path(), QStringLiteral("/opt/ulk/ulkreader"));
    bool changed = false;
    ASSERT_TRUE(registration.Register(&changed));
    EXPECT_TRUE(changed);
    const QString entry = ReadAll(registration.DesktopEntryPath());
    // Taken before the second call, so that rewriting the file with identical text can show up as
    // a newer time.
    const QDateTime written = QFileInfo(registration.DesktopEntryPath()).lastModified();

    // The flag still holds true from the first call, so Register has to write false itself when
    // nothing changed.
    ASSERT_TRUE(registration.Register(&changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(ReadAll(registration.DesktopEntryPath()), entry);
    EXPECT_EQ(QFileInfo(registration.DesktopEntryPath()).lastModified(), written);
    // QFileInfo gives size 0 for a missing file, so this proves that the icon exists too.
    EXPECT_TRUE(QFileInfo(registration.IconPath()).size() > 0);
}

TEST(ShellRegistration, DocumentTypeIsTheUlkExtension) {
    const QString mime = ShellRegistration::MimePackage();
    EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.ulk\"/>")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<comment>ULK Reader Document</comment>")));
    const QString entry = ShellRegistration::DesktopEntry(QStringLiteral("/usr/bin/ulkreader"));
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=application/x-ulkreader-document;")));
    EXPECT_TRUE(entry.contains(QStringLiteral("X-ULKReader-TypeId=ULKReader.Document")));
}

struct ExecCase {
    const char* name;
    const char* path;
    const char* execLine;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const ExecCase& row, std::ostream* out) {
    *out << row.name;
}

class ShellRegistrationExec : public ::testing::TestWithParam<ExecCase> {};

// A path from the file system must not be able to add arguments or field
// codes to the command the desktop runs.
TEST_P(ShellRegistrationExec, QuotesTheExecutablePath) {
    const QString entry = ShellRegistration::DesktopEntry(QString::fromUtf8(GetParam().path));
    // The added line feed pins the end of the line, so anything following the expected arguments
    // makes the row fail.
    EXPECT_TRUE(entry.contains(QString::fromUtf8(GetParam().execLine) + QLatin1Char('\n')))
        << entry.toStdString();
}

// Two layers of escaping add up here. Quoting turns a quote into backslash and quote, then the
// entry file's own string rule doubles the backslash, which gives two before the quote. A single
// backslash therefore ends as four. A percent sign is doubled so that it is not read as a field
// code; the last %f stays single because it is one.
INSTANTIATE_TEST_SUITE_P(
    Paths, ShellRegistrationExec,
    ::testing::Values(
        ExecCase{"Plain", "/usr/bin/ulkreader", R"(Exec="/usr/bin/ulkreader" --shell-open %f)"},
        ExecCase{"Blank", "/home/a b/ulkreader", R"(Exec="/home/a b/ulkreader" --shell-open %f)"},
        ExecCase{"Quote", "/x\"y/ulkreader", R"(Exec="/x\\"y/ulkreader" --shell-open %f)"},
        ExecCase{"Dollar", "/x$HOME/u", R"(Exec="/x\\$HOME/u" --shell-open %f)"},
        ExecCase{"Backslash", "/x\\y/u", R"(Exec="/x\\\\y/u" --shell-open %f)"},
        ExecCase{"Percent", "/x%f/u", R"(Exec="/x%%f/u" --shell-open %f)"}),
    [](const auto& info) { return std::string(info.param.name); });
