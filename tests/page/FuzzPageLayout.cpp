#include "page/PageGeometry.h"
#include "page/PageLayout.h"
#include "page/PageScrolling.h"
#include "page/TextMeasurer.h"

#include <cstddef>
#include <cstdint>

namespace {

// Widths from 0 to 12 pixels by character, so zero-width characters and
// characters wider than the line both occur.
class ByteMeasurer : public TextMeasurer {
public:
    QSize CharacterExtent(unsigned int runFlags, char32_t character) override {
        return QSize(character % 13, 10 + static_cast<int>(runFlags % 7));
    }
};

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

// The first byte is the text width in pixels, the rest the page. Lays the page
// out and walks every hit test, offset and range over it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int width = data[0];
    ByteMeasurer measurer;
    PageLayout layout;
    layout.LoadMarkup(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1),
                      measurer);
    layout.BuildLines(QRect(20, 20, width, 200));
    const PageGeometry geometry(layout);

    for (int offset = 0; offset <= layout.CharacterCount(); ++offset) {
        const auto position = geometry.PositionOfOffset(offset);
        Check(position.has_value());
        Check(geometry.OffsetOfPosition(*position) == offset);
    }
    Check(!geometry.PositionOfOffset(layout.CharacterCount() + 1));

    const QRect client(0, 0, width + 40, 240);
    for (int first = 0; first < layout.LineCount(); first += 3) {
        for (int y = 0; y < 240; y += 7) {
            for (int x = 0; x < width + 40; x += 5) {
                TextPosition position;
                QPoint caret;
                if (geometry.PositionFromPoint({x, y}, first, position, &caret))
                    Check(geometry.OffsetOfPosition(position) <= layout.CharacterCount());
            }
        }
        const auto from = geometry.PositionOfOffset(layout.CharacterCount() / 3);
        const auto to = geometry.PositionOfOffset(layout.CharacterCount());
        for (const QRect& rectangle : geometry.RangeRectangles(*from, *to, first, client))
            Check(rectangle.width() > 0);
        for (int code = SB_LINEUP; code <= SB_ENDSCROLL; ++code) {
            const ScrollSettings settings = ScrollSettingsFor(layout, 240);
            ComputeScroll(layout, code, first, first + 2, settings.Limit(), 220);
        }
    }
    return 0;
}
