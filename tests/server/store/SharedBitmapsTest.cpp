// Each distinct bitmap is stored once, however many pictures show it: a book
// that repeats one image on every page costs its bytes once in the library
// and once in the import's memory; removing or replacing a book takes only
// the bitmaps no other picture shows. (The schema step that brings a library
// of the schema before over: BitmapsStepTest.)
#include "server/books/BookFolderReader.h"
#include "server/books/BookImport.h"
#include "server/store/Database.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/EpubFixture.h"
#include "tests/server/support/StoreParameter.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace ulklibrary {
namespace {

class SharedBitmaps : public test::EmptyLibraryTest {
protected:
    void SetUp() override {
        EmptyLibraryTest::SetUp();
        if (IsSkipped())
            return;
        store_.emplace(*location_);
    }

    std::unique_ptr<Database> Connect() const {
        return Database::Open(*location_, Database::OpenMode::MustExist);
    }

    std::int64_t Count(const std::string& sql) const {
        const auto database = Connect();
        auto query = database->Prepare(sql);
        EXPECT_TRUE(query->Step());
        return query->IsNull(0) ? 0 : query->Integer(0);
    }
    std::int64_t Bitmaps() const { return Count("SELECT count(*) FROM bitmaps"); }
    std::int64_t BitmapBytes() const { return Count("SELECT sum(length(data)) FROM bitmaps"); }
    // Bitmaps that no picture shows.
    std::int64_t Unused() const {
        return Count("SELECT count(*) FROM bitmaps WHERE digest NOT IN "
                     "(SELECT small_digest FROM pictures UNION SELECT large_digest FROM pictures)");
    }

    std::optional<LibraryStore> store_;
};

// A book of one page whose pictures show the given bitmaps (each as both
// its small and its large one).
BookData BookShowing(const std::string& title, const std::vector<std::string>& bitmaps) {
    BookData book;
    book.title = title;
    book.pages = {"<P>Title", "<P>Pictures"};
    for (const std::string& bitmap : bitmaps) {
        PictureRecord picture;
        picture.page = 1;
        picture.number = static_cast<int>(book.pictures.size()) + 1;
        picture.caption = "Picture " + std::to_string(picture.number);
        picture.smallBitmap = bitmap;
        picture.largeBitmap = bitmap;
        book.pictures.push_back(std::move(picture));
    }
    return book;
}

TEST_P(SharedBitmaps, AnImageShownOnManyPagesIsStoredAndHeldOnce) {
    // 300 x 240 pixels: a small bitmap and a large one, of different sizes.
    constexpr int kShown = 340;
    test::EpubFixture epub;
    std::string pictures;
    for (int i = 0; i < kShown; ++i)
        pictures += "<p>Picture</p><img src=\"../images/red.png\"/>";
    epub.files["OEBPS/text/ch2.xhtml"] = test::EpubFixture::Xhtml("<h1>Repeated</h1>" + pictures);
    epub.files["OEBPS/images/red.png"] = test::EpubFixture::RedPng(300, 240);
    ImportReport report;
    const BookData book = ReadBook(epub.Write(folder_.Path() / "repeated.epub"), nullptr, report);
    ASSERT_EQ(book.pictures.size(), 1u + kShown);
    const PictureRecord& first = book.pictures.front();
    ASSERT_EQ(first.largeWidth, 300);
    for (const PictureRecord& picture : book.pictures) {
        EXPECT_TRUE(picture.smallBitmap.SharesBytesWith(first.smallBitmap));
        EXPECT_TRUE(picture.largeBitmap.SharesBytesWith(first.largeBitmap));
    }

    const int id = store_->AddBook(book);
    EXPECT_EQ(Bitmaps(), 2);
    EXPECT_EQ(BitmapBytes(),
              static_cast<std::int64_t>(first.smallBitmap.size() + first.largeBitmap.size()));
    EXPECT_EQ(Count("SELECT count(*) FROM pictures"), 1 + kShown);
    // Each picture still answers with its bitmap and its header.
    const PictureRecord& last = book.pictures.back();
    EXPECT_EQ(store_->PictureBitmap(id, last.page, last.number, true), first.largeBitmap.Bytes());
    EXPECT_EQ(store_->PictureBitmap(id, last.page, last.number, false), first.smallBitmap.Bytes());
    const auto headers = store_->PictureHeaders(id, last.page);
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(headers.back().largeSize, first.largeBitmap.size());

    // The same image in another book costs nothing more.
    store_->AddBook(book);
    EXPECT_EQ(Bitmaps(), 2);
}

TEST_P(SharedBitmaps, AnImageNamedOnTwoLinesOfABookFolderIsHeldAndStoredOnce) {
    std::vector<std::string> notes;
    const BookData book = ReadBookFolder(test::FixturePath("small-book"), notes);
    // pictures.txt names images/red.png for the first and the fourth.
    ASSERT_EQ(book.pictures.size(), 4u);
    EXPECT_TRUE(book.pictures[3].smallBitmap.SharesBytesWith(book.pictures[0].smallBitmap));
    EXPECT_TRUE(book.pictures[3].largeBitmap.SharesBytesWith(book.pictures[0].largeBitmap));
    std::set<std::string> distinct;
    for (const PictureRecord& picture : book.pictures) {
        distinct.insert(picture.smallBitmap.Bytes());
        distinct.insert(picture.largeBitmap.Bytes());
    }
    store_->AddBook(book);
    EXPECT_EQ(Bitmaps(), static_cast<std::int64_t>(distinct.size()));
}

TEST_P(SharedBitmaps, RemovingOrReplacingABookTakesOnlyTheBitmapsNoOtherPictureShows) {
    const int first = store_->AddBook(BookShowing("First", {"shared", "first only", "shared"}));
    const int second = store_->AddBook(BookShowing("Second", {"shared", "second only"}));
    EXPECT_EQ(Bitmaps(), 3);

    ASSERT_TRUE(store_->ReplaceBook(second, BookShowing("Second, again", {"new", "shared"}),
                                    [](Database&) { return EditionMoves{}; }));
    EXPECT_EQ(Bitmaps(), 3); // "second only" went, "new" came
    EXPECT_EQ(Unused(), 0);
    EXPECT_EQ(store_->PictureBitmap(second, 1, 1, true), "new");

    ASSERT_TRUE(store_->RemoveBook(first));
    EXPECT_EQ(Bitmaps(), 2); // "shared" stays for the second book
    EXPECT_EQ(Unused(), 0);
    EXPECT_EQ(store_->PictureBitmap(second, 1, 2, false), "shared");

    ASSERT_TRUE(store_->RemoveBook(second));
    EXPECT_EQ(Bitmaps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, SharedBitmaps, test::BothStores(), test::StoreParamName);

} // namespace
} // namespace ulklibrary
