#pragma once

#include "ContentsEntry.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

// Where each entry of a contents list goes in the tree, and with which image.
// An entry goes under the latest earlier entry whose id is its parentId; with
// parentId 0, or an id not met before it, it goes to the top level. An id
// met twice names the newer entry from then on.
enum ContentsImage : int {
    ContentsImageBook = 0,       // an open book: a top-level entry
    ContentsImageYellowPage = 1, // a page with a yellow band: an entry under another
    ContentsImageCyanPage = 2,   // in the image list, unused
    ContentsImageGreenPage = 3,  // in the image list, unused
};

struct ContentsPlacement {
    int parent = -1; // index of the entry it goes under; -1: the top level
    ContentsImage image = ContentsImageBook;
};

// Places the entries one by one, as they come; Place(entry) answers for the
// entry given now, in the light of those given before.
class ContentsItemMap {
public:
    ContentsPlacement Place(const ContentsEntry& entry);

private:
    std::unordered_map<std::int32_t, int> itemOfId_; // entry id -> index of its newest entry
    int placed_ = 0;
};

std::vector<ContentsPlacement> PlaceContentsEntries(std::span<const ContentsEntry> entries);
