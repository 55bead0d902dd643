#include "LayoutTagRenaming.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Whatever the page, the layout elements count as unknown tags do: the runs
// of the page and of the page with them renamed agree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markup(reinterpret_cast<const char*>(data), size);
    if (!CompareRunsWithRenamed(markup).empty())
        __builtin_trap();
    return 0;
}
