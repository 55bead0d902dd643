// Feeds arbitrary bytes to the HTML conversion that imports EPUB chapters
// and HTML folders, as one chapter file. It must take whatever it is given,
// and the page markup of every block it makes must read whole: every
// character of the block read by the reader, no end tag it does not know.
#include "page/CHTMLTokenizer.h"
#include "server/books/BookFolderReader.h"
#include "server/books/HtmlToMarkup.h"
#include "server/books/StyledMarkup.h"
#include "server/books/VisibleText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The characters of text that are no whitespace, each "<" as U+2039.
std::string Characters(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (c == '<')
            kept += "\xE2\x80\xB9";
        else if (c != ' ' && c != '\n')
            kept.push_back(c);
    }
    return kept;
}

void ExpectReadable(const ulklibrary::TextBlock& block, const std::string& markup) {
    CHTMLTokenizer tokenizer;
    tokenizer.SetInput(markup.data(), static_cast<unsigned int>(markup.size()));
    HTMLToken token;
    for (int kind = tokenizer.NextToken(token); kind != TokenEnd; kind = tokenizer.NextToken(token))
        if (kind == TokenUnknownEndTag)
            std::abort();
    // Nothing lost: the reader reads every character of the block.
    if (Characters(ulklibrary::VisibleText(markup)) != Characters(block.text))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const ulklibrary::HtmlDocument document = ulklibrary::ConvertHtml(
            "OEBPS/chapter.xhtml", std::string_view(reinterpret_cast<const char*>(data), size));
        // Every link leads to a place, so that links and places are written.
        const std::vector<ulklibrary::LinkTarget> links(document.links.size(), {1, "place"});
        const std::vector<ulklibrary::PlaceName> places{{0, "start"}, {3, "three"}};
        for (const ulklibrary::TextBlock& block : document.blocks)
            ExpectReadable(block,
                           ulklibrary::StyledMarkup(block, 0, block.text.size(), links, places));
    } catch (const ulklibrary::ImportError&) {
        // A refused file is an answer.
    }
    return 0;
}
