#include "IndexBuilder.h"

#include "Chapters.h"
#include "VisibleText.h"
#include "server/common/Limits.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unordered_map>
#include <unordered_set>

namespace ulklibrary {

namespace {

constexpr std::size_t kContextCharacters = 30;
constexpr std::size_t kMinWordCharacters = 3;
constexpr std::size_t kMinDictionaryWordCharacters = 2;

char32_t CodePointAt(std::string_view text, std::size_t at) {
    return utf8::DecodeAt(text, at).codePoint;
}

// The start of the character that ends at byte at (at > 0).
std::size_t PreviousStart(std::string_view text, std::size_t at) {
    std::size_t start = at - 1;
    for (int step = 0;
         step < 3 && start > 0 && utf8::IsContinuation(static_cast<unsigned char>(text[start]));
         ++step)
        --start;
    return start;
}

bool IsInRun(char32_t c) {
    return IsWordCharacter(c) || ContinuesWord(c);
}

// [start, end) of the run of word characters that goes on across at.
std::pair<std::size_t, std::size_t> RunAround(std::string_view text, std::size_t at) {
    std::size_t start = at;
    while (start > 0) {
        const std::size_t previous = PreviousStart(text, start);
        if (!IsInRun(CodePointAt(text, previous)))
            break;
        start = previous;
    }
    // Marks after no letter belong to no word.
    while (start < at) {
        const utf8::Decoded d = utf8::DecodeAt(text, start);
        if (IsWordCharacter(d.codePoint))
            break;
        start += d.length;
    }
    std::size_t end = at;
    while (end < text.size()) {
        const utf8::Decoded d = utf8::DecodeAt(text, end);
        if (!IsInRun(d.codePoint))
            break;
        end += d.length;
    }
    return {start, end};
}

// One word break iterator per thread: opening one loads its rules and
// dictionaries, far more work than a page.
UBreakIterator& WordBreakIterator() {
    thread_local const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* opened = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("cannot open ICU's word break iterator: ") +
                                     u_errorName(status));
        return std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>(opened, &ubrk_close);
    }();
    return *iterator;
}

// The word break iterator set on run (valid UTF-8; its offsets are bytes).
class RunBreaks {
public:
    explicit RunBreaks(std::string_view run) : iterator_(WordBreakIterator()) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&text_, run.data(), static_cast<std::int64_t>(run.size()), &status);
        ubrk_setUText(&iterator_, &text_, &status);
        if (U_FAILURE(status)) {
            utext_close(&text_);
            throw std::runtime_error(std::string("cannot break a text into words: ") +
                                     u_errorName(status));
        }
    }
    ~RunBreaks() { utext_close(&text_); }
    RunBreaks(const RunBreaks&) = delete;
    RunBreaks& operator=(const RunBreaks&) = delete;

    UBreakIterator& Iterator() { return iterator_; }

private:
    UBreakIterator& iterator_;
    UText text_ = UTEXT_INITIALIZER;
};

bool IsNumber(std::string_view word) {
    for (std::size_t i = 0; i < word.size();) {
        const utf8::Decoded d = utf8::DecodeAt(word, i);
        if (!u_isdigit(static_cast<UChar32>(d.codePoint)))
            return false;
        i += d.length;
    }
    return true;
}

bool HasDictionaryCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::DecodeAt(text, i);
        if (NeedsWordBreaks(d.codePoint))
            return true;
        i += d.length;
    }
    return false;
}

// Calls add(start, end) for each word of the run text[start, end).
template <typename Add>
void ForEachWordOfRun(std::string_view text, std::size_t start, std::size_t end, Add&& add) {
    const std::string_view run = text.substr(start, end - start);
    if (!HasDictionaryCharacter(run)) {
        add(start, end, kMinWordCharacters);
        return;
    }
    RunBreaks breaks(run);
    UBreakIterator& iterator = breaks.Iterator();
    std::int32_t from = ubrk_first(&iterator);
    for (std::int32_t to = ubrk_next(&iterator); to != UBRK_DONE;
         from = to, to = ubrk_next(&iterator)) {
        if (ubrk_getRuleStatus(&iterator) < UBRK_WORD_NONE_LIMIT)
            continue;
        const std::string_view word = run.substr(from, to - from);
        add(start + from, start + to,
            HasDictionaryCharacter(word) ? kMinDictionaryWordCharacters : kMinWordCharacters);
    }
}

// The folds of the characters of two bytes and fewer (Latin, Greek,
// Cyrillic, Hebrew, Arabic...), asked of ICU once: most of what a page
// holds, and a table lookup is several times cheaper than the call.
constexpr char32_t kTwoByteLimit = 0x800;
using TwoByteFoldTable = std::array<char32_t, kTwoByteLimit>;

