#pragma once

#include <cstdint>
#include <string>

// One entry of a book's contents as the GetContents reply lists it.
struct ContentsEntry {
    std::int32_t id = 0;
    std::int32_t parentId = 0; // 0: a top-level entry
    std::int32_t page = 0;     // the page the entry goes to
    std::string title;         // 8-bit Windows-1252, as the server sent it

    friend bool operator==(const ContentsEntry&, const ContentsEntry&) = default;
};
