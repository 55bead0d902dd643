#pragma once

#include "PixelRect.h"

#include <optional>

// Sizes of the large picture view: how big it opens, and how a drag of its
// frame is bent to keep the picture's proportions.
namespace LargePictureGeometry {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The template's height with the picture's proportions (width per height);
// when that is not narrower than the main window, the template's width.
Size OpeningSize(Size dialog, int mainWindowWidth, double aspectRatio);

enum class SizingEdge { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// Which edge or corner a drag moved, judged from the window rectangle
// before and after (the window system does not say); empty when the size
// did not change.
std::optional<SizingEdge> InferSizingEdge(const PixelRect& before, const PixelRect& after);

// The proposed window rectangle with the picture's height per width kept:
// a top or bottom drag sets the width, the top corners move the top, the
// other edges and corners move the bottom. extraHeight is the caption and
// borders; widths are whole window widths.
PixelRect KeepProportions(SizingEdge edge, PixelRect proposed, double heightPerWidth,
                          int extraHeight);

} // namespace LargePictureGeometry
