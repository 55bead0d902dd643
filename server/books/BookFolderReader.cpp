/*
 * Reads one book from a folder of text files and images into a BookData, checking each part as it
 * goes. The readers run in a fixed order because later ones lean on earlier ones: book.txt settles
 * the charset, the pages give the count that page numbers are checked against, and the contents
 * give index rows their chapters. They share the BookData being filled, and all but the picture
 * reader add to the caller's notes. What can be passed over becomes a note, while anything
 * malformed throws ImportError with the file and, where known, the line. Files are opened relative
 * to the folder's descriptor through OpenInside and ReadInside.
 */
#include "BookFolderReader.h"

#include "BitmapFile.h"
#include "BitmapPool.h"
#include "IndexBuilder.h"
#include "InsideFolder.h"
#include "server/common/DecimalInteger.h"
#include "server/common/Limits.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <set>
#include <sstream>

namespace ulklibrary {

namespace fs = std::filesystem;

namespace {

// The products are worked out as int before they widen: 64 * 1024 * 1024 is 67108864 and fits, but
// a limit of 2 GiB or more would need a wider first factor.
constexpr std::uintmax_t kMaxTextFileBytes = 64 * 1024 * 1024;
constexpr std::uintmax_t kMaxPageBytes = 1024 * 1024;
constexpr std::uintmax_t kMaxImageFileBytes = 64 * 1024 * 1024;

// Being noreturn, it lets callers test an optional, call this, and then dereference the optional
// without an else.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ImportError(where + ": " + what);
}

// The lines of a text file without their CR LF or LF; a last line without a
// line end counts too.
std::vector<std::string> Lines(const std::string& text) {
    // Empty lines are kept, so index i is always line i + 1 in the messages. "a\r\n\r\nb" gives
    // "a", "" and "b", and a line end at the very end adds no further line.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Takes off one CR only; a second one stays in the line, where HasControl refuses it if it
        // falls in a checked field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Splits at tabs into at most maxFields parts, the last taking the rest with its tabs. With 3,
// "a\tb\tc\td" gives "a", "b" and "c\td"; callers then refuse the stray tab through HasControl or
// the list of types. There is at least one field, even for an empty line.
std::vector<std::string> Fields(const std::string& line, std::size_t maxFields) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The + 1 keeps room for the last field, which is pushed after the loop.
    while (fields.size() + 1 < maxFields) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos)
            break;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// A tab counts as a control character here. The cast matters where char is signed: a byte such as
// 0xE9 would be negative and pass for a control character.
bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// How the folder's text files are written: Windows-1252 unless book.txt
// says "Charset: utf-8". The library keeps UTF-8 either way; a Windows-1252
// byte is its one character, so what older folders hold keeps its offsets.
class FolderCharset {
public:
    bool Utf8() const { return utf8_; }
    void SetUtf8(bool utf8) { utf8_ = utf8; }

    // A line as it stands in the folder, refused with where (its file and
    // line) when it is not the UTF-8 it should be.
    void CheckLine(std::string_view bytes, const std::string& where) const {
        // Callers run this before they split the line. Colons and tabs are ASCII and never occur
        // inside a UTF-8 sequence, so the parts of a valid line are valid too.
        if (utf8_ && !utf8::IsValid(bytes))
            Fail(where, kNotUtf8);
    }

    // A whole file, refused with the line of its first malformed byte.
    void CheckFile(std::string_view bytes, const std::string& where) const {
        if (!utf8_ || utf8::IsValid(bytes))
            return;
        // A malformed byte reads as U+FFFD of one byte; a real U+FFFD takes three.
        std::size_t at = 0;
        // The loop has no test for the end of bytes: IsValid has just failed, so a malformed byte
        // must turn up before it.
        for (utf8::Decoded next = utf8::DecodeAt(bytes, at);
             next.codePoint != utf8::kReplacement || next.length != 1;
             next = utf8::DecodeAt(bytes, at))
            at += next.length;
        const auto lineEnds =
            std::count(bytes.begin(), bytes.begin() + static_cast<long>(at), '\n');
        Fail(where + ":" + std::to_string(lineEnds + 1), kNotUtf8);
    }

