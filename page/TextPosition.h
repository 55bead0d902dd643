#pragma once

struct TextRun;

// The boundary before character `index` of `run`. The position after the last
// character of the page is (null, 0).
struct TextPosition {
    const TextRun* run = nullptr;
    int index = 0;

    bool IsEndOfPage() const { return run == nullptr; }
    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};
