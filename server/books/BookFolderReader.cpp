#include "BookFolderReader.h"

#include "BitmapFile.h"
#include "BitmapPool.h"
#include "IndexBuilder.h"
#include "InsideFolder.h"
#include "server/common/DecimalInteger.h"
#include "server/common/Limits.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <set>
#include <sstream>

namespace ulklibrary {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxTextFileBytes = 64 * 1024 * 1024;
constexpr std::uintmax_t kMaxPageBytes = 1024 * 1024;
constexpr std::uintmax_t kMaxImageFileBytes = 64 * 1024 * 1024;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ImportError(where + ": " + what);
}

// The lines of a text file without their CR LF or LF; a last line without a
// line end counts too.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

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

bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

int PageNumber(const std::string& text, int pageCount, const std::string& where) {
    const std::optional<int> page = ParseInteger(text);
    if (!page || *page < 0 || *page >= pageCount)
        Fail(where, "\"" + text + "\" is not a page of this book (0 to " +
                        std::to_string(pageCount - 1) + ")");
    return *page;
}

void ReadDescription(int folder, BookData& book, std::vector<std::string>& notes) {
    const std::optional<std::string> text =
        ReadInside(folder, "book.txt", kMaxTextFileBytes, "book.txt");
    if (!text)
        Fail("book.txt", "missing");
    const std::vector<std::string> lines = Lines(*text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "book.txt:" + std::to_string(i + 1);
        if (lines[i].empty())
            continue;
        const std::size_t colon = lines[i].find(':');
        if (colon == std::string::npos)
            Fail(where, "expected \"Key: value\"");
        const std::string key = lines[i].substr(0, colon);
        std::string value = lines[i].substr(colon + 1);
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
    if (book.title.empty())
        Fail("book.txt", "no Title");
}

void ReadPages(int folder, BookData& book, std::vector<std::string>& notes) {
    const std::optional<FileDescriptor> pages =
        OpenInside(folder, "pages", FileKind::Folder, "pages");
    if (!pages)
        Fail("pages", "missing folder");
    std::map<int, std::string> found;
    for (const std::string& name : NamesIn(*pages, "pages")) {
        const fs::path path(name);
        if (path.extension() != ".ulkp") {
            notes.push_back("pages/" + name + ": not a page file, ignored");
            continue;
        }
        const std::string stem = path.stem().string();
        const std::optional<int> number = ParseInteger(stem);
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
        if (number != expected)
            Fail("pages", "page " + std::to_string(expected) + ".ulkp is missing");
        ++expected;
        const std::string where = "pages/" + name;
        std::optional<std::string> markup = ReadInside(pages->Get(), name, kMaxPageBytes, where);
        if (!markup)
            Fail(where, "gone while the book was read");
        if (markup->find('\0') != std::string::npos)
            Fail(where, "holds a NUL byte");
        book.pages.push_back(std::move(*markup));
    }
}

void ReadContents(int folder, BookData& book, std::vector<std::string>& notes) {
    const std::optional<std::string> text =
        ReadInside(folder, "contents.txt", kMaxTextFileBytes, "contents.txt");
    if (!text) {
        notes.push_back("contents.txt: none; the book answers that it has no contents");
        return;
    }
    book.hasContents = true;
    const int pageCount = static_cast<int>(book.pages.size());
    std::set<int> ids;
    const std::vector<std::string> lines = Lines(*text);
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
        if (!id || *id <= 0)
            Fail(where, "the id must be a number above 0");
        if (!ids.insert(*id).second)
            Fail(where, "id " + fields[0] + " is used twice");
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

void ReadIndex(int folder, BookData& book, std::vector<std::string>& notes) {
    const std::optional<std::string> text =
        ReadInside(folder, "index.txt", kMaxTextFileBytes, "index.txt");
    if (!text) {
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
        const std::vector<std::string> fields = Fields(lines[i], 3);
        if (fields.size() < 2)
            Fail(where, "expected word TAB page TAB context");
        IndexRow row;
        row.word = fields[0];
        if (row.word.empty() || HasControl(row.word))
            Fail(where, "the word must be one line of text");
        row.page = PageNumber(fields[1], pageCount, where);
        row.chapter = ChapterLabel(book.contents, row.page);
        row.context = fields.size() > 2 ? fields[2] : std::string();
        if (HasControl(row.context))
            Fail(where, "control characters in the context");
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
void ReadPictures(int folder, BookData& book) {
    const std::optional<std::string> text =
        ReadInside(folder, "pictures.txt", kMaxTextFileBytes, "pictures.txt");
    if (!text)
        return;
    const int pageCount = static_cast<int>(book.pages.size());
    std::map<int, int> numberOnPage;
    BitmapPool bitmaps;
    std::map<std::string, PictureRecord> made; // the bitmaps and sizes, by image file
    const std::vector<std::string> lines = Lines(*text);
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
            const RgbImage small = FitWithin(*decoded, kSmallPictureSide, kSmallPictureSide);
            const RgbImage large = FitWithin(*decoded, kLargePictureSide, kLargePictureSide);
            PictureRecord bitmap;
            bitmap.smallWidth = small.width;
            bitmap.smallHeight = small.height;
            bitmap.largeWidth = large.width;
            bitmap.largeHeight = large.height;
            bitmap.smallBitmap = bitmaps.Keep(EncodeBitmapFile(small));
            bitmap.largeBitmap = bitmaps.Keep(EncodeBitmapFile(large));
            found = made.emplace(file, std::move(bitmap)).first;
        }
        const PictureRecord& bitmap = found->second;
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
    if (fd < 0)
        throw ImportError(folder.string() + ": not a folder");
    return ReadBookFolder(FileDescriptor(fd), notes);
}

BookData ReadBookFolder(const FileDescriptor& folder, std::vector<std::string>& notes) {
    BookData book;
    ReadDescription(folder.Get(), book, notes);
    ReadPages(folder.Get(), book, notes);
    ReadContents(folder.Get(), book, notes);
    ReadIndex(folder.Get(), book, notes);
    ReadPictures(folder.Get(), book);
    return book;
}

} // namespace ulklibrary
