#pragma once

#include <cstdint>

// The page of a NoteKey that names no note.
constexpr std::int32_t NO_NOTE = -2;

// Names one note: the picture with the 1-based number index on a page of a
// book. Passed by address between windows; receivers copy it.
struct NoteKey {
    std::int32_t book = 0;
    std::int32_t page = NO_NOTE;
    std::int32_t index = 0;

    friend bool operator==(const NoteKey&, const NoteKey&) = default;
};
