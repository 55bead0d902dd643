// Exporting a user's highlights and notes, as Markdown and as Web Annotation
// JSON.
#include "server/annotations/AnnotationExport.h"

#include "server/store/Database.h"
#include "tests/server/support/TestLibrary.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace ulklibrary {
namespace {

class AnnotationExport : public testing::Test {
protected:
    AnnotationExport() {
        LibraryStore& store = library_.Store();
        const std::int64_t alice = store.FindUser("alice")->id;
        const std::int64_t bob = store.FindUser("bob")->id;
        const int book = library_.SmallBook();
        // The second record came without its text: the page gives it.
        store.SetHighlights(alice, book, 1, "4,9,quick@@0,7,@@");
        store.SetHighlights(alice, book, 3, "4,7,dog@@");
        store.StoreNote(alice, book, 1, 1, "A \"red\" note\nover two lines");
        store.SetHighlights(bob, book, 1, "10,15,brown@@");
        store.StoreNote(bob, book, 1, 2, "bob's own");
    }

    AnnotationSet Collect(const std::string& user, std::optional<int> book = std::nullopt) {
        return CollectAnnotations(library_.Store(), library_.DatabasePath(), user, book);
    }

    test::TestLibrary library_;
};

TEST_F(AnnotationExport, GathersOneUsersHighlightsAndNotesWithTheirPlaces) {
    const AnnotationSet annotations = Collect("alice");
    ASSERT_EQ(annotations.books.size(), 1u);
    const AnnotationSet::Book& book = annotations.books[0];
    EXPECT_EQ(book.title, "The Small Book");
    ASSERT_EQ(book.highlights.size(), 3u);
    EXPECT_EQ(book.highlights[0].text, "Chapter"); // in offset order, from the page
    EXPECT_EQ(book.highlights[1].text, "quick");
    EXPECT_EQ(book.highlights[1].chapter, "Chapter One");
    EXPECT_EQ(book.highlights[2].page, 3);
    EXPECT_EQ(book.highlights[2].chapter, "Chapter Two");
    ASSERT_EQ(book.notes.size(), 1u); // not bob's
    EXPECT_EQ(book.notes[0].caption, "Red box");
    EXPECT_EQ(book.notes[0].picture, 1);

    EXPECT_THROW(Collect("nobody"), StoreError);
    EXPECT_THROW(Collect("alice", library_.SmallBook() + 1000), StoreError);
}

TEST_F(AnnotationExport, WritesMarkdownForPeople) {
    const std::string markdown = AnnotationsMarkdown(Collect("alice"));
    EXPECT_EQ(markdown,
              "# Highlights and notes of alice\n"
              "\n## The Small Book, by Test Author (book 1)\n"
              "\n### Chapter One\n"
              "\nPage 1, highlight:\n> Chapter\n"
              "\nPage 1, highlight:\n> quick\n"
              "\nPage 1, note on picture 1 (Red box):\n> A \"red\" note\n> over two lines\n"
              "\n### Chapter Two\n"
              "\nPage 3, highlight:\n> dog\n");
    EXPECT_NE(AnnotationsMarkdown(Collect("bob")).find("> brown"), std::string::npos);
}

TEST_F(AnnotationExport, WritesWebAnnotationJsonForTools) {
    const std::string json = AnnotationsJson(Collect("alice"));
    EXPECT_EQ(json.rfind("{\"@context\":[\"http://www.w3.org/ns/anno.jsonld\"", 0), 0u);
    EXPECT_NE(json.find("\"type\":\"AnnotationCollection\""), std::string::npos);
    EXPECT_NE(json.find("\"total\":4"), std::string::npos);
    EXPECT_NE(json.find("\"motivation\":\"highlighting\""), std::string::npos);
    EXPECT_NE(json.find("{\"type\":\"TextPositionSelector\",\"start\":4,\"end\":9},"
                        "{\"type\":\"TextQuoteSelector\",\"exact\":\"quick\"}"),
              std::string::npos);
    EXPECT_NE(json.find("\"body\":{\"type\":\"TextualBody\",\"value\":\"A \\\"red\\\" note\\nover "
                        "two lines\",\"format\":\"text/plain\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"type\":\"Image\",\"label\":\"Red box\""), std::string::npos);
    EXPECT_EQ(json.find("brown"), std::string::npos); // bob's
    // Brackets and braces balance outside strings: the document is whole.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (inString) {
            if (json[i] == '\\')
                ++i;
            else if (json[i] == '"')
                inString = false;
        } else if (json[i] == '"') {
            inString = true;
        } else if (json[i] == '{' || json[i] == '[') {
            ++depth;
        } else if (json[i] == '}' || json[i] == ']') {
            EXPECT_GT(depth--, 0);
        }
    }
    EXPECT_EQ(depth, 0);
    EXPECT_FALSE(inString);
}

TEST_F(AnnotationExport, TheCommandWritesToStdoutOrAFile) {
    const std::string db = library_.DatabasePath().string();
    const std::filesystem::path output = library_.DatabasePath().parent_path() / "out.json";
    const std::string base = std::string(ULKLIBRARY_EXECUTABLE) + " export " + db + " alice";
    EXPECT_EQ(std::system((base + " --format json --output " + output.string()).c_str()), 0);
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("\"exact\":\"quick\""), std::string::npos);
    const int wrongFormat = std::system((base + " --format pdf 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(wrongFormat), 2);
    const int noUser = std::system(
        (std::string(ULKLIBRARY_EXECUTABLE) + " export " + db + " nobody >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(noUser), 1);
}

} // namespace
} // namespace ulklibrary
