// Feeds arbitrary bytes to the contents and index readers as replies, and
// places whatever contents entries they deliver: neither may crash, loop or
// deliver a field that holds its own separator. Cuts them at a limit of
// half their length too: what is kept is a start of the reply, within the
// limit, and ends at a line end once cut.
#include "sheet/ContentsPlacement.h"
#include "sheet/ContentsReader.h"
#include "sheet/IndexReader.h"
#include "sheet/ReplyLimits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);

    ContentsReader contents(reply);
    std::vector<ContentsEntry> entries;
    ContentsEntry entry;
    while (contents.ReadContentsLine(entry)) {
        if (entry.title.find('\t') != std::string::npos || entries.size() > size) {
            std::abort();
        }
        entries.push_back(entry);
    }
    const std::vector<ContentsPlacement> placements = PlaceContentsEntries(entries);
    for (std::size_t i = 0; i < placements.size(); ++i) {
        // A parent always comes before the entries placed under it.
        if (placements[i].parent >= static_cast<int>(i)) {
            std::abort();
        }
    }

    IndexReader index(reply);
    IndexRow row;
    std::size_t rows = 0;
    while (index.ReadIndexRow(row)) {
        if (row.word.find('\t') != std::string::npos ||
            row.chapter.find('\t') != std::string::npos ||
            row.chapter.find('\n') != std::string::npos || ++rows > size) {
            std::abort();
        }
    }

    for (const bool replyCut : {false, true}) {
        const ReplyPart part = ReplyWithinBytes(reply, size / 2, replyCut);
        if (part.text.size() > size / 2 || reply.substr(0, part.text.size()) != part.text ||
            (part.cut && !part.text.empty() && part.text.back() != '\n')) {
            std::abort();
        }
    }
    return 0;
}
