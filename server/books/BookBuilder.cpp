/*
 * Turns a source's documents into a book of numbered pages with links, pictures, contents and an
 * index. Builder keeps the state of the run in its fields, and Build fills them in a fixed order:
 * documents are read, their blocks shared out to pages, links resolved against those pages,
 * pictures numbered and contents made. Page markup comes after that, since it needs the link
 * targets, place names and picture numbers. Blocks are known throughout by document and block
 * index. Some losses are only warned of in the report; others end the import with an ImportError.
 */
#include "BookBuilder.h"

#include "BitmapFile.h"
#include "BitmapPool.h"
#include "BookFolderReader.h"
#include "HtmlToMarkup.h"
#include "ImportedText.h"
#include "IndexBuilder.h"
#include "SvgPicture.h"
#include "server/common/Limits.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_set>

namespace ulklibrary {

namespace {

// Every count of characters here counts code points, as the reader does.
// A page holds about this much text: one to two screens of the reader's
// window at its usual size. A chapter is cut before the paragraph that would
// take a page past kPageChars, and before a heading once the page holds
// kHeadingBreakChars; a paragraph longer than kLongParagraphChars is cut at
// blanks into pieces of kPageChars.
constexpr std::size_t kPageChars = 3000;
// Half of kPageChars, so a heading leaves a page that is at least half full: with 1500 characters
// on the page it breaks, with 1499 it stays.
constexpr std::size_t kHeadingBreakChars = 1500;
// Well above kPageChars, so that the last piece is never a mere scrap: a cut is made only while
// more than 4500 characters are left, which leaves about 1500 or more. A paragraph of 3001 to 4500
// characters stays whole, and its page runs over.
constexpr std::size_t kLongParagraphChars = 4500;
// Bitmaps kept in memory until the book is stored.
constexpr std::size_t kMaxBitmapBytes = 1536ull * 1024 * 1024;
// Holds for contents titles too.
constexpr std::size_t kMaxCaptionChars = 200;
// One entry more ends the import; the list is not cut.
constexpr std::size_t kMaxContentsEntries = 20000;
// The longest name of a place on a page a link may lead to.
constexpr std::size_t kMaxPlaceName = 64;
// U+201A: 0x82 of the code page, which stands in for "," as it always did.
constexpr std::string_view kLowQuotationMark = "\xE2\x80\x9A";

// A stretch of one block on a page: a whole block, or a piece of a long one.
struct BlockPiece {
    // Indexes into documents_ and into that document's blocks. They stay good because neither
    // changes once ReadDocuments is done.
    std::size_t document = 0;
    std::size_t block = 0;
    // Byte offsets into the block's text, with to one past the end. Only the piece that begins a
    // block has from at 0, which keeps a heading or list item from being entered twice.
    std::size_t from = 0;
    std::size_t to = 0;
};

struct PagePlan {
    std::vector<BlockPiece> pieces;
    // The characters of all the pieces. Place and BreakBefore keep it in step with them, and
    // Paginate goes by it.
    std::size_t chars = 0;
};

std::size_t Characters(std::string_view text) {
    return utf8::CountCodePoints(text);
}

// Cut points of a long paragraph (byte offsets): after a blank or a line
// break, every kPageChars characters or so, never inside a character.
std::vector<std::size_t> LongParagraphCuts(const std::string& text) {
    // The offsets begin with 0 and end with the text's size, so piece c runs from cuts[c] to
    // cuts[c + 1]. Without blanks, 10000 one-byte characters give 0, 3000, 6000 and 10000: with
    // 4000 left the loop stops.
    std::vector<std::size_t> cuts{0};
    for (;;) {
        const std::string_view rest = std::string_view(text).substr(cuts.back());
        if (utf8::ByteOffsetOf(rest, kLongParagraphChars) >= rest.size())
            break;
        std::size_t cut = cuts.back() + utf8::ByteOffsetOf(rest, kPageChars);
        // The search runs back from the cut and may pass the last one. A blank there would bring
        // no headway, so the piece then ends at kPageChars, inside a word if need be.
        const std::size_t blank = text.find_last_of(" \n", cut);
        if (blank != std::string::npos && blank > cuts.back())
            cut = blank + 1;
        cuts.push_back(cut);
    }
    cuts.push_back(text.size());
    return cuts;
}

// The two bitmaps made of one image, and their sizes in pixels.
struct ImageBitmaps {
    int smallWidth = 0;
    int smallHeight = 0;
    int largeWidth = 0;
    int largeHeight = 0;
    SharedBitmap smallBitmap;
    SharedBitmap largeBitmap;
};

// Makes one book and is used once: Build adds to fields that must start out empty. The source,
// outline and report are held by reference and must outlive it.
class Builder {
public:
    Builder(BookSource& source, const BookOutline& outline, ImportProgress* progress,
            ImportReport& report)
        : source_(source), outline_(outline), progress_(progress), report_(report) {}

