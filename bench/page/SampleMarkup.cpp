#include "SampleMarkup.h"

#include "text/Windows1252.h"

#include <array>
#include <cstdint>

namespace {

// The page as it was written for the code page: its Windows-1252 bytes.
std::string MakeCodePageMarkup(std::size_t bytes) {
    static constexpr std::array<const char*, 16> Words = {
        "the", "reader", "library", "page", "caf\xE9", "book",           "of", "light", "markup",
        "and", "text",   "window",  "runs", "lines",   "\x93quoted\x94", "a"};
    std::string page;
    page.reserve(bytes + 256);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int paragraph = 0;
    while (page.size() < bytes) {
        switch (paragraph++ % 12) {
        case 0:
            page += "<H1>Chapter heading</H1>\n";
            break;
        case 5:
            page += "<H2>A section</H2>\n";
            break;
        case 9:
            page += "<H3>A smaller section</H3>\n";
            break;
        default:
            break;
        }
        page += "<P>";
        const int words = 40 + static_cast<int>(next() % 60);
        for (int w = 0; w < words; ++w) {
            const char* word = Words[next() % Words.size()];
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
            page += (w % 13 == 12) ? ",\n" : " ";
        }
        page += "</P>\n";
    }
    return page;
}

} // namespace

std::string MakeSampleMarkup(std::size_t bytes) {
    // The same characters as ever, as the request layer now hands them on.
    return windows1252::ToUtf8Exact(MakeCodePageMarkup(bytes));
}
