#pragma once

#include "page/PageLayout.h"
#include "page/RunText.h"

#include <string>

// The characters of a laid-out line, as the page holds them (UTF-8).
inline std::string LineText(const PageLayout& layout, const TextLine& line) {
    std::string text;
    for (TextPosition p = line.start;; p = layout.Successor(p)) {
        const std::size_t from = runtext::ByteOf(*p.run, p.index);
        text += p.run->text.substr(from, runtext::ByteOf(*p.run, p.index + 1) - from);
        if (p == line.end)
            break;
    }
    return text;
}
