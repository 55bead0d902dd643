#include "VisibleText.h"

#include "page/RunBuilder.h"
#include "page/TextRun.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <algorithm>

namespace ulklibrary {

namespace {

// Builds the text one reader character at a time and records a shift
// wherever the text and the reader's page stop moving in step.
class VisibleTextWriter {
public:
    explicit VisibleTextWriter(std::size_t capacity) { map_.text.reserve(capacity); }

    // One character of the reader's page, with its UTF-8 bytes.
    void Character(std::string_view bytes) {
        ++readerOffset_;
        if (bytes.size() > 1 || !windows1252::IsWhitespace(bytes.front())) {
            Push(bytes);
            return;
        }
        if (!map_.text.empty() && map_.text.back() != ' ') {
            Push(" ");
            return;
        }
        MarkShift(); // collapsed into the blank before, or a leading blank
    }

    // A blank the reader does not have, so that words of two paragraphs
    // stay apart.
    void Separator() {
        if (map_.text.empty() || map_.text.back() == ' ')
            return;
        Push(" ");
        MarkShift();
    }

    VisibleTextMap Finish() {
        if (!map_.text.empty() && map_.text.back() == ' ') {
            map_.text.pop_back();
            --characters_;
            // A shift after the dropped blank describes nothing any more.
            while (!map_.shifts.empty() && map_.shifts.back().visibleIndex > characters_)
                map_.shifts.pop_back();
        }
        std::size_t characters = 0;
        for (std::size_t at = 0; at < map_.text.size(); ++at) {
            if (at % VisibleTextMap::kCheckpointBytes == 0)
                map_.checkpoints.push_back(characters);
            characters += !utf8::IsContinuation(static_cast<unsigned char>(map_.text[at]));
        }
        return std::move(map_);
    }

private:
    void Push(std::string_view bytes) {
        map_.text.append(bytes);
        ++characters_;
    }

    void MarkShift() {
        const VisibleTextMap::Shift shift{characters_, readerOffset_};
        if (!map_.shifts.empty() && map_.shifts.back().visibleIndex == shift.visibleIndex)
            map_.shifts.back() = shift;
        else
            map_.shifts.push_back(shift);
    }

    VisibleTextMap map_;
    std::size_t characters_ = 0; // of map_.text
    int readerOffset_ = 0;
};

} // namespace

std::size_t VisibleTextMap::CharacterIndex(std::size_t index) const {
    index = std::min(index, text.size());
    const std::size_t checkpoint =
        std::min(index / kCheckpointBytes, checkpoints.size() - (checkpoints.empty() ? 0 : 1));
    std::size_t characters = checkpoints.empty() ? 0 : checkpoints[checkpoint];
    for (std::size_t at = checkpoints.empty() ? 0 : checkpoint * kCheckpointBytes; at < index; ++at)
        characters += !utf8::IsContinuation(static_cast<unsigned char>(text[at]));
    if (index < text.size() && utf8::IsContinuation(static_cast<unsigned char>(text[index])))
        --characters; // inside the character counted at its first byte
    return characters;
}

int VisibleTextMap::ReaderOffset(std::size_t index) const {
    const std::size_t character = CharacterIndex(index);
    const auto after = std::upper_bound(
        shifts.begin(), shifts.end(), character,
        [](std::size_t value, const Shift& shift) { return value < shift.visibleIndex; });
    if (after == shifts.begin())
        return static_cast<int>(character);
    const Shift& shift = *(after - 1);
    return shift.readerOffset + static_cast<int>(character - shift.visibleIndex);
}

VisibleTextMap MapVisibleText(std::string_view markup) {
    VisibleTextWriter writer(markup.size());
    // The reader's own run builder, so that both agree on every character.
    RunBuilder builder(markup.data(), static_cast<unsigned int>(markup.size()));
    MarkupRun run;
    while (builder.NextRun(run)) {
        if (run.leadingBlank) {
            writer.Character(" ");
        } else if ((run.flags & RUN_PARAGRAPH) &&
                   !windows1252::IsWhitespace(run.tokenText.front())) {
            writer.Separator();
        }
        for (std::size_t at = 0; at < run.tokenText.size();) {
            const utf8::Decoded character = utf8::DecodeAt(run.tokenText, at);
            // A malformed byte is one character for the reader too; the text
            // stays valid UTF-8 with U+FFFD in its place.
            const bool malformed =
                character.codePoint == utf8::kReplacement && character.length == 1;
            writer.Character(malformed ? std::string_view("\xEF\xBF\xBD")
                                       : run.tokenText.substr(at, character.length));
            at += character.length;
        }
    }
    return writer.Finish();
}

std::string VisibleText(std::string_view markup) {
    return MapVisibleText(markup).text;
}

} // namespace ulklibrary
