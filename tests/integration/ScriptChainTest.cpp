// Every script through the whole chain: a small book in each, imported by
// the library tool, served by `ulklibrary serve`, read by a client of either
// encoding and laid out by the page pane, a line of it highlighted with the
// mouse and stored, read back through the other encoding, and exported.
#include "SampleLibrary.h"
#include "page/StoredHighlights.h"
#include "tests/page/TextViewHarness.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/support/LibraryTool.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace textview_test;

namespace {

struct Script {
    const char* name;
    const char* title;
    const char* text; // one paragraph, short enough for one line of the pane
};

const std::vector<Script>& Scripts() {
    static const std::vector<Script> scripts = {
        {"Latin", "Źródła", "Zażółć gęślą jaźń; cafe\xCC\x81 à la carte."},
        {"Greek", "Σοφία", "Η σοφία είναι αρετή."},
        {"Cyrillic", "Команда", "Эта команда собирает пакет."},
        {"Arabic", "كتاب", "هذا كتاب جميل جدا."},
        {"Hebrew", "ספר", "זהו ספר יפה מאוד."},
        {"Devanagari", "पुस्तक", "यह एक सुंदर पुस्तक है।"},
        {"Thai", "หนังสือ", "นี่คือหนังสือที่ดีมาก"},
        {"Chinese", "书", "这是一本很好的书。"},
        {"Japanese", "本", "これはとても良い本です。"},
        {"Emoji", "Faces", "Smile \xF0\x9F\x98\x80 and wave \xF0\x9F\x91\x8B."},
    };
    return scripts;
}

struct Answer {
    int status = 0;
    std::string contentType;
    std::string body;
};

// One GET on a fresh connection, asking for Unicode or not, read to the
// server's close.
Answer Get(unsigned short port, const std::string& target, bool unicode) {
    Answer answer;
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return answer;
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                (unicode ? "Accept-Charset: utf-8\r\n" : "") +
                                "Connection: close\r\n\r\n";
    ::send(socket, request.data(), request.size(), 0);
    std::string reply;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(got));
    ::close(socket);
    const std::size_t headerEnd = reply.find("\r\n\r\n");
    if (reply.size() < 12 || headerEnd == std::string::npos)
        return answer;
    answer.status = std::stoi(reply.substr(9, 3));
    const std::string headers = reply.substr(0, headerEnd);
    const std::size_t type = headers.find("Content-Type: ");
    if (type != std::string::npos)
        answer.contentType = headers.substr(type + 14, headers.find("\r\n", type) - type - 14);
    answer.body = reply.substr(headerEnd + 4);
    return answer;
}

// The library: one book per script (book i + 1), each a title page and one
// page of text, made as UTF-8 book folders.
class ScriptLibrary {
public:
    ScriptLibrary() {
        QStringList books;
        for (std::size_t i = 0; i < Scripts().size(); ++i) {
            const Script& script = Scripts()[i];
            const QString book = folder_.filePath(QString::fromLatin1(script.name));
            QDir().mkpath(book + QStringLiteral("/pages"));
            Write(book + QStringLiteral("/book.txt"),
                  std::string("Charset: utf-8\nTitle: ") + script.title + "\n");
            Write(book + QStringLiteral("/pages/0.ulkp"),
                  std::string("<H1>") + script.title + "</H1>");
            Write(book + QStringLiteral("/pages/1.ulkp"), std::string("<P>") + script.text);
            books << book;
        }
        database_ = folder_.filePath(QStringLiteral("library.db"));
        error_ =
            MakeLibrary(QStringLiteral(ULKLIBRARY_EXECUTABLE), database_, books,
                        QString::fromLatin1(SampleLibrary::kUser), SampleLibrary::kTypedPassword);
        if (!error_.empty())
            return;
        try {
            server_ = std::make_unique<ulklibrary::test::ServerProcess>(database_.toStdString());
        } catch (const std::exception& failure) {
            error_ = failure.what();
        }
    }

    const std::string& Error() const { return error_; }
    unsigned short Port() const { return server_ ? server_->Port() : 0; }
    const QString& Database() const { return database_; }

private:
    static void Write(const QString& path, const std::string& bytes) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    QTemporaryDir folder_;
    QString database_;
    std::unique_ptr<ulklibrary::test::ServerProcess> server_;
    std::string error_;
};

