/*
 * Reads a folder of plain files into one BookData, checking each entry on the way. Pages are read
 * before contents, index and pictures, because those name pages that are checked against the page
 * count, and index rows take their chapter from the contents. A broken entry throws ImportError
 * with the place where it was found, so the caller gets a complete book or none. Oddities that do
 * not stop the import are added to the caller's notes instead.
 */
#include "BookFolderReader.h"

#include "BitmapFile.h"
#include "IndexBuilder.h"
#include "Limits.h"
#include "RequestDecoder.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace ulklibrary {

namespace fs = std::filesystem;

namespace {

// Applies to each of the line-based files, which are held in memory whole.
constexpr std::uintmax_t kMaxTextFileBytes = 64 * 1024 * 1024;
// A page of exactly 1048576 bytes still passes, because ReadFile refuses only what is larger.
constexpr std::uintmax_t kMaxPageBytes = 1024 * 1024;
// Measured on the stored file, before DecodeImage turns it into pixels.
constexpr std::uintmax_t kMaxImageFileBytes = 64 * 1024 * 1024;

// Being noreturn, it lets the callers go on after a failed check without an else, for example to
// dereference an optional they have just tested.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ImportError(where + ": " + what);
}

// The size is checked before the buffer is allocated, so an oversized file costs no memory. The
// error_code form turns a failed size query into an ImportError that names the file.
std::string ReadFile(const fs::path& path, std::uintmax_t maxBytes, const std::string& where) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        Fail(where, "cannot read it (" + error.message() + ")");
    if (size > maxBytes)
        Fail(where, "larger than " + std::to_string(maxBytes) + " bytes");
    // Binary mode keeps the number of bytes read equal to file_size on platforms that translate
    // line ends in text mode.
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Fails when the file could not be opened or now holds fewer bytes than were measured. An
    // empty file reads zero bytes and gives an empty string.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        Fail(where, "cannot read it");
    return bytes;
}