    BookData Build() {
        ReadDocuments();
        Paginate();
        // Goes over every document before a page is written, since a link in the last document may
        // name a place on the first page.
        ResolveLinks();
        BookData book;
        book.title = outline_.title;
        book.author = outline_.author;
        // The outline's title and author win. What it lacks comes from the first document that has
        // it, each looked up on its own.
        for (const HtmlDocument& document : documents_) {
            if (book.title.empty())
                book.title = document.title;
            if (book.author.empty())
                book.author = document.author;
        }
        // The file name serves as a title of last resort; the author has no such substitute and
        // may stay empty.
        if (book.title.empty())
            book.title = KeptLine(std::filesystem::path(source_.Name()).filename().string());
        book.title = Cut(book.title, "the title");
        book.author = Cut(book.author, "the author's name");
        // Also fills pictureNumber_, by which PageMarkup tells a picture that is shown from a
        // drawing left out.
        MakePictures(book);
        MakeContents(book);
        // Page 0 links to the first contents entry, so it has to wait for MakeContents. It is
        // pushed first so that a page's index in book.pages is its number.
        book.pages.push_back(TitlePage(book));
        for (std::size_t page = 1; page < plans_.size(); ++page)
            book.pages.push_back(PageMarkup(page));
        book.index = BuildIndex(book.pages, book.contents);
        report_.indexWords = CountIndexWords(book.index);
        return book;
    }

private:
    // A title, a name or a caption within kMaxCaptionChars, with a warning
    // for what was cut.
    std::string Cut(const std::string& text, const std::string& what) {
        if (Characters(text) <= kMaxCaptionChars)
            return text;
        report_.warnings.push_back(what + " is longer than " + std::to_string(kMaxCaptionChars) +
                                   " characters; cut to that");
        return CutToCharacters(text, kMaxCaptionChars);
    }

    // Sums up many cuts in one warning. The text passed in has to end with its verb, as in "3
    // picture captions are longer than 200 characters".
    void WarnCut(std::size_t count, const std::string& what) {
        if (count > 0)
            report_.warnings.push_back(std::to_string(count) + " " + what + " longer than " +
                                       std::to_string(kMaxCaptionChars) +
                                       " characters; cut to that");
    }

    // The count goes up before it is reported, so the first step is 1. The total covers the
    // documents alone until MakePictures adds the pictures, so it can grow during the run.
    void Step(const std::string& what) {
        if (progress_)
            progress_->Step(++stepsDone_, steps_, what);
    }

    void ReadDocuments() {
        steps_ = outline_.documents.size();
        for (const std::string& path : outline_.documents) {
            Step(path);
            try {
                documents_.push_back(ConvertHtml(path, source_.Read(path)));
            } catch (const ImportError& error) {
                const std::string message = error.what();
                // A message that already begins with the source's name goes on untouched; any
                // other gets the name put in front, so that it isn't there twice.
                if (message.rfind(source_.Name(), 0) == 0)
                    throw;
                throw ImportError(source_.Name() + ": " + message);
            }
            const HtmlDocument& document = documents_.back();
            report_.warnings.insert(report_.warnings.end(), document.warnings.begin(),
                                    document.warnings.end());
            // emplace keeps the entry that is there, so links to a path listed twice lead to its
            // first copy.
            documentIndex_.emplace(path, documents_.size() - 1);
        }
    }

