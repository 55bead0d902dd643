/*
 * Builds repeatable pages of markup from tables of words, one table per language. A single
 * generator appends paragraphs until a byte target is met, drawing words and styles from a
 * pseudo-random sequence that restarts at the same seed on each call. The Latin page is built as
 * Windows-1252 bytes and converted to UTF-8 afterwards; the Russian and Japanese pages are
 * returned as generated.
 */
#include "SampleMarkup.h"

#include "text/Windows1252.h"

#include <array>
#include <cstdint>

namespace {

// What a sample page is made of in one language.
struct SampleScript {
    // A table with fewer than 16 entries still compiles, but leaves null pointers at its end that
    // the generator would append to a string.
    std::array<const char*, 16> words;
    std::array<const char*, 3> headings; // H1, H2, H3
    const char* wordBreak;               // between words
    const char* clauseBreak;             // after every thirteenth word
};

// Paragraphs of plain, bold and italic words, links and three levels of
// headings, the same for the same size and script.
std::string MakeMarkup(std::size_t bytes, const SampleScript& script) {
    std::string page;
    page.reserve(bytes + 256);
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps modulo 2^32. The lowest bits of such a sequence repeat quickly, so
    // the shift drops eight of them before remainders are taken.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int paragraph = 0;
    // The size is tested only between paragraphs, so the page ends on a closed one and may pass
    // the target; a target of 0 gives an empty page.
    while (page.size() < bytes) {
        // Paragraphs 0 and 12 follow an H1, 5 and 17 an H2, 9 and 21 an H3.
        switch (paragraph++ % 12) {
        case 0:
            page += std::string("<H1>") + script.headings[0] + "</H1>\n";
            break;
        case 5:
            page += std::string("<H2>") + script.headings[1] + "</H2>\n";
            break;
        case 9:
            page += std::string("<H3>") + script.headings[2] + "</H3>\n";
            break;
        default:
            break;
        }
        page += "<P>";
        const int words = 40 + static_cast<int>(next() % 60);
        for (int w = 0; w < words; ++w) {
            // Each word takes two draws, the word and then its style; an extra draw would change
            // the rest of the page.
            const char* word = script.words[next() % script.words.size()];
            switch (next() % 20) {
            case 0:
                page += "<B>";
                page += word;
                page += "</B>";
                break;
            case 1:
                page += "<I>";
                page += word;
                page += "</I>";
                break;
            case 2:
                page += "<A href=page12.book3>";
                page += word;
                page += "</A>";
                break;
            default:
                page += word;
                break;
            }
            // w counts from 0, so 12 and 25 are the 13th and 26th words.
            page += (w % 13 == 12) ? script.clauseBreak : script.wordBreak;
        }
        page += "</P>\n";
    }
    return page;
}

// As the page was written for the code page: Windows-1252 bytes.
constexpr SampleScript CodePageLatin = {{"the", "reader", "library", "page", "caf\xE9", "book",
                                         "of", "light", "markup", "and", "text", "window", "runs",
                                         "lines", "\x93quoted\x94", "a"},
                                        {"Chapter heading", "A section", "A smaller section"},
                                        " ",
                                        ",\n"};

constexpr SampleScript Russian = {
    {"\u043A\u043D\u0438\u0433\u0430", "\u0447\u0438\u0442\u0430\u0442\u0435\u043B\u044C",
     "\u0431\u0438\u0431\u043B\u0438\u043E\u0442\u0435\u043A\u0430",
     "\u0441\u0442\u0440\u0430\u043D\u0438\u0446\u0430", "\u0441\u0432\u0435\u0442",
     "\u0442\u0435\u043A\u0441\u0442", "\u043E\u043A\u043D\u043E",
     "\u0441\u0442\u0440\u043E\u043A\u0438", "\u0440\u0430\u0437\u043C\u0435\u0442\u043A\u0430",
     "\u0438", "\u0432", "\u043D\u0430", "\u00AB\u0446\u0438\u0442\u0430\u0442\u0430\u00BB",
     "\u0436\u0451\u043B\u0442\u044B\u0439", "\u0441\u044A\u0435\u0448\u044C",
     "\u044D\u0442\u043E"},
    {"\u0413\u043B\u0430\u0432\u0430", "\u0420\u0430\u0437\u0434\u0435\u043B",
     "\u041F\u043E\u0434\u0440\u0430\u0437\u0434\u0435\u043B"},
    " ",
    ",\n"};

// No blanks between words: clauses end with "、", and the lines break
// between characters.
constexpr SampleScript Japanese = {{"\u65E5\u672C\u8A9E", "\u306E", "\u6587\u7AE0", "\u3067\u3059",
                                    "\u3072\u3089\u304C\u306A", "\u30AB\u30BF\u30AB\u30CA",
                                    "\u6F22\u5B57", "\u56F3\u66F8\u9928", "\u8AAD\u8005",
                                    "\u30DA\u30FC\u30B8", "\u3068", "\u3092", "\u5149", "\u7A93",
                                    "\u300C\u5F15\u7528\u300D", "\u304C"},
                                   {"\u7B2C\u4E00\u7AE0", "\u7BC0", "\u5C0F\u7BC0"},
                                   "",
                                   "\u3001\n"};

} // namespace

// The target counts bytes before conversion, which then lengthens the page: the single byte E9
// becomes two.
std::string MakeSampleMarkup(std::size_t bytes) {
    // The same characters as ever, as the request layer now hands them on.
    return windows1252::ToUtf8Exact(MakeMarkup(bytes, CodePageLatin));
}

std::string MakeRussianMarkup(std::size_t bytes) {
    return MakeMarkup(bytes, Russian);
}

// The target counts bytes, and each Japanese character takes three in UTF-8, so the page holds
// fewer characters than its size suggests.
std::string MakeJapaneseMarkup(std::size_t bytes) {
    return MakeMarkup(bytes, Japanese);
}