class ScriptChain : public TextViewTest, public testing::WithParamInterface<std::size_t> {
protected:
    static void SetUpTestSuite() { library_ = new ScriptLibrary(); }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(library_->Error(), "");
        ConnectAndShow("127.0.0.1:" + std::to_string(library_->Port()), SampleLibrary::kUser,
                       SampleLibrary::kSentPassword, 0, {900, 300});
    }

    static std::string Target(const std::string& command, int book, int page, bool withUser) {
        std::string target = "/ULKLibrary.dll?" + command + "?";
        if (withUser)
            target += std::string("UserName=") + SampleLibrary::kUser +
                      "&Password=" + SampleLibrary::kSentPassword + "&";
        return target + "Book=" + std::to_string(book) + "&Page=" + std::to_string(page);
    }

    static inline ScriptLibrary* library_ = nullptr;
};

TEST_P(ScriptChain, CarriesTheTextFromImportToScreenAndBack) {
    const Script& script = Scripts()[GetParam()];
    const int book = static_cast<int>(GetParam()) + 1;
    const std::string page = std::string("<P>") + script.text;

    // The page in both encodings: as stored to a client that asks for
    // Unicode, one byte per character to one that does not.
    const Answer unicode = Get(library_->Port(), Target("GetPage", book, 1, false), true);
    ASSERT_EQ(unicode.status, 200);
    EXPECT_EQ(unicode.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(unicode.body, page);
    const Answer codePage = Get(library_->Port(), Target("GetPage", book, 1, false), false);
    ASSERT_EQ(codePage.status, 200);
    EXPECT_EQ(codePage.contentType, "text/plain; charset=windows-1252");
    EXPECT_EQ(codePage.body, windows1252::FromUtf8Exact(page));

    // The page pane lays it out as one line, and a drag from before the
    // line's start to the far half of its last character highlights all of
    // it, whichever way the line runs.
    const int handled = replies_->Count();
    GoToPage(document_, 1, book);
    ASSERT_TRUE(replies_->WaitFor(handled + 2));
    ASSERT_TRUE(view_->PageLoaded());
    std::string shown;
    int width = 0;
    for (const TextRun& run : view_->Layout().Runs()) {
        shown += run.text;
        for (const int characterWidth : run.charWidths)
            width += characterWidth;
    }
    EXPECT_EQ(shown, script.text);
    ASSERT_EQ(view_->Layout().LineCount(), 1);
    const int margin = 20; // on every side; the line is 20 pixels high
    const int right = view_->viewport()->width() - margin;
    if (view_->Layout().Lines()[0].rightToLeft)
        Drag(*view_, {right + 10, 30}, {right - width + 1, 30});
    else
        Drag(*view_, {margin - 10, 30}, {margin + width - 1, 30});
    ASSERT_TRUE(view_->CanHighlightText());
    view_->OnHighlightText();
    ASSERT_EQ(view_->Highlights().size(), 1u);
    const HighlightRecord made = view_->Highlights()[0];
    const auto characters = static_cast<int>(utf8::CountCodePoints(script.text));
    EXPECT_EQ(made.startOffset, 0);
    EXPECT_EQ(made.endOffset, characters);
    ASSERT_NE(*SendMessage(view_->Handle(), WM_SAVE_CHANGES), 0);

    // Read back by a client of the code page: the same offsets.
    Answer stored = Get(library_->Port(), Target("GetHighlightedText", book, 1, true), false);
    ASSERT_EQ(stored.status, 200);
    std::string body = stored.body;
    const std::vector<StoredHighlight> records = ReadHighlightReply(body.data());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].startOffset, 0);
    EXPECT_EQ(records[0].endOffset, characters);
    EXPECT_EQ(records[0].text, ""); // the reader stores offsets only

    // The export reads the highlighted words between those offsets, in UTF-8.
    QProcess exporter;
    exporter.start(QStringLiteral(ULKLIBRARY_EXECUTABLE),
                   {QStringLiteral("export"), library_->Database(),
                    QString::fromLatin1(SampleLibrary::kUser), QStringLiteral("--book"),
                    QString::number(book)});
    ASSERT_TRUE(exporter.waitForFinished(60000));
    const std::string exported = exporter.readAllStandardOutput().toStdString();
    EXPECT_NE(exported.find(script.title), std::string::npos) << exported;
    EXPECT_NE(exported.find(script.text), std::string::npos) << exported;
    EXPECT_TRUE(utf8::IsValid(exported));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptChain, testing::Range<std::size_t>(0, 10),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(Scripts()[info.param].name);
                         });

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