    // Does nothing while the last page is empty, so it may be called twice in a row, or after a
    // document without blocks, and leaves no blank page between others. When it does add a page,
    // plans_ may move in memory: no reference to a page may be used after the call.
    void NewPage() {
        if (plans_.back().pieces.empty())
            return;
        // The title page counts towards the limit, as it is in plans_ too.
        if (plans_.size() >= static_cast<std::size_t>(limits::kMaxPages))
            throw ImportError(source_.Name() + ": the book makes more than " +
                              std::to_string(limits::kMaxPages) + " pages");
        plans_.emplace_back();
    }

    // Adds to the last page whatever its size; the caller has to break first.
    void Place(const BlockPiece& piece) {
        PagePlan& page = plans_.back();
        page.pieces.push_back(piece);
        page.chars += PieceChars(piece);
    }

    std::size_t PieceChars(const BlockPiece& piece) const {
        const std::string& text = documents_[piece.document].blocks[piece.block].text;
        return Characters(std::string_view(text).substr(piece.from, piece.to - piece.from));
    }

    // Goes through the blocks once, in order, and notes in blockPage_ where each one starts. On a
    // page of 2000 characters a paragraph of 1000 still fits, as 3000 is not over the limit; one
    // of 1001 goes to the next page.
    void Paginate() {
        plans_.resize(1); // page 0, the title page
        plans_.emplace_back();
        for (std::size_t d = 0; d < documents_.size(); ++d) {
            // A document starts on a fresh page, so a page never mixes pieces of two documents.
            NewPage();
            const std::vector<TextBlock>& blocks = documents_[d].blocks;
            // One entry more than there are blocks, for anchors that stand after the last one. In
            // a document without blocks it is the only entry, and serves as its start.
            std::vector<int>& pageOf = blockPage_.emplace_back(blocks.size() + 1, 0);
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                const TextBlock& block = blocks[b];
                const std::size_t chars = Characters(block.text);
                // Good only until BreakBefore, which may move the pages; the lines after the break
                // go back to plans_.
                const PagePlan& page = plans_.back();
                const bool full = page.chars + chars > kPageChars;
                const bool chapterStart = block.level > 0 && page.chars >= kHeadingBreakChars;
                if (!page.pieces.empty() && (full || chapterStart))
                    BreakBefore(d);
                // Taken after the break but before a long paragraph adds further pages, so it is
                // the page of the block's first piece.
                pageOf[b] = static_cast<int>(plans_.size() - 1);
                if (chars > kLongParagraphChars) {
                    const std::vector<std::size_t> cuts = LongParagraphCuts(block.text);
                    // The first piece goes on the current page, which by now holds at most
                    // headings carried over. Each later piece starts a page of its own, and
                    // TargetPlace relies on that to follow the paragraph.
                    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
                        if (c > 0)
                            NewPage();
                        Place({d, b, cuts[c], cuts[c + 1]});
                    }
                } else {
                    Place({d, b, 0, block.text.size()});
                }
            }
            pageOf[blocks.size()] = static_cast<int>(plans_.size() - 1);
        }
        // An empty page can only be the last one, as NewPage adds nothing after it. It is left
        // over when the closing documents have no blocks, or when none has.
        if (plans_.back().pieces.empty())
            plans_.pop_back();
        if (plans_.size() < 2)
            throw ImportError(source_.Name() + ": the book holds no text");
        // A document without text leads to the page after it.
        const int last = static_cast<int>(plans_.size() - 1);
        // Closing documents without blocks had noted the page just removed; they now lead to the
        // last page there is.
        for (std::vector<int>& pageOf : blockPage_)
            for (int& page : pageOf)
                page = std::min(page, last);
    }

    // Starts a new page; the one or two headings that would end the page go
    // with it (a page of headings alone, like a list of contents, stays).
    void BreakBefore(std::size_t document) {
        PagePlan& page = plans_.back();
        const auto isHeading = [&](const BlockPiece& piece) {
            return documents_[piece.document].blocks[piece.block].level > 0;
        };
        // Counts the headings at the page's end. After a paragraph and two headings, both headings
        // move on; three headings in a row stay, and so does a page with nothing else on it.
        std::size_t trailing = 0;
        while (trailing < page.pieces.size() &&
               isHeading(page.pieces[page.pieces.size() - 1 - trailing]))
            ++trailing;
        std::vector<BlockPiece> carried;
        if (trailing <= 2 && trailing < page.pieces.size()) {
            carried.assign(page.pieces.end() - static_cast<std::ptrdiff_t>(trailing),
                           page.pieces.end());
            page.pieces.resize(page.pieces.size() - trailing);
            // Their characters leave the old page here, and Place counts them on the new one.
            for (const BlockPiece& piece : carried)
                page.chars -= PieceChars(piece);
        }
        NewPage();
        for (const BlockPiece& piece : carried) {
            // Paginate had noted these headings on the old page. Links and contents entries that
            // lead to them have to follow, or they would open one page too early.
            if (piece.document == document)
                blockPage_.back()[piece.block] = static_cast<int>(plans_.size() - 1);
            Place(piece);
        }
    }

