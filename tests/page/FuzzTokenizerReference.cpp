#include "ReferenceTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The page tokenizer must give exactly the tokens of the table-driven
// reference, whatever the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markup(reinterpret_cast<const char*>(data), size);
    if (!CompareWithReference(markup).empty())
        __builtin_trap();
    return 0;
}
