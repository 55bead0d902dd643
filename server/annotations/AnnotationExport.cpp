/*
 * Gathers one user's highlights, picture notes and unplaced annotations into an AnnotationSet, and
 * renders such a set as Markdown or as JSON in the Web Annotation vocabulary. CollectAnnotations
 * does all the reading: rows come through a database connection of its own, while page markup and
 * contents come from the store and give each annotation its quote, sections and chapter. The two
 * writers work from the finished set alone, so whatever they print must have been filled in
 * before.
 */
#include "AnnotationExport.h"

#include "ContentsSections.h"
#include "ExportText.h"
#include "HighlightAnchoring.h"
#include "server/books/IndexBuilder.h"
#include "server/books/VisibleText.h"
#include "server/store/Database.h"
#include "server/store/LibraryStore.h"

#include <algorithm>
#include <map>

namespace ulklibrary {

namespace {

using Highlight = AnnotationSet::Highlight;
using Note = AnnotationSet::Note;

// The highlights of one stored page form.
std::vector<Highlight> ParseRecords(std::string_view records, int book, int page) {
    // A record carries offsets and text only. The prefix, suffix, sections and chapter stay empty
    // here until CollectAnnotations fills them from the page and the contents.
    std::vector<Highlight> highlights;
    for (StoredHighlight& record : ParseHighlightRecords(records)) {
        Highlight highlight;
        highlight.book = book;
        highlight.page = page;
        highlight.start = record.start;
        highlight.end = record.end;
        highlight.text = std::move(record.text);
        highlights.push_back(std::move(highlight));
    }
    return highlights;
}

// The stem of the annotation ids in the JSON: book 7, page 12 gives
// "urn:ulklibrary:book:7:page:12", to which AnnotationsJson appends the highlight or picture.
// Changing the form changes the id of each annotation exported earlier.
std::string PageSource(int book, int page) {
    return "urn:ulklibrary:book:" + std::to_string(book) + ":page:" + std::to_string(page);
}

} // namespace

// Without a book, all of the user's books are collected. An unknown user or an unknown book throws
// StoreError, whereas a known user with no annotations gets a set with no books in it.
AnnotationSet CollectAnnotations(LibraryStore& store, const StoreLocation& location,
                                 const std::string& user, std::optional<int> book) {
    const std::optional<LibraryStore::UserRecord> record = store.FindUser(user);
    if (!record)
        throw StoreError("no user \"" + user + "\"");
    // Serves as filter and as result: the rows read below are kept only if their book is a key
    // here, and the key order puts the books in the output by id.
    std::map<int, AnnotationSet::Book> books;
    for (const BookSummary& summary : store.Books())
        if (!book || *book == summary.id)
            books[summary.id] = {summary.id, summary.title, summary.author, {}, {}, {}};
    // Only a book that was asked for can be missing; an empty library without such a request is no
    // error.
    if (book && books.empty())
        throw StoreError("no book " + std::to_string(*book));

    // Each book's contents, read once, for the entry holding each place.
    std::map<int, std::vector<ContentsEntry>> contentsOf;
    // Declared after contentsOf and so destroyed before it. A std::map does not move its elements
    // as it grows, so a ContentsSections may refer to its contents list for as long as it lives.
    std::map<int, ContentsSections> sectionsOf;
    // Builds a book's sections at its first annotation and reuses them for the rest. A book
    // without contents gets an empty list, which is remembered just the same. The returned
    // reference stays good while other books are added.
    const auto SectionsOf = [&](int id) -> const ContentsSections& {
        auto found = sectionsOf.find(id);
        if (found == sectionsOf.end()) {
            const std::vector<ContentsEntry>& contents =
                contentsOf.emplace(id, store.Contents(id).value_or(std::vector<ContentsEntry>()))
                    .first->second;
            found = sectionsOf.emplace(id, ContentsSections(contents)).first;
        }
        return found->second;
    };

    const std::unique_ptr<Database> connection =
        Database::Open(location, Database::OpenMode::MustExist);
    Database& database = *connection;
    {
        // "user" is quoted because it is a reserved word in PostgreSQL, as "end" is in the query
        // for unplaced annotations.
        auto query = database.Prepare(
            "SELECT book, page, records FROM highlights WHERE \"user\" = ? ORDER BY book, page");
        query->Bind(1, record->id);
        while (query->Step()) {
            const int bookId = static_cast<int>(query->Integer(0));
            // The query is not narrowed to the requested book, so rows of other books are passed
            // over here, before their page markup is loaded.
            const auto found = books.find(bookId);
            if (found == books.end())
                continue;
            const int page = static_cast<int>(query->Integer(1));
            std::vector<Highlight> highlights = ParseRecords(query->Bytes(2), bookId, page);
            // Mapped once per row and shared by all its highlights, since they lie on the same
            // page.
            const VisibleTextMap map = MapVisibleText(store.PageMarkup(bookId, page).value_or(""));
            for (Highlight& highlight : highlights) {
                HighlightQuote quote = QuoteOf(map, {page, highlight.start, highlight.end});
                // The text stored with the highlight wins; the page's own text is used only where
                // none was stored. Prefix and suffix are not stored, so they come from the page in
                // either case.
                if (highlight.text.empty())
                    highlight.text = std::move(quote.exact);
                highlight.prefix = std::move(quote.prefix);
                highlight.suffix = std::move(quote.suffix);
                // quote.index is a position in map.text, so the two must be passed together; an
                // index counted in another form of the page would land in the wrong section.
                highlight.sections = SectionsOf(bookId).At(page, quote.index, map.text);
            }
            // Rows arrive by book and page, so ordering each row's highlights by start is enough
            // to leave the book's whole list in reading order.
            std::sort(highlights.begin(), highlights.end(),
                      [](const Highlight& a, const Highlight& b) { return a.start < b.start; });
            for (Highlight& highlight : highlights)
                found->second.highlights.push_back(std::move(highlight));
        }
    }
    {
        // The LEFT JOIN keeps a note whose picture has no row in pictures. Its caption is then
        // NULL and becomes an empty string below; an inner join would drop the note from the
        // export.
        auto query = database.Prepare("SELECT notes.book, notes.page, notes.number, notes.text, "
                                      "pictures.caption FROM notes LEFT JOIN pictures ON "
                                      "pictures.book = notes.book AND pictures.page = notes.page "
                                      "AND pictures.number = notes.number WHERE notes.\"user\" = ? "
                                      "ORDER BY notes.book, notes.page, notes.number");
        query->Bind(1, record->id);
        while (query->Step()) {
            const auto found = books.find(static_cast<int>(query->Integer(0)));
            if (found == books.end())
                continue;
            Note note;
            note.book = found->first;
            note.page = static_cast<int>(query->Integer(1));
            note.picture = static_cast<int>(query->Integer(2));
            note.text = query->Bytes(3);
            note.caption = query->IsNull(4) ? std::string() : query->Bytes(4);
            // A note stands where its picture's caption does, else at the
            // page's start.
            const std::string text =
                VisibleText(store.PageMarkup(note.book, note.page).value_or(""));
            // npos stands both for a note without a caption and for a caption that the page text
            // does not contain. Either becomes offset 0 in the call to At, while a caption found
            // at 140 is looked up at 140.
            const std::size_t at =
                note.caption.empty() ? std::string::npos : text.find(note.caption);
            note.sections =
                SectionsOf(note.book).At(note.page, at == std::string::npos ? 0 : at, text);
            found->second.notes.push_back(std::move(note));
        }
    }

    {
        // In the order they were set aside: SQLite's rowid, PostgreSQL's id.
        auto query = database.Prepare(
            database.Dialect() == SqlDialect::Sqlite
                ? "SELECT book, kind, page, number, start, \"end\", text, caption "
                  "FROM unplaced_annotations WHERE \"user\" = ? ORDER BY book, rowid"
                : "SELECT book, kind, page, number, start, \"end\", text, caption "
                  "FROM unplaced_annotations WHERE \"user\" = ? ORDER BY book, id");
        query->Bind(1, record->id);
        while (query->Step()) {
            const auto found = books.find(static_cast<int>(query->Integer(0)));
            if (found == books.end())
                continue;
            AnnotationSet::Unplaced kept;
            // Any kind other than "note" is treated as a highlight. Picture and caption matter to
            // the writers only for a note, start and end only for a highlight, but all are copied
            // whichever it is.
            kept.note = query->Bytes(1) == "note";
            kept.page = static_cast<int>(query->Integer(2));
            kept.picture = static_cast<int>(query->Integer(3));
            kept.start = static_cast<int>(query->Integer(4));
            kept.end = static_cast<int>(query->Integer(5));
            kept.text = query->Bytes(6);
            kept.caption = query->Bytes(7);
            found->second.unplaced.push_back(std::move(kept));
        }
    }

    AnnotationSet annotations;
    annotations.user = user;
    for (auto& [id, entry] : books) {
        // Books with nothing to show are left out, so a user without annotations ends with an
        // empty list, which AnnotationsMarkdown prints as "None yet."
        if (entry.highlights.empty() && entry.notes.empty() && entry.unplaced.empty())
            continue;
        const std::vector<ContentsEntry> contents =
            store.Contents(id).value_or(std::vector<ContentsEntry>());
        // The chapter is kept beside the sections because the writers differ: AnnotationsJson
        // prints the chapter, while AnnotationsMarkdown builds its headings from the sections and
        // falls back on the chapter when there are none.
        for (Highlight& highlight : entry.highlights)
            highlight.chapter = ChapterLabel(contents, highlight.page);
        for (Note& note : entry.notes)
            note.chapter = ChapterLabel(contents, note.page);
        annotations.books.push_back(std::move(entry));
    }
    return annotations;
}

// Stored text passes through MarkdownInline where it shares a line with markup, and through
// MarkdownQuote where it stands as a block. New text added to the output needs the one that fits
// its place.
std::string AnnotationsMarkdown(const AnnotationSet& annotations) {
    std::string out = "# Highlights and notes of " + MarkdownInline(annotations.user) + "\n";
    if (annotations.books.empty())
        out += "\nNone yet.\n";
    for (const AnnotationSet::Book& book : annotations.books) {
        out += "\n## " + MarkdownInline(book.title);
        if (!book.author.empty())
            out += ", by " + MarkdownInline(book.author);
        out += " (book " + std::to_string(book.id) + ")\n";
        // Highlights and notes together, in page order, under their chapter.
        struct Item {
            int page;
            // Place within the page: a highlight's start, or 1 << 30 for a note, which puts notes
            // after the page's highlights.
            int order;
            // Exactly one of the two pointers is set, and the output below tells the kinds apart
            // by it. Both point into the book's own lists, which stay unchanged while items is in
            // use.
            const Highlight* highlight;
            const Note* note;
        };
        std::vector<Item> items;
        for (const Highlight& highlight : book.highlights)
            items.push_back({highlight.page, highlight.start, &highlight, nullptr});
        for (const Note& note : book.notes)
            items.push_back({note.page, 1 << 30, nullptr, &note});
        // Notes on one page compare equal, so the sort must be stable to keep them by picture
        // number. Highlights at 10 and 250 with notes on pictures 1 and 2 come out in just that
        // order.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.page != b.page ? a.page < b.page : a.order < b.order;
        });
        // A heading for each entry that holds something, under its parent's
        // (### for the top level, one # more a level down, ###### at most).
        std::optional<std::vector<std::string>> shown;
        for (const Item& item : items) {
            // A set made without the contents tree has its chapter alone.
            const std::string& chapter =
                item.highlight ? item.highlight->chapter : item.note->chapter;
            std::vector<std::string> sections =
                item.highlight ? item.highlight->sections : item.note->sections;
            if (sections.empty() && !chapter.empty())
                sections.push_back(chapter);
            // An unset shown means that no heading has been printed, which differs from an empty
            // list of sections. Without that difference, a first item that lies in no section
            // would get no "Before the first chapter" heading.
            if (!shown || *shown != sections) {
                // Counts the leading levels shared with the last heading, so that only the rest is
                // printed. After {Part I, Chapter 1}, an item in {Part I, Chapter 2} has same = 1
                // and adds just "#### Chapter 2".
                std::size_t same = 0;
                while (shown && same < shown->size() && same < sections.size() &&
                       (*shown)[same] == sections[same])
                    ++same;
                if (sections.empty())
                    out += "\n### Before the first chapter\n";
                for (std::size_t level = same; level < sections.size(); ++level)
                    out.append("\n")
                        .append(std::min<std::size_t>(3 + level, 6), '#')
                        .append(" ")
                        .append(MarkdownInline(sections[level]))
                        .append("\n");
                shown = sections;
            }
            if (item.highlight) {
                out += "\nPage " + std::to_string(item.page) + ", highlight:\n" +
                       MarkdownQuote(item.highlight->text);
            } else {
                out += "\nPage " + std::to_string(item.page) + ", note on picture " +
                       std::to_string(item.note->picture);
                if (!item.note->caption.empty())
                    out += " (" + MarkdownInline(item.note->caption) + ")";
                out += ":\n" + MarkdownQuote(item.note->text);
            }
        }
        if (!book.unplaced.empty())
            out += "\n### Not placed in the new edition\n";
        // These page numbers belong to the old edition, so the entries cannot be merged into the
        // page order above. They follow at the book's end, in the order they were collected.
        for (const AnnotationSet::Unplaced& kept : book.unplaced) {
            out += "\nOld page " + std::to_string(kept.page);
            if (kept.note) {
                out += ", note on picture " + std::to_string(kept.picture);
                if (!kept.caption.empty())
                    out += " (" + MarkdownInline(kept.caption) + ")";
            } else {
                out += ", highlight";
            }
            out += ":\n" + MarkdownQuote(kept.text);
        }
    }
    return out;
}

