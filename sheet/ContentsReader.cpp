/*
 * Cuts entries out of a reply by finding an entry's four separators first and filling its fields
 * after that, with position_ carrying the place from call to call.
 */
#include "ContentsReader.h"

// numbers_ is made from the shortened view, which relies on reply_ being declared before it.
ContentsReader::ContentsReader(std::string_view reply)
    : reply_(reply.substr(0, reply.find('\0'))), numbers_(reply_) {}

bool ContentsReader::ReadContentsLine(ContentsEntry& entry) {
    constexpr auto npos = std::string_view::npos;
    const std::size_t idTab = reply_.find('\t', position_);
    if (idTab == npos) {
        return false;
    }
    const std::size_t parentTab = reply_.find('\t', idTab + 1);
    if (parentTab == npos) {
        return false;
    }
    const std::size_t titleTab = reply_.find('\t', parentTab + 1);
    if (titleTab == npos) {
        return false;
    }
    const std::size_t lineEnd = reply_.find('\n', titleTab + 1);
    if (lineEnd == npos) {
        return false;
    }
    // Nothing has changed up to here, so an incomplete entry leaves both the caller's record and
    // position_ as they were.
    entry.id = numbers_.ReadAt(position_);
    entry.parentId = numbers_.ReadAt(idTab + 1);
    entry.title.assign(reply_.substr(parentTab + 1, titleTab - parentTab - 1));
    entry.page = numbers_.ReadAt(titleTab + 1);
    position_ = lineEnd + 1;
    return true;
}