    // A checked field as the library keeps it.
    std::string Text(std::string_view bytes) const {
        return utf8_ ? std::string(bytes) : windows1252::ToUtf8Exact(bytes);
    }

private:
    static constexpr const char* kNotUtf8 = "not UTF-8 text (book.txt says Charset: utf-8)";
    // Changed by ReadDescription alone; the later readers get the object as const, so one book is
    // read in one charset throughout.
    bool utf8_ = false;
};

// Only text is folded, so ascii must be passed already in lower case. The sizes are compared
// first, which keeps std::equal from running past the end of ascii.
bool EqualsIgnoringCase(std::string_view text, std::string_view ascii) {
    return text.size() == ascii.size() &&
           std::equal(text.begin(), text.end(), ascii.begin(),
                      [](char a, char b) { return windows1252::FoldCase(a) == b; });
}

// Pages count from 0: in a book of 12, "11" passes and "12" is refused. pageCount is at least 1,
// since ReadPages refuses a book without pages.
int PageNumber(const std::string& text, int pageCount, const std::string& where) {
    const std::optional<int> page = ParseInteger(text);
    if (!page || *page < 0 || *page >= pageCount)
        Fail(where, "\"" + text + "\" is not a page of this book (0 to " +
                        std::to_string(pageCount - 1) + ")");
    return *page;
}

void ReadDescription(int folder, BookData& book, FolderCharset& charset,
                     std::vector<std::string>& notes) {
    const std::optional<std::string> text =
        ReadInside(folder, "book.txt", kMaxTextFileBytes, "book.txt");
    if (!text)
        Fail("book.txt", "missing");
    const std::vector<std::string> lines = Lines(*text);
    // The charset first, wherever its line stands: it says how to read the
    // others.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Matches only at the very start of the line and in this exact case.
        if (lines[i].rfind("Charset:", 0) != 0)
            continue;
        // 8 is the length of "Charset:".
        std::string value = lines[i].substr(8);
        // For a blank value, find_first_not_of gives npos and this erases everything; in the next
        // line npos + 1 wraps to 0, which is harmless on the empty string.
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        // The message for an unknown name shows the value by way of Windows-1252, because no
        // charset has been settled that could say how to read it.
        if (EqualsIgnoringCase(value, "utf-8"))
            charset.SetUtf8(true);
        else if (!EqualsIgnoringCase(value, "windows-1252"))
            Fail("book.txt:" + std::to_string(i + 1), "unknown Charset \"" +
                                                          windows1252::ToUtf8Exact(value) +
                                                          "\" (utf-8 or windows-1252)");
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "book.txt:" + std::to_string(i + 1);
        if (lines[i].empty())
            continue;
        charset.CheckLine(lines[i], where);
        // Only the first colon divides, so "Title: Part 1: Rain" keeps "Part 1: Rain" as its
        // value. The key is not trimmed: "Title :" is an unknown key and ends up in the notes.
        const std::size_t colon = lines[i].find(':');
        if (colon == std::string::npos)
            Fail(where, "expected \"Key: value\"");
        const std::string key = lines[i].substr(0, colon);
        std::string value = lines[i].substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        if (HasControl(value))
            Fail(where, "control characters in the value");
        // When a key is repeated, the last line wins.
        if (key == "Title")
            book.title = charset.Text(value);
        else if (key == "Author")
            book.author = charset.Text(value);
        else if (key != "Charset")
            notes.push_back(where + ": unknown key \"" + key + "\" ignored");
    }
    // Catches a blank Title as well as an absent one; the author may stay empty.
    if (book.title.empty())
        Fail("book.txt", "no Title");
}

void ReadPages(int folder, BookData& book, const FolderCharset& charset,
               std::vector<std::string>& notes) {
    const std::optional<FileDescriptor> pages =
        OpenInside(folder, "pages", FileKind::Folder, "pages");
    if (!pages)
        Fail("pages", "missing folder");
    // Sorted by number, not by name, since as text "10" would come before "2".
    std::map<int, std::string> found;
    for (const std::string& name : NamesIn(*pages, "pages")) {
        const fs::path path(name);
        if (path.extension() != ".ulkp") {
            notes.push_back("pages/" + name + ": not a page file, ignored");
            continue;
        }
        const std::string stem = path.stem().string();
        const std::optional<int> number = ParseInteger(stem);
        // Turning the number back into text must give the same stem, which refuses "007". Each
        // number therefore has one possible file name, and the emplace below never meets a
        // duplicate.
        if (!number || *number < 0 || std::to_string(*number) != stem)
            Fail("pages/" + name, "a page file is named by its number, like 0.ulkp");
        if (*number >= limits::kMaxPages)
            Fail("pages/" + name,
                 "a book has at most " + std::to_string(limits::kMaxPages) + " pages");
        found.emplace(*number, name);
    }
    if (found.empty())
        Fail("pages", "no page files");
    int expected = 0;
    for (const auto& [number, name] : found) {
        // The map is in ascending order, so the first mismatch is the first gap: with 0, 1 and 3
        // present, 3 meets an expected 2 and page 2 is reported. This makes a page's number its
        // index in book.pages.
        if (number != expected)
            Fail("pages", "page " + std::to_string(expected) + ".ulkp is missing");
        ++expected;
        const std::string where = "pages/" + name;
        // The names were listed earlier, so a file can have vanished by now.
        std::optional<std::string> markup = ReadInside(pages->Get(), name, kMaxPageBytes, where);
        if (!markup)
            Fail(where, "gone while the book was read");
        // NUL is valid UTF-8, so CheckFile would let it through.
        if (markup->find('\0') != std::string::npos)
            Fail(where, "holds a NUL byte");
        charset.CheckFile(*markup, where);
        book.pages.push_back(charset.Text(*markup));
    }
}

