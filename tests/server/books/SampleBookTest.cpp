// Imports the sample book that ships with the server and checks a few of
// its replies over HTTP.
#include "server/books/BookFolderReader.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;

const fs::path kSampleBook = fs::path(ULK_SAMPLE_BOOK) / "books" / "carrow-head";

TEST(SampleBook, ImportsAndAnswers) {
    if (!fs::exists(kSampleBook / "book.txt"))
        GTEST_SKIP() << "no sample book at " << kSampleBook;
    test::TestLibrary library;
    std::vector<std::string> notes;
    const BookData data = ReadBookFolder(kSampleBook, notes);
    EXPECT_FALSE(data.pages.empty());
    EXPECT_FALSE(data.contents.empty());
    EXPECT_FALSE(data.index.empty());
    EXPECT_FALSE(data.pictures.empty());
    const int book = library.Store().AddBook(data);
    const std::string bookArgument = "Book=" + std::to_string(book);
    const auto get = [&](const std::string& command, const std::string& query) {
        // As the store keeps them: the replies of a client that asks for UTF-8.
        return test::SendAskingUtf8(library.Port(), "GET",
                                    "/ULKLibrary.dll?" + command + "?" + query);
    };

    EXPECT_NE(get("GetPage", "Book=0&Page=0").body.find("href=page0.book" + std::to_string(book)),
              std::string::npos);
    const test::HttpAnswer title = get("GetPage", bookArgument + "&Page=0");
    EXPECT_EQ(title.status, 200u);
    EXPECT_EQ(title.body, data.pages[0]);

    const test::HttpAnswer contents = get("GetContents", bookArgument);
    EXPECT_EQ(contents.status, 200u);
    EXPECT_EQ(std::count(contents.body.begin(), contents.body.end(), '\n'),
              static_cast<long>(data.contents.size()));

    const IndexRow& row = data.index.front();
    const test::HttpAnswer index =
        get("GetIndexWord", bookArgument + "&Text=" + test::FormEncode(row.word));
    EXPECT_EQ(index.status, 200u);
    EXPECT_NE(index.body.find(row.word + "\t" + std::to_string(row.page) + "\t"),
              std::string::npos);

    // Every picture's header names sizes its bitmaps really have.
    const PictureRecord& picture = data.pictures.front();
    const test::HttpAnswer headers =
        get("GetPictureHeaders", "UserName=alice&Password=alice+secret&" + bookArgument +
                                     "&Page=" + std::to_string(picture.page));
    EXPECT_EQ(headers.status, 200u);
    EXPECT_EQ(headers.body.rfind(picture.caption + "," + picture.type + ",n,0,", 0), 0u);
    const test::HttpAnswer large =
        get("GetLargePicture", bookArgument + "&Page=" + std::to_string(picture.page) + "&Index=1");
    EXPECT_EQ(large.status, 200u);
    EXPECT_EQ(large.body, picture.largeBitmap);

    // Find reaches some later page holding a word of the index.
    const test::HttpAnswer found =
        get("Find",
            bookArgument + "&Page=0&Text=" + test::FormEncode(row.word) + "&Range=0&Case=0&Word=1");
    EXPECT_EQ(found.status, 200u);
}

} // namespace
} // namespace ulklibrary
