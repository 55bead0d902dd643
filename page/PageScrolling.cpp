/*
 * Turns a scroll code into a step: how many lines the first visible line moves and how many pixels
 * the contents shift, summed from the heights of the lines passed over. Nothing is stored here, so
 * the caller has to apply the step. The bar's range and page size come from the same layout, with
 * the page size estimated from the average line height.
 */
#include "PageScrolling.h"

#include "PageLayout.h"

#include <algorithm>

int ScrollSettings::Limit() const {
    // With 100 lines and 30 to a page the limit is 100 - 29 = 71. The outer max keeps a page
    // longer than the text from pushing the limit below minimum.
    return std::max(minimum, maximum - std::max(page - 1, 0));
}

int LinesPerPage(const PageLayout& layout, int clientHeight) {
    const int lineCount = layout.LineCount();
    if (lineCount == 0)
        return 0;
    long long total = 0;
    for (int i = 0; i < lineCount; ++i)
        total += layout.LineHeight(i);
    if (total == 0)
        return 0;
    // Lines of a pixel or two with many of zero height would average 0 and
    // divide by zero; such a page counts one line per pixel.
    const long long average = std::max(total / lineCount, 1LL);
    // Heights of 20, 20 and 50 average 30, so 600 pixels count as 20 lines, whichever lines are
    // really in view.
    return static_cast<int>(clientHeight / average);
}

ScrollSettings ScrollSettingsFor(const PageLayout& layout, int clientHeight) {
    return {0, layout.LineCount(), LinesPerPage(layout, clientHeight)};
}

ScrollStep ComputeScroll(const PageLayout& layout, int code, int position, int thumbPosition,
                         int limit, int clipHeight) {
    ScrollStep step;
    const int a = position;
    switch (code) {
    case SB_LINEUP:
        if (a > 0)
            step = {-1, layout.LineHeight(a - 1)};
        break;
    case SB_LINEDOWN:
        // limit is the only bound on the lines indexed on the way down, so it must not exceed the
        // line count.
        if (a < limit)
            step = {+1, -layout.LineHeight(a)};
        break;
    case SB_PAGEUP:
        if (a > 0) {
            int i = a;
            int dy = 0;
            // The line that crosses the clip height is included.
            while (i > 0 && dy < clipHeight) {
                --i;
                dy += layout.LineHeight(i);
            }
            // With a clip height of 100 and lines of 30 this goes up 4 lines and 120 pixels, while
            // a page down goes 3 lines and 90 pixels.
            step = {i - a, dy};
        }
        break;
    case SB_PAGEDOWN:
        if (a < limit) {
            int i = a;
            int sum = 0;
            int dy = 0;
            // Only lines that fit whole are scrolled past.
            while (i < limit) {
                sum += layout.LineHeight(i);
                if (sum > clipHeight)
                    break;
                dy = -sum;
                ++i;
            }
            step = {i - a, dy};
        }
        break;
    case SB_THUMBTRACK:
        if (thumbPosition > a) {
            int i = a;
            int dy = 0;
            while (i < limit && i < thumbPosition) {
                dy -= layout.LineHeight(i);
                ++i;
            }
            step = {i - a, dy};
        } else if (thumbPosition < a) {
            int dy = 0;
            for (int i = a - 1; i >= thumbPosition && i >= 0; --i)
                dy += layout.LineHeight(i);
            step = {std::max(thumbPosition, 0) - a, dy};
        }
        break;
    default:
        break;
    }
    return step;
}
