#include "IndexBuilder.h"

#include "Chapters.h"
#include "VisibleText.h"
#include "server/common/Limits.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ulklibrary {

namespace {

constexpr std::size_t kContextBytes = 30;
constexpr std::size_t kMinWordBytes = 3;

bool IsNumber(std::string_view word) {
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string ChapterLabel(const std::vector<ContentsEntry>& contents, int page) {
    const ContentsEntry* chapter = ChapterOfPage(contents, page);
    return chapter ? chapter->title : std::string();
}

std::string ContextAround(std::string_view visibleText, std::size_t start, std::size_t length) {
    std::size_t from = start > kContextBytes ? start - kContextBytes : 0;
    std::size_t to = std::min(visibleText.size(), start + length + kContextBytes);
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
        std::size_t i = 0;
        while (i < text.size()) {
            if (!windows1252::IsWordByte(text[i])) {
                ++i;
                continue;
            }
            const std::size_t start = i;
            while (i < text.size() && windows1252::IsWordByte(text[i]))
                ++i;
            const std::string_view word = std::string_view(text).substr(start, i - start);
            if (word.size() < kMinWordBytes || IsNumber(word))
                continue;
            std::string key = windows1252::FoldCase(word);
            if (!seenOnPage.insert(key).second)
                continue;
            std::size_t& count = rowsPerWord[key];
            if (count == limits::kMaxIndexRowsPerWord)
                continue;
            ++count;
            rows.push_back({std::string(word), static_cast<int>(page), chapter,
                            ContextAround(text, start, word.size())});
        }
    }
    return rows;
}

} // namespace ulklibrary