    // The page a link or contents entry leads to, or -1.
    int TargetPage(const std::string& path, const std::string& fragment) const {
        // A path that was not read as a document gives -1. An unknown fragment is no failure: it
        // leads to the start of its document.
        const auto document = documentIndex_.find(path);
        if (document == documentIndex_.end())
            return -1;
        const std::vector<int>& pageOf = blockPage_[document->second];
        if (!fragment.empty()) {
            const auto& anchors = documents_[document->second].anchors;
            if (const auto anchor = anchors.find(fragment); anchor != anchors.end())
                return pageOf[anchor->second];
        }
        return pageOf.front();
    }

    // Whether name may name a place on a page.
    static bool IsPlaceName(const std::string& name) {
        if (name.empty() || name.size() > kMaxPlaceName)
            return false;
        // PageMarkup writes the name into a tag as it stands, without quotes, so a blank or an
        // angle bracket in it would spoil the markup.
        return std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_' || c == '.';
        });
    }

    // Where a link leads: its page, and the place on it unless that is the
    // page's start (or has no name a page can hold), with the place to write.
    LinkTarget TargetPlace(const std::string& path, const std::string& fragment) {
        LinkTarget target;
        target.page = TargetPage(path, fragment);
        // A link without a usable name still keeps its page and leads to the top of it.
        if (target.page < 0 || fragment.empty() || !IsPlaceName(fragment))
            return target;
        const std::size_t document = documentIndex_.at(path);
        const HtmlDocument& html = documents_[document];
        const auto anchor = html.anchors.find(fragment);
        // An anchor after the last block has no block to carry a place, so the link makes do with
        // the page.
        if (anchor == html.anchors.end() || anchor->second >= html.blocks.size())
            return target;
        const std::size_t block = anchor->second;
        const auto at = html.anchorAt.find(fragment);
        // An anchor with no offset noted counts as the start of its block.
        const std::size_t offset = at == html.anchorAt.end() ? 0 : at->second;
        // A long paragraph goes on over the next pages.
        const auto startsPage = [&](std::size_t page) {
            const BlockPiece& first = plans_[page].pieces.front();
            return first.document == document && first.block == block && first.from <= offset;
        };
        // TargetPage gave the page where the paragraph starts. With pieces from 0, 3000 and 6000,
        // an anchor at 3500 moves on one page, as 3000 is not past it, and stops there, as 6000
        // is.
        while (static_cast<std::size_t>(target.page) + 1 < plans_.size() &&
               startsPage(static_cast<std::size_t>(target.page) + 1))
            ++target.page;
        const BlockPiece& first = plans_[static_cast<std::size_t>(target.page)].pieces.front();
        // The page alone is enough when the anchor is at or before the very start of its first
        // piece. In the example above 3500 is past 3000, so a name is needed; so is one for a
        // block further down the page, even at offset 0.
        if (first.document == document && first.block == block && offset <= first.from)
            return target;
        target.name = fragment;
        // Several links may lead to one name. It is kept once, so that the page doesn't hold the
        // same target twice.
        std::vector<PlaceName>& places = places_[document][block];
        if (std::none_of(places.begin(), places.end(),
                         [&](const PlaceName& place) { return place.name == fragment; }))
            places.push_back({offset, fragment});
        return target;
    }

    // The targets of every document's links, and the places they name.
    void ResolveLinks() {
        // Sized before the loop, because a link may add a place to a document that comes later
        // than its own.
        places_.resize(documents_.size());
        for (const HtmlDocument& document : documents_) {
            std::vector<LinkTarget>& targets = linkTargets_.emplace_back();
            targets.reserve(document.links.size());
            for (const ResolvedHref& link : document.links)
                targets.push_back(TargetPlace(link.path, link.fragment));
        }
        // Places were added in the order of the links; this puts them in the order of the text.
        // Names at the same offset keep the order in which links brought them up.
        for (auto& blocks : places_)
            for (auto& [block, places] : blocks)
                std::stable_sort(
                    places.begin(), places.end(),
                    [](const PlaceName& a, const PlaceName& b) { return a.at < b.at; });
    }

    std::string DecodedCaption(const DocumentImage& image, int number) const {
        // The picture header reply is separated by commas: a low quotation
        // mark looks the same.
        std::string caption;
        // The caption is cut first, and the swap is one character for one, so it stays within the
        // limit although each comma grows from one byte to three. Going byte by byte is sound
        // here, as no byte of a longer UTF-8 character equals a comma.
        for (const char c : CutToCharacters(image.caption, kMaxCaptionChars)) {
            if (c == ',')
                caption += kLowQuotationMark;
            else
                caption.push_back(c);
        }
        if (caption.empty())
            caption = "Picture " + std::to_string(number);
        return caption;
    }

    // Each image is decoded once however often the book shows it, and each
    // distinct bitmap is kept once (see BitmapPool): the limit on bitmap bytes
    // is on what the book really holds.
    void MakePictures(BookData& book) {
        // By image path; none for a drawing that could not be drawn.
        std::map<std::string, std::optional<ImageBitmaps>> made;
        BitmapPool bitmaps;
        std::size_t pictureCount = 0;
        for (const PagePlan& page : plans_)
            for (const BlockPiece& piece : page.pieces)
                pictureCount += documents_[piece.document].blocks[piece.block].picture >= 0;
        // Counts every showing, not every distinct image, to match the Step made for each picture
        // piece below.
        steps_ += pictureCount;
        std::size_t longCaptions = 0;
        pictureNumber_.resize(documents_.size());
        for (std::size_t p = 1; p < plans_.size(); ++p) {
            // Numbers start again at 1 on each page and go only to pictures that have bitmaps:
            // when the first of three drawings is left out, the other two are 1 and 2.
            int number = 0;
            for (const BlockPiece& piece : plans_[p].pieces) {
                const HtmlDocument& document = documents_[piece.document];
                const int index = document.blocks[piece.block].picture;
                if (index < 0)
                    continue;
                const DocumentImage& image = document.images[static_cast<std::size_t>(index)];
                Step(image.path);
                auto found = made.find(image.path);
                if (found == made.end()) {
                    // An empty result is remembered as well, so a drawing that fails is tried, and
                    // warned of, once however often it is shown.
                    found = made.emplace(image.path, MakeBitmaps(image, bitmaps)).first;
                    if (bitmaps.Bytes() > kMaxBitmapBytes)
                        throw ImportError(source_.Name() +
                                          ": the pictures of the book take more than " +
                                          std::to_string(kMaxBitmapBytes / (1024 * 1024)) + " MiB");
                }
                if (!found->second)
                    continue; // left out, with a warning; its caption stays as text
                const ImageBitmaps& bitmap = *found->second;
                longCaptions += Characters(image.caption) > kMaxCaptionChars;
                PictureRecord picture;
                picture.page = static_cast<int>(p);
                picture.number = ++number;
                picture.caption = DecodedCaption(image, number);
                picture.smallWidth = bitmap.smallWidth;
                picture.smallHeight = bitmap.smallHeight;
                picture.largeWidth = bitmap.largeWidth;
                picture.largeHeight = bitmap.largeHeight;
                picture.smallBitmap = bitmap.smallBitmap;
                picture.largeBitmap = bitmap.largeBitmap;
                pictureNumber_[piece.document][piece.block] = number;
                book.pictures.push_back(std::move(picture));
            }
        }
        WarnCut(longCaptions, "picture captions are");
    }

    // The two bitmaps of image (a drawing drawn at the large size at most),
    // kept in bitmaps; the decoded pixels go as soon as they are encoded.
    // A drawing that cannot be drawn (too costly, or refused as unsafe) is
    // left out with a warning, as a reader would skip it; an image that
    // does not decode refuses the book.
    std::optional<ImageBitmaps> MakeBitmaps(const DocumentImage& image, BitmapPool& bitmaps) {
        std::string error;
        // A drawing is either written out in the document or a file known by its path. Both count
        // as drawings when they fail, so neither refuses the book.
        const bool drawing = !image.svg.empty() || IsSvgPath(image.path);
        std::optional<RgbImage> rgb =
            !image.svg.empty() ? RenderSvg(image.svg, kLargePictureSide, error)
            : drawing          ? RenderSvg(source_.Read(image.path), kLargePictureSide, error)
                               : DecodeImage(source_.Read(image.path), error, true);
        if (!rgb && drawing) {
            report_.warnings.push_back(image.path + ": the drawing is left out: " + error);
            return std::nullopt;
        }
        if (!rgb)
            throw ImportError(source_.Name() + ": " + image.path + ": " + error);
        ImageBitmaps made;
        {
            // The block ends the life of the small pixels before the large ones are made.
            const RgbImage small = FitWithin(*rgb, kSmallPictureSide, kSmallPictureSide);
            made.smallWidth = small.width;
            made.smallHeight = small.height;
            // An image that fits both sides unscaled gives the same bytes here and below, and the
            // pool then keeps one copy for the two sizes.
            made.smallBitmap = bitmaps.Keep(EncodeBitmapFile(small));
        }
        const RgbImage large = FitWithin(*rgb, kLargePictureSide, kLargePictureSide);
        // The large pixels are a copy of their own even when nothing was scaled, so the decoded
        // image can go before the encoding takes more memory.
        rgb.reset();
        made.largeWidth = large.width;
        made.largeHeight = large.height;
        made.largeBitmap = bitmaps.Keep(EncodeBitmapFile(large));
        return made;
    }

    void AddContentsEntry(BookData& book, std::vector<int>& parents, const std::string& title,
                          int depth, int page) {
        // MakeContents has already counted an entry without a page as lost, so it is dropped in
        // silence.
        if (page < 0)
            return;
        // An entry without a title leaves parents as it was, so entries meant to go under it
        // attach to the nearest one kept above.
        if (title.empty()) {
            ++untitledContents_;
            return;
        }
        longContents_ += Characters(title) > kMaxCaptionChars;
        const std::string label = CutToCharacters(title, kMaxCaptionChars);
        if (book.contents.size() >= kMaxContentsEntries)
            throw ImportError(source_.Name() + ": more than " +
                              std::to_string(kMaxContentsEntries) + " contents entries");
        // An entry can be at most one level below the one before it, so that a parent exists at
        // every level. Depths 0, 2, 1 become 0, 1, 1: the second entry goes under the first, and
        // cutting parents back to one puts the third there too.
        depth = std::min(depth, static_cast<int>(parents.size()));
        parents.resize(static_cast<std::size_t>(depth));
        ContentsEntry entry;
        // Ids count from 1 in list order, which leaves 0 to mean no parent.
        entry.id = static_cast<int>(book.contents.size() + 1);
        entry.parentId = parents.empty() ? 0 : parents.back();
        entry.page = page;
        entry.title = label;
        parents.push_back(entry.id);
        book.contents.push_back(std::move(entry));
    }

    void MakeContents(BookData& book) {
        std::vector<int> parents;
        if (outline_.toc) {
            std::size_t lost = 0;
            for (const TocEntry& entry : *outline_.toc) {
                const int page = TargetPage(entry.path, entry.fragment);
                lost += page < 0;
                AddContentsEntry(book, parents, entry.title, entry.depth, page);
            }
            if (lost > 0)
                report_.warnings.push_back(std::to_string(lost) +
                                           " contents entries lead outside the text; left out");
            // Far fewer entries than documents: the book's own contents
            // lead to little of it, and its headings serve a reader better.
            const std::size_t fromToc = book.contents.size();
            // With 10 documents that have blocks, 4 entries are too few (8 < 10) while 5 are
            // enough. This compares the entries kept, after lost and untitled ones have gone.
            if (fromToc * 2 < DocumentsWithText()) {
                std::vector<ContentsEntry> toc = std::move(book.contents);
                // The two counts belong to the list in use. They are set aside with it and come
                // back with it, so that the warnings further down speak of the list the book
                // really gets.
                const std::size_t untitled = untitledContents_;
                const std::size_t longTitles = longContents_;
                book.contents.clear();
                untitledContents_ = 0;
                longContents_ = 0;
                HeadingContents(book);
                // The headings must give more entries, not just as many; on a tie the book's own
                // contents stay.
                if (book.contents.size() > fromToc) {
                    report_.warnings.push_back(
                        "the book's contents lead to " + std::to_string(fromToc) + " places in " +
                        std::to_string(DocumentsWithText()) +
                        " documents; the contents are made from the headings instead");
                } else {
                    book.contents = std::move(toc);
                    untitledContents_ = untitled;
                    longContents_ = longTitles;
                }
            }
        } else {
            HeadingContents(book);
        }
        WarnCut(longContents_, "contents titles are");
        if (untitledContents_ > 0)
            report_.warnings.push_back(std::to_string(untitledContents_) +
                                       " contents entries have no title; left out");
        book.hasContents = !book.contents.empty();
    }

    void HeadingContents(BookData& book) {
        std::vector<int> parents;
        for (std::size_t p = 1; p < plans_.size(); ++p)
            for (const BlockPiece& piece : plans_[p].pieces) {
                const TextBlock& block = documents_[piece.document].blocks[piece.block];
                // A heading long enough to be cut over several pages is entered once, at its first
                // piece. Level 1 becomes depth 0.
                if (block.level > 0 && piece.from == 0)
                    AddContentsEntry(book, parents, block.text, block.level - 1,
                                     static_cast<int>(p));
            }
    }

    std::size_t DocumentsWithText() const {
        std::size_t count = 0;
        // One block of whatever kind is enough, a picture included.
        for (const HtmlDocument& document : documents_)
            count += !document.blocks.empty();
        return count;
    }

    std::string TitlePage(const BookData& book) const {
        TextBlock title;
        title.text = book.title;
        std::string markup = "<H1>" + StyledMarkup(title, 0, title.text.size(), {}) + "</H1>";
        if (!book.author.empty()) {
            TextBlock author;
            author.text = book.author;
            markup += "<P><I>" + StyledMarkup(author, 0, author.text.size(), {}) + "</I>";
        }
        int first = 1;
        TextBlock begin;
        begin.text = "Begin reading";
        // The link bears the title of the first contents entry and leads to its page. Without
        // contents it says "Begin reading" and leads to page 1.
        for (const ContentsEntry& entry : book.contents)
            if (entry.page >= 1) {
                first = entry.page;
                begin.text = entry.title;
                break;
            }
        markup += "<P><A href=page" + std::to_string(first) + ">" +
                  StyledMarkup(begin, 0, begin.text.size(), {}) + "</A>";
        return markup;
    }

    // The list and table tags between the blocks of a page: each list the
    // block stands in open, the others closed, innermost first.
    static void Enclose(std::string& markup, std::vector<ListLevel>& lists, int& table,
                        const std::vector<ListLevel>& wantedLists, int wantedTable) {
        // lists and table say what is open now and are changed to what is wanted. Going from lists
        // A and B to A and C closes B, opens C and leaves A alone.
        std::size_t common = 0;
        while (common < lists.size() && common < wantedLists.size() &&
               lists[common] == wantedLists[common])
            ++common;
        // The table is closed ahead of the lists, so a list that has to end never closes round an
        // open table. When the same table is still wanted after that, it is opened anew below.
        if (table >= 0 && (wantedTable != table || common < lists.size())) {
            markup += "</TABLE>";
            table = -1;
        }
        for (; lists.size() > common; lists.pop_back())
            markup += lists.back().ordered ? "</OL>" : "</UL>";
        for (; lists.size() < wantedLists.size(); lists.push_back(wantedLists[lists.size()]))
            markup += wantedLists[lists.size()].ordered ? "<OL>" : "<UL>";
        if (wantedTable >= 0 && table != wantedTable) {
            markup += "<TABLE>";
            table = wantedTable;
        }
    }

    std::string PageMarkup(std::size_t page) const {
        static const std::vector<PlaceName> kNoPlaces;
        std::string markup;
        // Nothing is open when a page begins, so a list or table that runs over from the page
        // before is opened again here.
        std::vector<ListLevel> lists;
        int table = -1;
        for (const BlockPiece& piece : plans_[page].pieces) {
            const HtmlDocument& document = documents_[piece.document];
            const TextBlock& block = document.blocks[piece.block];
            const auto found = places_[piece.document].find(piece.block);
            const std::vector<PlaceName>& places =
                found == places_[piece.document].end() ? kNoPlaces : found->second;
            Enclose(markup, lists, table, block.lists, block.table);
            if (block.picture >= 0) {
                const DocumentImage& image =
                    document.images[static_cast<std::size_t>(block.picture)];
                const auto numbered = pictureNumber_[piece.document].find(piece.block);
                if (numbered == pictureNumber_[piece.document].end()) {
                    // A drawing left out: its caption, if any, as text.
                    markup += "<P>";
                    // Links were resolved before drawings were tried, so places may be named even
                    // on one that was left out; they are still written, for those links to find.
                    for (const PlaceName& place : places)
                        markup += "<TARGET " + place.name + ">";
                    if (!image.caption.empty()) {
                        TextBlock caption;
                        caption.text = CutToCharacters(image.caption, kMaxCaptionChars);
                        markup +=
                            "<I>" + StyledMarkup(caption, 0, caption.text.size(), {}) + "</I>";
                    }
                    continue;
                }
                const int number = numbered->second;
                TextBlock label;
                label.text = "Picture " + std::to_string(number);
                // The commas stay in this label, while the caption in the picture's record has
                // them replaced. The number is the same in both.
                if (!image.caption.empty())
                    label.text += ": " + CutToCharacters(image.caption, kMaxCaptionChars);
                markup += "<P>";
                for (const PlaceName& place : places)
                    markup += "<TARGET " + place.name + ">";
                markup += "<I><A href=picture" + std::to_string(number) + ">" +
                          StyledMarkup(label, 0, label.text.size(), {}) + "</A></I>";
                continue;
            }
            const std::string text =
                StyledMarkup(block, piece.from, piece.to, linkTargets_[piece.document], places);
            // The order of these tests decides: a heading inside a table is written as a heading.
            // A list item that runs over to another page gets its mark on the first piece only,
            // and the rest follows as plain paragraphs.
            if (block.level > 0) {
                const std::string level = std::to_string(block.level);
                markup += "<H" + level + ">" + text + "</H" + level + ">";
            } else if (block.table >= 0) {
                markup += "<P><TR>" + text;
            } else if (block.listItem && piece.from == 0) {
                markup += "<P><LI>" + text;
            } else {
                markup += "<P>" + text;
            }
        }
        // Closes whatever is still open, so that each page's markup is complete in itself.
        Enclose(markup, lists, table, {}, -1);
        return markup;
    }

    BookSource& source_;
    const BookOutline& outline_;
    ImportProgress* progress_;
    ImportReport& report_;
    std::size_t steps_ = 0;
    std::size_t stepsDone_ = 0;
    std::size_t longContents_ = 0;
    std::size_t untitledContents_ = 0;
    // In the outline's order; the fields below that are kept per document use the same index.
    std::vector<HtmlDocument> documents_;
    std::map<std::string, std::size_t> documentIndex_;
    // The index is the page number. Page 0 keeps an empty plan, as TitlePage writes it without
    // one.
    std::vector<PagePlan> plans_;
    // The page on which the block starts, with one more entry for the document's end.
    std::vector<std::vector<int>> blockPage_;                           // per document, per block
    std::vector<std::map<std::size_t, int>> pictureNumber_;             // per document, per block
    // In the order of the document's own links, one target for each, with page -1 for those that
    // lead outside the book.
    std::vector<std::vector<LinkTarget>> linkTargets_;                  // per document, per link
    std::vector<std::map<std::size_t, std::vector<PlaceName>>> places_; // per document, per block
};

} // namespace

std::size_t CountIndexWords(const std::vector<IndexRow>& index) {
    std::unordered_set<std::string> words;
    // Rows whose words give the same key count as one word.
    for (const IndexRow& row : index)
        words.insert(IndexWordKey(row.word));
    return words.size();
}

BookData BuildBook(BookSource& source, const BookOutline& outline, ImportProgress* progress,
                   ImportReport& report) {
    // A new Builder for each call, so nothing is carried over from one book to the next.
    return Builder(source, outline, progress, report).Build();
}

} // namespace ulklibrary