void ReadContents(int folder, BookData& book, const FolderCharset& charset,
                  std::vector<std::string>& notes) {
    const std::optional<std::string> text =
        ReadInside(folder, "contents.txt", kMaxTextFileBytes, "contents.txt");
    if (!text) {
        notes.push_back("contents.txt: none; the book answers that it has no contents");
        return;
    }
    // Set as soon as the file exists, even if it holds no entries.
    book.hasContents = true;
    const int pageCount = static_cast<int>(book.pages.size());
    std::set<int> ids;
    const std::vector<std::string> lines = Lines(*text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "contents.txt:" + std::to_string(i + 1);
        if (lines[i].empty())
            continue;
        charset.CheckLine(lines[i], where);
        const std::vector<std::string> fields = Fields(lines[i], 4);
        if (fields.size() != 4)
            Fail(where, "expected id TAB parentId TAB page TAB title");
        ContentsEntry entry;
        const std::optional<int> id = ParseInteger(fields[0]);
        const std::optional<int> parent = ParseInteger(fields[1]);
        if (!id || *id <= 0)
            Fail(where, "the id must be a number above 0");
        // The id goes into the set before the parent is looked up, which is why the parent test
        // has to rule out the entry's own id separately.
        if (!ids.insert(*id).second)
            Fail(where, "id " + fields[0] + " is used twice");
        // Parents must come first in the file, so entries cannot form a loop: with ids 1 and 2
        // read so far, a parentId of 3 is refused even if 3 follows later.
        if (!parent || (*parent != 0 && (!ids.count(*parent) || *parent == *id)))
            Fail(where, "the parentId must be 0 or the id of an earlier entry");
        entry.id = *id;
        entry.parentId = *parent;
        entry.page = PageNumber(fields[2], pageCount, where);
        if (fields[3].empty() || HasControl(fields[3]))
            Fail(where, "the title must be one line of text");
        entry.title = charset.Text(fields[3]);
        book.contents.push_back(std::move(entry));
    }
}

void ReadIndex(int folder, BookData& book, const FolderCharset& charset,
               std::vector<std::string>& notes) {
    const std::optional<std::string> text =
        ReadInside(folder, "index.txt", kMaxTextFileBytes, "index.txt");
    if (!text) {
        // Needs the pages and contents already read. Only an absent file leads here; an empty
        // index.txt leaves the book with an empty index.
        book.index = BuildIndex(book.pages, book.contents);
        notes.push_back("index.txt: none; built " + std::to_string(book.index.size()) +
                        " index rows from the text");
        return;
    }
    const int pageCount = static_cast<int>(book.pages.size());
    const std::vector<std::string> lines = Lines(*text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "index.txt:" + std::to_string(i + 1);
        if (lines[i].empty())
            continue;
        charset.CheckLine(lines[i], where);
        const std::vector<std::string> fields = Fields(lines[i], 3);
        // The context may be left out along with its tab, and is then empty.
        if (fields.size() < 2)
            Fail(where, "expected word TAB page TAB context");
        IndexRow row;
        if (fields[0].empty() || HasControl(fields[0]))
            Fail(where, "the word must be one line of text");
        row.word = charset.Text(fields[0]);
        row.page = PageNumber(fields[1], pageCount, where);
        // The chapter is not in the file; it is looked up from the contents by page, so it follows
        // the contents.
        row.chapter = ChapterLabel(book.contents, row.page);
        const std::string context = fields.size() > 2 ? fields[2] : std::string();
        if (HasControl(context))
            Fail(where, "control characters in the context");
        row.context = charset.Text(context);
        book.index.push_back(std::move(row));
    }
}

bool IsKnownPictureType(std::string_view type) {
    for (std::string_view known : {"DIB", "AVI", "WAV", "OLE", "JPG"})
        if (type == known)
            return true;
    return false;
}