// The lines of a text file without their CR LF or LF; a last line without a
// line end counts too.
std::vector<std::string> Lines(const std::string& text) {
    // Blank lines are kept, because the callers compute the line number in their messages from the
    // index. "a", CR LF, "b" gives two lines, and a line end at the very end adds no third.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Splits at tabs into at most maxFields parts; the last part keeps any further tabs. With a
// maximum of 3, a TAB b TAB c TAB d gives "a", "b" and "c TAB d". Empty fields are kept, and there
// is always at least one field.
std::vector<std::string> Fields(const std::string& line, std::size_t maxFields) {
    std::vector<std::string> fields;
    std::size_t start = 0;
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

// The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 letters, would be
// negative there and count as controls. A tab counts as a control, so a surplus tab left in a last
// field is caught here.
bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Pages count from 0, so a book of 10 pages takes 0 to 9. The caller must have read the pages
// already, or no number would be accepted.
int PageNumber(const std::string& text, int pageCount, const std::string& where) {
    const std::optional<int> page = ParseInteger(text);
    if (!page || *page < 0 || *page >= pageCount)
        Fail(where, "\"" + text + "\" is not a page of this book (0 to " +
                        std::to_string(pageCount - 1) + ")");
    return *page;
}

// Keys must match exactly, including case and leading blanks; other keys only leave a note. When a
// key is repeated, the last value wins.
void ReadDescription(const fs::path& folder, BookData& book, std::vector<std::string>& notes) {
    const fs::path path = folder / "book.txt";
    if (!fs::is_regular_file(path))
        Fail("book.txt", "missing");
    const std::vector<std::string> lines = Lines(ReadFile(path, kMaxTextFileBytes, "book.txt"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "book.txt:" + std::to_string(i + 1);
        if (lines[i].empty())
            continue;
        // Only the first colon separates, so "Title: Rome: A History" keeps "Rome: A History" as
        // its value.
        const std::size_t colon = lines[i].find(':');
        if (colon == std::string::npos)
            Fail(where, "expected \"Key: value\"");
        const std::string key = lines[i].substr(0, colon);
        std::string value = lines[i].substr(colon + 1);
        // A value of blanks only gives npos here, which erases all of it. The next line then adds
        // 1 to npos, which wraps to 0 and erases from the start of the empty string.
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        if (HasControl(value))
            Fail(where, "control characters in the value");
        if (key == "Title")
            book.title = value;
        else if (key == "Author")
            book.author = value;
        else
            notes.push_back(where + ": unknown key \"" + key + "\" ignored");
    }
    // Also reached when a Title line has a blank value. An empty author is accepted.
    if (book.title.empty())
        Fail("book.txt", "no Title");
}

void ReadPages(const fs::path& folder, BookData& book, std::vector<std::string>& notes) {
    const fs::path pages = folder / "pages";
    if (!fs::is_directory(pages))
        Fail("pages", "missing folder");
    // Directory order is unspecified, so the files are first collected by number. The map then
    // yields them in ascending order, which makes a page's number its index in book.pages.
    std::map<int, fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(pages)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".ulkp") {
            notes.push_back("pages/" + name + ": not a page file, ignored");
            continue;
        }
        const std::string stem = entry.path().stem().string();
        const std::optional<int> number = ParseInteger(stem);
        // Converting the number back must give the same name, which refuses "007". Each page thus
        // has one possible file name, and the emplace below never meets a number twice.
        if (!number || *number < 0 || std::to_string(*number) != stem)
            Fail("pages/" + name, "a page file is named by its number, like 0.ulkp");
        if (*number >= limits::kMaxPages)
            Fail("pages/" + name,
                 "a book has at most " + std::to_string(limits::kMaxPages) + " pages");
        found.emplace(*number, entry.path());
    }
    if (found.empty())
        Fail("pages", "no page files");
    int expected = 0;
    // With files 0, 1 and 3, expected is 2 when number is 3, and the message names page 2 as
    // missing.
    for (const auto& [number, path] : found) {
        if (number != expected)
            Fail("pages", "page " + std::to_string(expected) + ".ulkp is missing");
        ++expected;
        const std::string where = "pages/" + path.filename().string();
        std::string markup = ReadFile(path, kMaxPageBytes, where);
        if (markup.find('\0') != std::string::npos)
            Fail(where, "holds a NUL byte");
        book.pages.push_back(std::move(markup));
    }
}

void ReadContents(const fs::path& folder, BookData& book, std::vector<std::string>& notes) {
    const fs::path path = folder / "contents.txt";
    if (!fs::is_regular_file(path)) {
        notes.push_back("contents.txt: none; the book answers that it has no contents");
        return;
    }
    // Set once the file exists, even if it turns out to hold no entries.
    book.hasContents = true;
    const int pageCount = static_cast<int>(book.pages.size());
    std::set<int> ids;
    const std::vector<std::string> lines = Lines(ReadFile(path, kMaxTextFileBytes, "contents.txt"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "contents.txt:" + std::to_string(i + 1);
        if (lines[i].empty())
            continue;
        const std::vector<std::string> fields = Fields(lines[i], 4);
        if (fields.size() != 4)
            Fail(where, "expected id TAB parentId TAB page TAB title");
        ContentsEntry entry;
        const std::optional<int> id = ParseInteger(fields[0]);
        const std::optional<int> parent = ParseInteger(fields[1]);
        // 0 is kept for the parentId of a top-level entry, so no entry may use it as its own id.
        if (!id || *id <= 0)
            Fail(where, "the id must be a number above 0");
        if (!ids.insert(*id).second)
            Fail(where, "id " + fields[0] + " is used twice");
        // The entry's own id is already in the set, so naming itself as parent needs its own test.
        // Since parents must come earlier in the file, the entries cannot form a cycle.
        if (!parent || (*parent != 0 && (!ids.count(*parent) || *parent == *id)))
            Fail(where, "the parentId must be 0 or the id of an earlier entry");
        entry.id = *id;
        entry.parentId = *parent;
        entry.page = PageNumber(fields[2], pageCount, where);
        entry.title = fields[3];
        if (entry.title.empty() || HasControl(entry.title))
            Fail(where, "the title must be one line of text");
        book.contents.push_back(std::move(entry));
    }
}

void ReadIndex(const fs::path& folder, BookData& book, std::vector<std::string>& notes) {
    const fs::path path = folder / "index.txt";
    if (!fs::is_regular_file(path)) {
        // Needs the pages and the contents in the book already, since both are its source.
        book.index = BuildIndex(book.pages, book.contents);
        notes.push_back("index.txt: none; built " + std::to_string(book.index.size()) +
                        " index rows from the text");
        return;
    }
    const int pageCount = static_cast<int>(book.pages.size());
    const std::vector<std::string> lines = Lines(ReadFile(path, kMaxTextFileBytes, "index.txt"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "index.txt:" + std::to_string(i + 1);
        if (lines[i].empty())
            continue;
        const std::vector<std::string> fields = Fields(lines[i], 3);
        // The context may be left out; the row then gets an empty one.
        if (fields.size() < 2)
            Fail(where, "expected word TAB page TAB context");
        IndexRow row;
        row.word = fields[0];
        if (row.word.empty() || HasControl(row.word))
            Fail(where, "the word must be one line of text");
        row.page = PageNumber(fields[1], pageCount, where);
        // The file has no chapter column; the label is derived from the contents and the row's
        // page.
        row.chapter = ChapterLabel(book.contents, row.page);
        row.context = fields.size() > 2 ? fields[2] : std::string();
        if (HasControl(row.context))
            Fail(where, "control characters in the context");
        book.index.push_back(std::move(row));
    }
}

// The comparison is exact, so "jpg" in small letters is refused.
bool IsKnownPictureType(std::string_view type) {
    for (std::string_view known : {"DIB", "AVI", "WAV", "OLE", "JPG"})
        if (type == known)
            return true;
    return false;
}

// Pictures are optional, and a missing file leaves no note. Each listed image is decoded and
// stored as two bitmaps, so the book does not depend on the image files afterwards.
void ReadPictures(const fs::path& folder, BookData& book) {
    const fs::path path = folder / "pictures.txt";
    if (!fs::is_regular_file(path))
        return;
    // Both this and the image path are resolved through links and ".." before they are compared,
    // so a link inside the folder is judged by its target.
    const fs::path root = fs::weakly_canonical(folder);
    const int pageCount = static_cast<int>(book.pages.size());
    std::map<int, int> numberOnPage;
    const std::vector<std::string> lines = Lines(ReadFile(path, kMaxTextFileBytes, "pictures.txt"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "pictures.txt:" + std::to_string(i + 1);
        if (lines[i].empty())
            continue;
        const std::vector<std::string> fields = Fields(lines[i], 4);
        if (fields.size() < 3)
            Fail(where, "expected page TAB image file TAB caption [TAB type]");
        PictureRecord picture;
        picture.page = PageNumber(fields[0], pageCount, where);
        picture.caption = fields[2];
        if (picture.caption.empty() || HasControl(picture.caption) ||
            picture.caption.find(',') != std::string::npos)
            Fail(where, "the caption must be one line of text without commas");
        // Without a fourth field the record's default type stands, and it passes through the same
        // check.
        if (fields.size() > 3)
            picture.type = fields[3];
        if (!IsKnownPictureType(picture.type))
            Fail(where,
                 "unknown picture type \"" + picture.type + "\" (DIB, AVI, WAV, OLE or JPG)");
        // The image must lie inside the book folder.
        const fs::path image = fs::weakly_canonical(folder / fields[1]);
        // Compares whole path components, not characters: for the root /books/a, the image
        // /books/ab/x.bmp stops at "a" against "ab" and is refused, though the text begins alike.
        // The image lies inside only if every component of the root was matched.
        const auto [rootEnd, unused] =
            std::mismatch(root.begin(), root.end(), image.begin(), image.end());
        (void)unused;
        // Joining an absolute path would replace the folder altogether, so one is refused even if
        // it points inside.
        if (fields[1].empty() || fs::path(fields[1]).is_absolute() || rootEnd != root.end())
            Fail(where, "the image file must be inside the book folder");
        if (!fs::is_regular_file(image))
            Fail(where, "no image file " + fields[1]);
        std::string error;
        // Runs for every type, so an AVI or WAV entry also has to name an image that can be
        // decoded.
        const std::optional<RgbImage> decoded =
            DecodeImage(ReadFile(image, kMaxImageFileBytes, fields[1]), error);
        if (!decoded)
            Fail(where, fields[1] + ": " + error);
        // Both sizes are scaled from the full decoded image, so the large one loses nothing to the
        // small one. The dimensions stored below are taken from the same results that are encoded.
        const RgbImage small = FitWithin(*decoded, kSmallPictureSide, kSmallPictureSide);
        const RgbImage large = FitWithin(*decoded, kLargePictureSide, kLargePictureSide);
        // A page's count starts at 0 in the map, so its pictures are numbered from 1 in file
        // order: lines for pages 3, 5 and 3 get 1, 1 and 2.
        picture.number = ++numberOnPage[picture.page];
        picture.smallWidth = small.width;
        picture.smallHeight = small.height;
        picture.largeWidth = large.width;
        picture.largeHeight = large.height;
        picture.smallBitmap = EncodeBitmapFile(small);
        picture.largeBitmap = EncodeBitmapFile(large);
        book.pictures.push_back(std::move(picture));
    }
}

} // namespace

// Notes are appended, never cleared, and those gathered before a failure stay with the caller
// while the partly filled book is dropped.
BookData ReadBookFolder(const fs::path& folder, std::vector<std::string>& notes) {
    if (!fs::is_directory(folder))
        throw ImportError(folder.string() + ": not a folder");
    BookData book;
    ReadDescription(folder, book, notes);
    ReadPages(folder, book, notes);
    ReadContents(folder, book, notes);
    ReadIndex(folder, book, notes);
    ReadPictures(folder, book);
    return book;
}

} // namespace ulklibrary
