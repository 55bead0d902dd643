#pragma once

#include <cstdint>
#include <string>

// Picture type codes of a header line's second field.
enum PictureType : std::int32_t {
    PictureUnknown = 0,
    PictureDib = 1, // the only type that gets a window in the strip
    PictureAvi = 2,
    PictureWav = 3,
    PictureOle = 4,
    PictureJpg = 5,
};

// One picture of a page, as a GetPictureHeaders reply line describes it.
struct PictureHeader {
    std::int32_t book = 0;
    std::int32_t page = 0;
    std::int32_t pictureIndex = 0; // 1-based on the page; the note's index too
    std::string caption;           // Windows-1252
    std::int32_t pictureType = PictureUnknown;
    bool hasNote = false;
    std::int32_t reserved = 0;
    std::int32_t largeSize = 0; // bytes of the large version; 0: there is none
    std::int32_t smallWidth = 0;
    std::int32_t smallHeight = 0;
    std::int32_t largeWidth = 0;
    std::int32_t largeHeight = 0;
};