// Each image file is decoded once however many lines name it, and each
// distinct bitmap is kept once (see BitmapPool).
void ReadPictures(int folder, BookData& book, const FolderCharset& charset) {
    const std::optional<std::string> text =
        ReadInside(folder, "pictures.txt", kMaxTextFileBytes, "pictures.txt");
    // Pictures are optional, and their absence is not even noted.
    if (!text)
        return;
    const int pageCount = static_cast<int>(book.pages.size());
    std::map<int, int> numberOnPage;
    BitmapPool bitmaps;
    // Keyed by the name as written in the line. Two names for equal images are decoded separately
    // and come together only in the pool.
    std::map<std::string, PictureRecord> made; // the bitmaps and sizes, by image file
    const std::vector<std::string> lines = Lines(*text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "pictures.txt:" + std::to_string(i + 1);
        if (lines[i].empty())
            continue;
        charset.CheckLine(lines[i], where);
        const std::vector<std::string> fields = Fields(lines[i], 4);
        if (fields.size() < 3)
            Fail(where, "expected page TAB image file TAB caption [TAB type]");
        PictureRecord picture;
        picture.page = PageNumber(fields[0], pageCount, where);
        // A comma would pass HasControl, so it has a test of its own.
        if (fields[2].empty() || HasControl(fields[2]) || fields[2].find(',') != std::string::npos)
            Fail(where, "the caption must be one line of text without commas");
        // The image file's name stays the folder's own bytes: it names a file.
        picture.caption = charset.Text(fields[2]);
        // Without a fourth field the type stays at PictureRecord's default, which must pass the
        // same check. A trailing tab gives an empty type, which is refused.
        if (fields.size() > 3)
            picture.type = fields[3];
        if (!IsKnownPictureType(picture.type))
            Fail(where,
                 "unknown picture type \"" + picture.type + "\" (DIB, AVI, WAV, OLE or JPG)");
        const std::string& file = fields[1];
        // A NUL ends a name for the system, so "..\0/x" would pass for a name
        // and lead out of the folder; no file of a book needs a control
        // character in its name. The name is left out of the message: it
        // could not be printed.
        if (HasControl(file))
            Fail(where, "the image file name holds a control character");
        auto found = made.find(file);
        if (found == made.end()) {
            const std::optional<std::string> bytes =
                ReadInside(folder, file, kMaxImageFileBytes, where + ": the image file " + file);
            if (!bytes)
                Fail(where, "no image file " + file);
            std::string error;
            const std::optional<RgbImage> decoded = DecodeImage(*bytes, error);
            if (!decoded)
                Fail(where, file + ": " + error);
            // Both sizes are made from the decoded image, so the small one does not lose detail by
            // way of the large one.
            const RgbImage small = FitWithin(*decoded, kSmallPictureSide, kSmallPictureSide);
            const RgbImage large = FitWithin(*decoded, kLargePictureSide, kLargePictureSide);
            // Holds only what depends on the image file. Page, number, caption and type belong to
            // the line and are set on picture.
            PictureRecord bitmap;
            bitmap.smallWidth = small.width;
            bitmap.smallHeight = small.height;
            bitmap.largeWidth = large.width;
            bitmap.largeHeight = large.height;
            bitmap.smallBitmap = bitmaps.Keep(EncodeBitmapFile(small));
            bitmap.largeBitmap = bitmaps.Keep(EncodeBitmapFile(large));
            // Points found at the new entry, so the code below is the same for a first use and a
            // repeated one.
            found = made.emplace(file, std::move(bitmap)).first;
        }
        const PictureRecord& bitmap = found->second;
        // Counts from 1 on each page in the order of the lines, as a new map entry starts at 0.
        // Lines for pages 3, 5 and 3 get the numbers 1, 1 and 2.
        picture.number = ++numberOnPage[picture.page];
        picture.smallWidth = bitmap.smallWidth;
        picture.smallHeight = bitmap.smallHeight;
        picture.largeWidth = bitmap.largeWidth;
        picture.largeHeight = bitmap.largeHeight;
        picture.smallBitmap = bitmap.smallBitmap;
        picture.largeBitmap = bitmap.largeBitmap;
        book.pictures.push_back(std::move(picture));
    }
}

} // namespace

BookData ReadBookFolder(const fs::path& folder, std::vector<std::string>& notes) {
    // The folder itself may be reached through a link: whoever runs the
    // import named it. What lies in it may not lead out of it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Any failure to open ends up here: O_DIRECTORY refuses a plain file, and a missing or
    // unreadable folder gives the same message.
    if (fd < 0)
        throw ImportError(folder.string() + ": not a folder");
    return ReadBookFolder(FileDescriptor(fd), notes);
}

// If a reader throws, the caller gets no partial book, but notes added up to then stay in the
// vector.
BookData ReadBookFolder(const FileDescriptor& folder, std::vector<std::string>& notes) {
    BookData book;
    FolderCharset charset;
    ReadDescription(folder.Get(), book, charset, notes);
    ReadPages(folder.Get(), book, charset, notes);
    ReadContents(folder.Get(), book, charset, notes);
    ReadIndex(folder.Get(), book, charset, notes);
    ReadPictures(folder.Get(), book, charset);
    return book;
}

} // namespace ulklibrary