// Greek drops its accents in capitals ("ΣΟΦΙΑ" is how "σοφία" is written
// in a heading), so a folded Greek vowel loses its tonos and dialytika: one
// character for one, of the same length, and no Windows-1252 text meets it.
char32_t WithoutGreekAccent(char32_t c) {
    switch (c) {
    case 0x03AC:
        return 0x03B1; // ά
    case 0x03AD:
        return 0x03B5; // έ
    case 0x03AE:
        return 0x03B7; // ή
    case 0x03AF:
    case 0x03CA:
    case 0x0390:
        return 0x03B9; // ί ϊ ΐ
    case 0x03CC:
        return 0x03BF; // ό
    case 0x03CD:
    case 0x03CB:
    case 0x03B0:
        return 0x03C5; // ύ ϋ ΰ
    case 0x03CE:
        return 0x03C9; // ώ
    default:
        return c;
    }
}

const TwoByteFoldTable& TwoByteFolds() {
    static const TwoByteFoldTable table = [] {
        TwoByteFoldTable folds{};
        for (std::size_t c = 0; c < folds.size(); ++c)
            folds[c] = WithoutGreekAccent(
                static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)));
        return folds;
    }();
    return table;
}

char32_t FoldOf(char32_t c) {
    return c < kTwoByteLimit
               ? TwoByteFolds()[c]
               : static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// FoldCase of text when the character at byte at folds to another length:
// done, the folded text before it, then each character appended.
std::string FoldedFrom(std::string_view text, std::string_view done, std::size_t at) {
    std::string folded(done);
    while (at < text.size()) {
        const utf8::Decoded d = utf8::DecodeAt(text, at);
        utf8::Append(folded, FoldOf(d.codePoint));
        at += d.length;
    }
    return folded;
}

// Calls found(start, end) for each run of word characters (and the marks
// that continue them) of text, in order: the runs the index and the word
// breaks of Find both read.
template <typename Found> void ForEachWordRun(std::string_view text, Found&& found) {
    std::size_t i = 0;
    while (i < text.size()) {
        utf8::Decoded d = utf8::DecodeAt(text, i);
        if (!IsWordCharacter(d.codePoint)) {
            i += d.length;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && IsInRun((d = utf8::DecodeAt(text, i)).codePoint))
            i += d.length;
        found(start, i);
    }
}

} // namespace

std::string FoldCase(std::string_view text) {
    // ASCII first, over the whole text in one loop the compiler vectorises
    // (it leaves every other byte as it is): most of a Latin page.
    std::string folded(text);
    char* const data = folded.data();
    const std::size_t size = folded.size();
    for (std::size_t k = 0; k < size; ++k) {
        const auto byte = static_cast<unsigned char>(data[k]);
        data[k] = static_cast<char>(byte + (static_cast<unsigned>(byte - 'A') < 26u ? 32 : 0));
    }
    // Then the other characters, in place while each folds to as many bytes
    // (almost all do), else from there on into a new string.
    std::string encoded;
    for (std::size_t i = 0; i < size;) {
        if (static_cast<unsigned char>(data[i]) < 0x80) {
            ++i;
            continue;
        }
        const utf8::Decoded d = utf8::DecodeAt(text, i);
        const bool malformed = d.codePoint == utf8::kReplacement && d.length == 1;
        const char32_t fold = FoldOf(d.codePoint);
        if (fold != d.codePoint || malformed) {
            encoded.clear();
            utf8::Append(encoded, fold);
            if (encoded.size() != d.length)
                return FoldedFrom(text, std::string_view(folded).substr(0, i), i);
            std::copy(encoded.begin(), encoded.end(), data + i);
        }
        i += d.length;
    }
    return folded;
}

bool IsWordCharacter(char32_t c) {
    // The code page's characters lie below U+2200 (its last is U+2122).
    if (const int byte = c < 0x2200 ? windows1252::ByteFor(c) : -1; byte >= 0)
        return windows1252::IsWordByte(static_cast<char>(byte));
    return c == '_' || (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_ND_MASK)) != 0;
}

bool ContinuesWord(char32_t c) {
    return c == 0x200C || c == 0x200D || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK);
}

bool NeedsWordBreaks(char32_t c) {
    if (c < 0x0E00) // Thai is the first of them
        return false;
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(static_cast<UChar32>(c), &status)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_THAI:
    case USCRIPT_LAO:
    case USCRIPT_KHMER:
    case USCRIPT_MYANMAR:
        return true;
    default:
        return false;
    }
}

bool WordCharacterBefore(std::string_view text, std::size_t at) {
    while (at > 0) {
        at = PreviousStart(text, at);
        const char32_t c = CodePointAt(text, at);
        if (IsWordCharacter(c))
            return true;
        if (!ContinuesWord(c))
            return false;
    }
    return false;
}

