/*
 * Checks with fixed numbers the arithmetic that lays out a framed thumbnail and sizes a large
 * view. The first tests go from a window's fitted height over its shadow, marker and picture
 * rectangles to the painted bands; several share a 100 x 80 window with a shadow of 4, so their
 * expected rectangles must fit together. The last ones cover the opening size and the dragging of
 * a large view.
 */
#include "pictures/PictureFrameGeometry.h"

#include "pictures/LargePictureGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace PictureFrameGeometry;

struct FitCase {
    int width;
    double aspectRatio;
    int shadow;
    int height;
};

// The height is (width - shadow) / ratio, truncated, plus 14, the shadow and 3. Extreme
// proportions are held to 16 times the picture's width (96 * 16) and to 2^24 pixels, where 2000000
// / 0.01 would give 200 million.
TEST(FitRect, HeightIsPictureCaptionShadowAndTopStrip) {
    for (const FitCase row : {FitCase{100, 2.0, 4, 48 + 14 + 4 + 3}, // (100 - 4) / 2
                              FitCase{105, 0.5, 5, 200 + 14 + 5 + 3},
                              FitCase{10, 3.0, 5, 1 + 14 + 5 + 3}, // 5 / 3 truncated
                              FitCase{5, 1.0, 5, 0},               // no wider than the shadow
                              FitCase{3, 1.0, 5, 0}, FitCase{20, 1.0, 0, 20 + 14 + 3},
                              // Proportions from a hostile reply: 1 x 2^31 pixels.
                              FitCase{100, 1.0 / 2147483647, 4, 96 * 16 + 14 + 4 + 3},
                              FitCase{2000000, 0.01, 0, (1 << 24) + 14 + 3}}) {
        // FittedBottom returns a coordinate, so the top is taken off before comparing. The bottom
        // of 999 passed in must not influence it.
        const PixelRect rect{7, 30, 7 + row.width, 999};
        EXPECT_EQ(FittedBottom(rect, row.aspectRatio, row.shadow) - rect.top, row.height)
            << row.width << " wide, ratio " << row.aspectRatio;
    }
}

// The size is sqrt(width / 5), truncated: 125 / 5 = 25 gives 5, and 4 / 5 gives 0.
TEST(ShadowSize, GrowsWithTheSquareRootOfTheWidthAndIsNeverNegative) {
    EXPECT_EQ(ShadowSizeFor(100), 4); // trunc(sqrt(20))
    EXPECT_EQ(ShadowSizeFor(125), 5);
    EXPECT_EQ(ShadowSizeFor(4), 0);
    EXPECT_EQ(ShadowSizeFor(0), 0);
    EXPECT_EQ(ShadowSizeFor(-8), 0); // a strip narrower than its margins
}

struct MarkerCase {
    int width;
    int height;
    bool small;
};

TEST(Marker, SmallUnder48PixelsEitherWay) {
    for (const MarkerCase row : {MarkerCase{47, 200, true}, MarkerCase{200, 47, true},
                                 MarkerCase{48, 48, false}, MarkerCase{0, 0, true}}) {
        // The picture starts at 3 and the marker 3 above it, so at 0, flush with the picture's
        // right edge.
        const PixelRect picture{0, 3, row.width, 3 + row.height};
        EXPECT_EQ(UsesSmallMarker(picture), row.small) << row.width << " x " << row.height;
        const int size = row.small ? 16 : 32;
        EXPECT_EQ(MarkerRect(picture, row.small),
                  (PixelRect{row.width - size, 0, row.width, size}));
    }
}

// Raised, the picture ends at 100 - 4 = 96 and 80 - 14 - 4 = 62. Pressed, both corners move by 4
// into the space the shadow had.
TEST(PictureRect, PressedMovesThePictureByTheShadow) {
    EXPECT_EQ(PictureRect(100, 80, false, 4), (PixelRect{0, 3, 96, 62}));
    EXPECT_EQ(PictureRect(100, 80, true, 4), (PixelRect{4, 7, 100, 66}));
    // The marker's hot spot begins at the top edge raised, at the shadow pressed.
    EXPECT_EQ(MarkerRect(PictureRect(100, 80, true, 4), false).top, 4);
}

