#include "page/CHTMLTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Every input must end in TokenEnd, with each delivered text within the buffer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CHTMLTokenizer tokenizer;
    tokenizer.Reset();
    tokenizer.SetInput(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    HTMLToken token;
    std::size_t tokens = 0;
    while (tokenizer.NextToken(token) != TokenEnd) {
        if (std::strlen(token.text) > MAX_TOKEN_BYTES ||
            (token.kind == TokenText && token.characters > MAX_TOKEN_TEXT))
            __builtin_trap();
        // Each token consumes at least one character, so a loop longer than
        // the input means the tokenizer stopped advancing.
        if (++tokens > size)
            __builtin_trap();
    }
    return 0;
}