bool WordCharacterAt(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return false;
    const char32_t c = CodePointAt(text, at);
    return IsWordCharacter(c) || (ContinuesWord(c) && WordCharacterBefore(text, at));
}

bool IsDictionaryWordBreak(std::string_view text, std::size_t at) {
    if (at == 0 || at >= text.size())
        return false;
    if (!NeedsWordBreaks(CodePointAt(text, PreviousStart(text, at))) &&
        !NeedsWordBreaks(CodePointAt(text, at)))
        return false;
    if (!WordCharacterBefore(text, at) || !WordCharacterAt(text, at))
        return false;
    const auto [start, end] = RunAround(text, at);
    const std::string_view run = text.substr(start, end - start);
    if (!HasDictionaryCharacter(run))
        return false;
    RunBreaks breaks(run);
    return ubrk_isBoundary(&breaks.Iterator(), static_cast<std::int32_t>(at - start)) != 0;
}

std::vector<std::size_t> DictionaryWordBreaks(std::string_view text) {
    std::vector<std::size_t> breaks;
    // The runs as BuildIndex reads them: those RunAround finds from inside.
    ForEachWordRun(text, [&](std::size_t start, std::size_t end) {
        const std::string_view run = text.substr(start, end - start);
        if (!HasDictionaryCharacter(run))
            return;
        RunBreaks runBreaks(run);
        UBreakIterator& iterator = runBreaks.Iterator();
        ubrk_first(&iterator);
        for (std::int32_t at = ubrk_next(&iterator);
             at != UBRK_DONE && static_cast<std::size_t>(at) < run.size();
             at = ubrk_next(&iterator)) {
            const std::size_t place = start + static_cast<std::size_t>(at);
            if (NeedsWordBreaks(CodePointAt(text, PreviousStart(text, place))) ||
                NeedsWordBreaks(CodePointAt(text, place)))
                breaks.push_back(place);
        }
    });
    return breaks;
}

std::string ChapterLabel(const std::vector<ContentsEntry>& contents, int page) {
    const ContentsEntry* chapter = ChapterOfPage(contents, page);
    return chapter ? chapter->title : std::string();
}

std::string ContextAround(std::string_view visibleText, std::size_t start, std::size_t length) {
    std::size_t from = start;
    for (std::size_t n = 0; n < kContextCharacters && from > 0; ++n)
        from = PreviousStart(visibleText, from);
    std::size_t to = start + length;
    for (std::size_t n = 0; n < kContextCharacters && to < visibleText.size(); ++n)
        to += utf8::DecodeAt(visibleText, to).length;
    // Whole words only: move the cuts inwards to the nearest blank.
    if (from > 0) {
        const std::size_t blank = visibleText.find(' ', from);
        if (blank != std::string_view::npos && blank < start)
            from = blank + 1;
    }
    if (to < visibleText.size()) {
        const std::size_t blank = visibleText.rfind(' ', to);
        if (blank != std::string_view::npos && blank >= start + length)
            to = blank;
    }
    // Nor a letter without its marks: a cut moves inwards past them.
    while (from > 0 && from < start && ContinuesWord(CodePointAt(visibleText, from)))
        from += utf8::DecodeAt(visibleText, from).length;
    while (to < visibleText.size() && to > start + length &&
           ContinuesWord(CodePointAt(visibleText, to)))
        to = PreviousStart(visibleText, to);
    std::string context;
    if (from > 0)
        context += "...";
    context += visibleText.substr(from, to - from);
    if (to < visibleText.size())
        context += "...";
    return context;
}

std::vector<IndexRow> BuildIndex(const std::vector<std::string>& pageMarkup,
                                 const std::vector<ContentsEntry>& contents) {
    std::vector<IndexRow> rows;
    std::unordered_map<std::string, std::size_t> rowsPerWord;
    for (std::size_t page = 0; page < pageMarkup.size(); ++page) {
        const std::string text = VisibleText(pageMarkup[page]);
        const std::string chapter = ChapterLabel(contents, static_cast<int>(page));
        std::unordered_set<std::string> seenOnPage;
        const auto add = [&](std::size_t start, std::size_t end, std::size_t minCharacters) {
            const std::string_view word = std::string_view(text).substr(start, end - start);
            if (utf8::CountCodePoints(word) < minCharacters || IsNumber(word))
                return;
            std::string key = IndexWordKey(word);
            if (!seenOnPage.insert(key).second)
                return;
            std::size_t& count = rowsPerWord[key];
            if (count == limits::kMaxIndexRowsPerWord)
                return;
            ++count;
            rows.push_back({std::string(word), static_cast<int>(page), chapter,
                            ContextAround(text, start, word.size())});
        };
        ForEachWordRun(text, [&](std::size_t start, std::size_t end) {
            ForEachWordOfRun(text, start, end, add);
        });
    }
    return rows;
}

} // namespace ulklibrary