TEST(FrameBands, RaisedHasAShadowRightAndBelowAndPressedNone) {
    const std::vector<Band> raised = FrameBands(100, 80, false, 4);
    ASSERT_EQ(raised.size(), 5u);
    // The right shadow starts 4 below the picture's top of 3 and owns the lower right corner, so
    // the one below stops at 96 and does not overlap it.
    EXPECT_EQ(raised[2], (Band{{96, 7, 100, 66}, BandColour::Grey}));
    EXPECT_EQ(raised[4], (Band{{4, 62, 96, 66}, BandColour::Grey}));
    const std::vector<Band> pressed = FrameBands(100, 80, true, 4);
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0], (Band{{0, 0, 100, 7}, BandColour::White}));
    EXPECT_EQ(pressed[1], (Band{{0, 7, 4, 66}, BandColour::White}));
    EXPECT_EQ(CaptionBand(100, 80), (PixelRect{0, 66, 100, 80}));
}

using LargePictureGeometry::Size;
using LargePictureGeometry::SizingEdge;

struct OpeningCase {
    const char* name;
    double aspectRatio;
    int mainWidth;
    Size size;
};

// The height of 154 is kept while the width it leads to, 154 * 2 = 308, is less than the main
// window's. At 308 against 308 the width of 279 is kept instead, and the height is 279 / 2 = 139.
TEST(LargeView, OpensWithTheTemplatesHeightOrWidth) {
    const Size dialog{279, 154};
    for (const OpeningCase row : {OpeningCase{"wide picture", 2.0, 1000, {308, 154}},
                                  OpeningCase{"too wide for the window", 2.0, 308, {279, 139}},
                                  OpeningCase{"unknown proportions", 0.5, 1000, {77, 154}}}) {
        EXPECT_EQ(LargePictureGeometry::OpeningSize(dialog, row.mainWidth, row.aspectRatio),
                  row.size)
            << row.name;
    }
}

struct SizingCase {
    const char* name;
    PixelRect after; // before is {100, 100, 500, 340}
    SizingEdge edge;
    PixelRect kept; // heightPerWidth 0.5, extra height 40
};

// Side and corner drags take the new width and derive the height, 300 * 0.5 + 40 = 190. Top or
// bottom alone derives the width, (300 - 40) / 0.5 = 520. At a top corner the top edge gives way
// and the bottom stays.
TEST(LargeView, DragsKeepThePicturesProportions) {
    const PixelRect before{100, 100, 500, 340};
    for (const SizingCase& row : {
             SizingCase{"bottom right",
                        {100, 100, 400, 300},
                        SizingEdge::BottomRight,
                        {100, 100, 400, 100 + 150 + 40}},
             SizingCase{"right", {100, 100, 600, 340}, SizingEdge::Right, {100, 100, 600, 390}},
             SizingCase{"left", {0, 100, 500, 340}, SizingEdge::Left, {0, 100, 500, 390}},
             SizingCase{"top keeps the left edge",
                        {100, 40, 500, 340},
                        SizingEdge::Top,
                        {100, 40, 100 + 520, 340}},
             SizingCase{"bottom", {100, 100, 500, 200}, SizingEdge::Bottom, {100, 100, 220, 200}},
             SizingCase{"top left",
                        {50, 80, 500, 340},
                        SizingEdge::TopLeft,
                        {50, 340 - 225 - 40, 500, 340}},
             SizingCase{"top right",
                        {100, 80, 520, 340},
                        SizingEdge::TopRight,
                        {100, 340 - 210 - 40, 520, 340}},
         }) {
        const auto edge = LargePictureGeometry::InferSizingEdge(before, row.after);
        ASSERT_TRUE(edge.has_value()) << row.name;
        EXPECT_EQ(*edge, row.edge) << row.name;
        EXPECT_EQ(LargePictureGeometry::KeepProportions(*edge, row.after, 0.5, 40), row.kept)
            << row.name;
    }
    // All four edges moved but the size is still 400 x 240: a move, not a sizing.
    EXPECT_FALSE(LargePictureGeometry::InferSizingEdge(before, {0, 0, 400, 240}).has_value());
}

} // namespace
