/*
 * Works out sizes for a picture view in plain arithmetic, with no window access and no state. For
 * a frame drag, InferSizingEdge names the edge that moved, and KeepProportions uses such an edge
 * to decide which side gives way. Computed sizes lose their fraction, cut toward zero.
 */
#include "LargePictureGeometry.h"

namespace LargePictureGeometry {

Size OpeningSize(Size dialog, int mainWindowWidth, double aspectRatio) {
    // A 400 by 300 template with ratio 1.5 gives 450 by 300; a main window 450 wide or less makes
    // it 400 by 266.
    Size size{static_cast<int>(dialog.height * aspectRatio), dialog.height};
    if (size.width >= mainWindowWidth)
        size = {dialog.width, static_cast<int>(dialog.width / aspectRatio)};
    return size;
}

std::optional<SizingEdge> InferSizingEdge(const PixelRect& before, const PixelRect& after) {
    if (before.Width() == after.Width() && before.Height() == after.Height())
        return std::nullopt;
    // An edge counts as moved only while its opposite stays put; going from 0..100 to 0..120 sets
    // right alone.
    const bool left = before.left != after.left && before.right == after.right;
    const bool right = before.right != after.right && before.left == after.left;
    const bool top = before.top != after.top && before.bottom == after.bottom;
    const bool bottom = before.bottom != after.bottom && before.top == after.top;
    if (top)
        return left ? SizingEdge::TopLeft : right ? SizingEdge::TopRight : SizingEdge::Top;
    if (bottom)
        return left ? SizingEdge::BottomLeft : right ? SizingEdge::BottomRight : SizingEdge::Bottom;
    if (left)
        return SizingEdge::Left;
    if (right)
        return SizingEdge::Right;
    // Both edges of a direction moved: read it as a drag of the far corner.
    return SizingEdge::BottomRight;
}

PixelRect KeepProportions(SizingEdge edge, PixelRect proposed, double heightPerWidth,
                          int extraHeight) {
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(heightPerWidth > 0.0))
        return proposed;
    switch (edge) {
    case SizingEdge::Top:
    case SizingEdge::Bottom:
        // With 0.75 and extraHeight 30, a height of 330 gives a width of 300 / 0.75 = 400.
        proposed.right =
            proposed.left +
            static_cast<int>((proposed.bottom - proposed.top - extraHeight) / heightPerWidth);
        break;
    case SizingEdge::TopLeft:
    case SizingEdge::TopRight:
        // The bottom stays and the top follows the width: at 0.75, a width of 400 puts it 300 + 30
        // above.
        proposed.top = proposed.bottom -
                       static_cast<int>((proposed.right - proposed.left) * heightPerWidth) -
                       extraHeight;
        break;
    case SizingEdge::Left:
    case SizingEdge::Right:
    case SizingEdge::BottomLeft:
    case SizingEdge::BottomRight:
        proposed.bottom = proposed.top +
                          static_cast<int>((proposed.right - proposed.left) * heightPerWidth) +
                          extraHeight;
        break;
    }
    return proposed;
}

} // namespace LargePictureGeometry
