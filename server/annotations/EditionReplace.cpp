/*
 * Plans how users' highlights and notes move when a book's text is replaced, without writing to
 * the database. Both editions' pages are first reduced to visible text; highlights are then placed
 * by their words and surrounding context, grouped by user and new page and packed back into stored
 * record strings. Notes follow the picture they belong to, which is paired with a new one by image
 * digest or caption. What cannot be placed goes into the returned moves together with its old
 * position and text, and a line about it goes into the report.
 */
#include "EditionReplace.h"

#include "HighlightAnchoring.h"
#include "server/books/VisibleText.h"
#include "server/common/Limits.h"
#include "server/store/Database.h"
#include "server/store/StoredBitmaps.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ulklibrary {

// Has to run while the database still holds the old edition, since its pages, pictures and
// annotations are read from there. The report should come in fresh: highlights is assigned, but
// the other counters are incremented and the unplaced lines appended.
EditionMoves PlanEditionMoves(Database& database, int book, const BookData& newBook,
                              ReplaceReport& report) {
    std::map<std::int64_t, std::string> userNames;
    {
        auto query = database.Prepare("SELECT id, name FROM users");
        while (query->Step())
            userNames[query->Integer(0)] = query->Bytes(1);
    }
    // A page's position in this vector serves as its page number below, so the rows must come in
    // page order and be numbered from 0 without gaps.
    std::vector<VisibleTextMap> oldPages;
    {
        auto query = database.Prepare("SELECT markup FROM pages WHERE book = ? ORDER BY page");
        query->Bind(1, book);
        while (query->Step())
            oldPages.push_back(MapVisibleText(query->Bytes(0)));
    }
    std::vector<VisibleTextMap> newPages;
    newPages.reserve(newBook.pages.size());
    for (const std::string& markup : newBook.pages)
        newPages.push_back(MapVisibleText(markup));

    EditionMoves moves;
    // Highlights: each user's records, re-anchored one by one.
    struct Old {
        std::int64_t user;
        int page;
        StoredHighlight record;
    };
    // old, anchors and placements run in parallel: index i means the same highlight in all three,
    // so none of them may be reordered or filtered alone.
    std::vector<Old> old;
    {
        auto query =
            database.Prepare("SELECT \"user\", page, records FROM highlights WHERE book = ?");
        query->Bind(1, book);
        while (query->Step())
            for (StoredHighlight& record : ParseHighlightRecords(query->Bytes(2)))
                old.push_back(
                    {query->Integer(0), static_cast<int>(query->Integer(1)), std::move(record)});
    }
    std::vector<AnchoredHighlight> anchors;
    anchors.reserve(old.size());
    for (const Old& highlight : old)
        anchors.push_back({highlight.page, highlight.record.start, highlight.record.end});
    const std::vector<HighlightPlacement> placements = PlaceHighlights(oldPages, newPages, anchors);
    // Kept aside, never deleted: the highlight as the old edition had it.
    const auto keepAside = [&](const Old& highlight, const AnchoredHighlight& anchor,
                               const std::string& why) {
        // A record stored without text gets its words from the old page. A negative page turns
        // into a huge std::size_t in the cast and so fails the bound check too.
        EditionMoves::Unplaced kept;
        kept.user = highlight.user;
        kept.page = highlight.page;
        kept.start = highlight.record.start;
        kept.end = highlight.record.end;
        kept.text = highlight.record.text;
        if (kept.text.empty() && static_cast<std::size_t>(highlight.page) < oldPages.size())
            kept.text = HighlightedText(oldPages[static_cast<std::size_t>(highlight.page)], anchor);
        // The line must be built before kept is moved from, as it quotes kept.text.
        report.unplaced.push_back(userNames[kept.user] + "'s highlight \"" + kept.text +
                                  "\" (old page " + std::to_string(kept.page) + ")" + why);
        moves.unplaced.push_back(std::move(kept));
    };
    // (user, new page) -> (start, the old highlight placed there)
    std::map<std::pair<std::int64_t, int>, std::vector<std::pair<int, std::size_t>>> pages;
    report.highlights = old.size();
    for (std::size_t i = 0; i < old.size(); ++i) {
        // A highlight ends in one of three ways: placed, words found but context too weak, or
        // words not found. The share is reported as a rounded percentage, so a contextMatch of
        // 0.456 reads as 46%.
        const HighlightPlacement& placement = placements[i];
        if (placement.place)
            pages[{old[i].user, placement.place->page}].emplace_back(placement.place->start, i);
        else if (placement.textFound)
            keepAside(old[i], anchors[i],
                      "; its words stand elsewhere, but with " +
                          std::to_string(std::lround(placement.contextMatch * 100)) +
                          "% of the text round it (" +
                          std::to_string(std::lround(kMinContextMatch * 100)) + "% needed)");
        else
            keepAside(old[i], anchors[i], "; its words are gone");
    }
    for (auto& [key, onPage] : pages) {
        // Orders by new start; highlights with the same start keep their order in old, because the
        // index is the second half of the pair.
        std::sort(onPage.begin(), onPage.end());
        EditionMoves::PageHighlights page{key.first, key.second, {}};
        std::size_t records = 0;
        for (const auto& [start, i] : onPage) {
            const AnchoredHighlight& place = *placements[i].place;
            // The size test below leaves out the final "@@", which is erased once the page is
            // full. With "0,5,Hello@@" (11 bytes) held and "9,12,cat@@" (10) to add, it tests 19,
            // the length of "0,5,Hello@@9,12,cat".
            std::string record = std::to_string(place.start) + "," + std::to_string(place.end) +
                                 "," + old[i].record.text + "@@";
            // Several old pages may land on one new page. The reader can send
            // back no more than one upload holds, so what would overflow it
            // stays aside instead of being dropped by the reader's next save.
            if (records == limits::kMaxHighlightRecords ||
                page.records.size() + record.size() - 2 > limits::kMaxTextBytes) {
                keepAside(old[i], anchors[i], "; its new page holds as many as one upload can");
                // Goes on rather than stopping, since a shorter record later on the page may still
                // fit.
                continue;
            }
            ++records;
            ++report.placedHighlights;
            page.records += record;
        }
        // Happens when no record fitted; the erase below needs at least the two bytes of one "@@".
        if (records == 0)
            continue;
        page.records.erase(page.records.size() - 2); // nothing after the last record
        moves.highlights.push_back(std::move(page));
    }

    // Notes go with their pictures. The images are told apart by the
    // digests of their large bitmaps, which the store keeps, so that no old
    // bitmap is read.
    std::vector<PictureRecord> oldPictures;
    {
        auto query = database.Prepare("SELECT page, number, caption, large_digest FROM pictures "
                                      "WHERE book = ? ORDER BY page, number");
        query->Bind(1, book);
        while (query->Step()) {
            PictureRecord picture;
            picture.page = static_cast<int>(query->Integer(0));
            picture.number = static_cast<int>(query->Integer(1));
            picture.caption = query->Bytes(2);
            // Holds the digest, not the bitmap. MatchPictures only compares this field for
            // equality, so digests serve as well, provided both editions' are made the same way.
            picture.largeBitmap = query->Bytes(3);
            oldPictures.push_back(std::move(picture));
        }
    }
    std::vector<PictureRecord> newPictures;
    {
        // Keyed by the address of the bytes, so pictures that share one bitmap have it digested
        // once.
        std::map<const std::string*, SharedBitmap> digests; // one per bitmap held
        newPictures.reserve(newBook.pictures.size());
        for (const PictureRecord& picture : newBook.pictures) {
            PictureRecord keyed;
            keyed.caption = picture.caption;
            const std::string* bytes = &picture.largeBitmap.Bytes();
            auto found = digests.find(bytes);
            if (found == digests.end())
                found = digests.emplace(bytes, BitmapDigest(*bytes)).first;
            keyed.largeBitmap = found->second;
            // Page and number stay unset here; the position, the same as in newBook.pictures,
            // leads back to them.
            newPictures.push_back(std::move(keyed));
        }
    }
    // A new picture is given to at most one old picture, so notes of two old pictures never meet
    // on one.
    const std::vector<std::optional<std::size_t>> matches = MatchPictures(oldPictures, newPictures);
    auto query = database.Prepare("SELECT \"user\", page, number, text FROM notes WHERE book = ? "
                                  "ORDER BY \"user\", page, number");
    query->Bind(1, book);
    while (query->Step()) {
        ++report.notes;
        const int page = static_cast<int>(query->Integer(1));
        const int number = static_cast<int>(query->Integer(2));
        const auto picture =
            std::find_if(oldPictures.begin(), oldPictures.end(), [&](const PictureRecord& p) {
                return p.page == page && p.number == number;
            });
        const std::optional<std::size_t> match =
            picture == oldPictures.end()
                ? std::nullopt
                : matches[static_cast<std::size_t>(picture - oldPictures.begin())];
        if (match) {
            ++report.movedNotes;
            const PictureRecord& now = newBook.pictures[*match];
            moves.notes.push_back({query->Integer(0), now.page, now.number, query->Bytes(3)});
            continue;
        }
        // Reached when the picture found no partner, or when the old edition has no such picture,
        // in which case the caption stays empty.
        EditionMoves::Unplaced kept;
        kept.user = query->Integer(0);
        kept.note = true;
        kept.page = page;
        kept.number = number;
        kept.text = query->Bytes(3);
        kept.caption = picture == oldPictures.end() ? std::string() : picture->caption;
        report.unplaced.push_back(userNames[kept.user] + "'s note on picture " +
                                  std::to_string(number) + " of old page " + std::to_string(page));
        moves.unplaced.push_back(std::move(kept));
    }
    return moves;
}

} // namespace ulklibrary
