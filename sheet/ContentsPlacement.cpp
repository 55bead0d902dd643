/*
 * Turns a flat run of entries into tree positions in one pass, remembering for an id nothing but
 * the index of its newest entry.
 */
#include "ContentsPlacement.h"

ContentsPlacement ContentsItemMap::Place(const ContentsEntry& entry) {
    ContentsPlacement placement;
    if (entry.parentId != 0) {
        const auto parent = itemOfId_.find(entry.parentId);
        if (parent != itemOfId_.end()) {
            placement.parent = parent->second;
            placement.image = ContentsImageYellowPage;
        }
    }
    // Stored after the lookup above, so an entry naming its own id as parent cannot go under
    // itself.
    itemOfId_[entry.id] = placed_++;
    return placement;
}

std::vector<ContentsPlacement> PlaceContentsEntries(std::span<const ContentsEntry> entries) {
    ContentsItemMap map;
    std::vector<ContentsPlacement> placements;
    placements.reserve(entries.size());
    for (const ContentsEntry& entry : entries) {
        placements.push_back(map.Place(entry));
    }
    return placements;
}
