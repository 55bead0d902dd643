#include "VisibleText.h"

#include "page/RunBuilder.h"
#include "page/TextRun.h"
#include "text/Windows1252.h"

#include <algorithm>

namespace ulklibrary {

namespace {

// Builds the text one reader character at a time and records a shift
// wherever the text and the reader's page stop moving in step.
class VisibleTextWriter {
public:
    explicit VisibleTextWriter(std::size_t capacity) { map_.text.reserve(capacity); }

    // One character of the reader's page.
    void Character(char c) {
        ++readerOffset_;
        if (!windows1252::IsWhitespace(c)) {
            map_.text.push_back(c);
            return;
        }
        if (!map_.text.empty() && map_.text.back() != ' ') {
            map_.text.push_back(' ');
            return;
        }
        MarkShift(); // collapsed into the blank before, or a leading blank
    }

    // A blank the reader does not have, so that words of two paragraphs
    // stay apart.
    void Separator() {
        if (map_.text.empty() || map_.text.back() == ' ')
            return;
        map_.text.push_back(' ');
        MarkShift();
    }

    VisibleTextMap Finish() {
        if (!map_.text.empty() && map_.text.back() == ' ') {
            map_.text.pop_back();
            // A shift after the dropped blank describes nothing any more.
            while (!map_.shifts.empty() && map_.shifts.back().visibleIndex > map_.text.size())
                map_.shifts.pop_back();
        }
        return std::move(map_);
    }

private:
    void MarkShift() {
        const VisibleTextMap::Shift shift{map_.text.size(), readerOffset_};
        if (!map_.shifts.empty() && map_.shifts.back().visibleIndex == shift.visibleIndex)
            map_.shifts.back() = shift;
        else
            map_.shifts.push_back(shift);
    }

    VisibleTextMap map_;
    int readerOffset_ = 0;
};

} // namespace

int VisibleTextMap::ReaderOffset(std::size_t index) const {
    const auto after = std::upper_bound(
        shifts.begin(), shifts.end(), index,
        [](std::size_t value, const Shift& shift) { return value < shift.visibleIndex; });
    if (after == shifts.begin())
        return static_cast<int>(index);
    const Shift& shift = *(after - 1);
    return shift.readerOffset + static_cast<int>(index - shift.visibleIndex);
}

VisibleTextMap MapVisibleText(std::string_view markup) {
    VisibleTextWriter writer(markup.size());
    // The reader's own run builder, so that both agree on every character.
    RunBuilder builder(markup.data(), static_cast<unsigned int>(markup.size()));
    MarkupRun run;
    while (builder.NextRun(run)) {
        if (run.leadingBlank) {
            writer.Character(' ');
        } else if ((run.flags & RUN_PARAGRAPH) &&
                   !windows1252::IsWhitespace(run.tokenText.front())) {
            writer.Separator();
        }
        for (const char c : run.tokenText)
            writer.Character(c);
    }
    return writer.Finish();
}

std::string VisibleText(std::string_view markup) {
    return MapVisibleText(markup).text;
}

} // namespace ulklibrary