// Each annotation is first built as a finished JSON object in items, because the collection states
// its total ahead of them. The placed annotations of all books come first, then the unplaced ones
// of all books.
std::string AnnotationsJson(const AnnotationSet& annotations) {
    std::vector<std::string> items;
    for (const AnnotationSet::Book& book : annotations.books) {
        // Begins with a comma, so it has to follow another member of the object.
        const std::string common = ",\"ulk:book\":" + std::to_string(book.id) +
                                   ",\"ulk:bookTitle\":" + JsonString(book.title);
        // A page may hold two highlights of one place (stored twice, or two
        // of an old edition placed together): the repeat is told apart by
        // its order, as a repeat of an unplaced one is.
        std::map<std::string, int> seen;
        for (const Highlight& highlight : book.highlights) {
            const std::string source = PageSource(book.id, highlight.page);
            std::string id = source + ":highlight:" + std::to_string(highlight.start) + "-" +
                             std::to_string(highlight.end);
            // The count is kept under the plain id, before a suffix is added. Two highlights at
            // 10-25 on a page end in "highlight:10-25" and "highlight:10-25:2". One map per book
            // is enough, as the id contains the book's number.
            if (const int repeat = ++seen[id]; repeat > 1)
                id += ":" + std::to_string(repeat);
            // The place is given in two ways: by offsets, and by the quoted text with its
            // surroundings, by which a reader can still find it when the offsets no longer fit.
            items.push_back(
                "{\"id\":" + JsonString(id) +
                ",\"type\":\"Annotation\",\"motivation\":\"highlighting\"" + common +
                ",\"ulk:page\":" + std::to_string(highlight.page) + ",\"ulk:chapter\":" +
                JsonString(highlight.chapter) + ",\"target\":{\"source\":" + JsonString(source) +
                ",\"selector\":[{\"type\":\"TextPositionSelector\",\"start\":" +
                std::to_string(highlight.start) + ",\"end\":" + std::to_string(highlight.end) +
                "},{\"type\":\"TextQuoteSelector\",\"exact\":" + JsonString(highlight.text) +
                ",\"prefix\":" + JsonString(highlight.prefix) +
                ",\"suffix\":" + JsonString(highlight.suffix) + "}]}}");
        }
        for (const Note& note : book.notes) {
            // Names the picture as the target; with ":note" appended it names the annotation, so
            // the two ids differ.
            const std::string picture =
                PageSource(book.id, note.page) + ":picture:" + std::to_string(note.picture);
            items.push_back(
                "{\"id\":" + JsonString(picture + ":note") +
                ",\"type\":\"Annotation\",\"motivation\":\"commenting\"" + common +
                ",\"ulk:page\":" + std::to_string(note.page) +
                ",\"ulk:chapter\":" + JsonString(note.chapter) +
                ",\"body\":{\"type\":\"TextualBody\",\"value\":" + JsonString(note.text) +
                ",\"format\":\"text/plain\"},\"target\":{\"id\":" + JsonString(picture) +
                ",\"type\":\"Image\",\"label\":" + JsonString(note.caption) + "}}");
        }
    }
    for (const AnnotationSet::Book& book : annotations.books) {
        // Ids from what the highlight or note was in the old edition: the
        // old page and offsets or picture, which stay what they were however
        // the library changes (row numbers do not survive a migrate). Two
        // set aside with the same place (by two new editions, one after the
        // other) are told apart by their order.
        std::map<std::string, int> seen;
        for (const AnnotationSet::Unplaced& kept : book.unplaced) {
            // The old place, which the new edition no longer has.
            const std::string source = PageSource(book.id, kept.page) + ":old";
            // The ":old" in source keeps this id apart from that of a placed annotation with the
            // same page number and offsets.
            std::string id = kept.note
                                 ? source + ":picture:" + std::to_string(kept.picture) + ":note"
                                 : source + ":highlight:" + std::to_string(kept.start) + "-" +
                                       std::to_string(kept.end);
            if (const int repeat = ++seen[id]; repeat > 1)
                id += ":" + std::to_string(repeat);
            std::string item = "{\"id\":" + JsonString(id) +
                               ",\"type\":\"Annotation\",\"ulk:unplaced\":true,\"ulk:book\":" +
                               std::to_string(book.id) +
                               ",\"ulk:bookTitle\":" + JsonString(book.title) +
                               ",\"ulk:page\":" + std::to_string(kept.page);
            // An unplaced highlight gets a quote selector but no position selector: its offsets
            // count in the old page's text, and they show only in the id.
            if (kept.note)
                item += ",\"motivation\":\"commenting\",\"body\":{\"type\":\"TextualBody\","
                        "\"value\":" +
                        JsonString(kept.text) + ",\"format\":\"text/plain\"},\"target\":{\"id\":" +
                        JsonString(source + ":picture:" + std::to_string(kept.picture)) +
                        ",\"type\":\"Image\",\"label\":" + JsonString(kept.caption) + "}}";
            else
                item += ",\"motivation\":\"highlighting\",\"target\":{\"source\":" +
                        JsonString(source) +
                        ",\"selector\":{\"type\":\"TextQuoteSelector\",\"exact\":" +
                        JsonString(kept.text) + "}}}";
            items.push_back(std::move(item));
        }
    }
    // The first page holds all the items, so it starts at index 0, names no next page, and total
    // is simply their number.
    std::string out = "{\"@context\":[\"http://www.w3.org/ns/anno.jsonld\","
                      "{\"ulk\":\"urn:ulklibrary:terms:\"}],"
                      "\"type\":\"AnnotationCollection\",\"label\":" +
                      JsonString("Highlights and notes of " + annotations.user) +
                      ",\"total\":" + std::to_string(items.size()) +
                      ",\"first\":{\"type\":\"AnnotationPage\",\"startIndex\":0,\"items\":[";
    // The separator goes before each item, which puts every annotation on a line of its own and
    // leaves no comma after the last. With no items the array is still valid, holding just a line
    // break.
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ",\n" : "\n") + items[i];
    out += "\n]}}\n";
    return out;
}

} // namespace ulklibrary
