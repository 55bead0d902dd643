// The page view over text in several scripts: what is drawn, selected and
// highlighted lies on whole characters, counted in code points.
#include "page/CHTMLView.h"
#include "page/FixedTextMeasurer.h"
#include "page/GlyphCache.h"
#include "page/QtTextMeasurer.h"
#include "page/RunText.h"

#include <QImage>
#include <QRawFont>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A view whose client area is 300 x 200 pixels; every character is 10 pixels
// wide and lines 20 high, from x = 20 and y = 20.
std::unique_ptr<CHTMLView> ShowView(const std::string& markup) {
    auto view = std::make_unique<CHTMLView>(nullptr, std::make_unique<FixedTextMeasurer>());
    view->resize(340, 200);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->resize(300 + view->width() - view->viewport()->width(),
                 200 + view->height() - view->viewport()->height());
    QCoreApplication::processEvents();
    view->LoadMarkup(markup.data(), static_cast<int>(markup.size()));
    return view;
}

QImage Grab(CHTMLView& view) {
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    return dark;
}

// The code points of the page from offset from up to offset to.
std::u32string PageCharacters(const CHTMLView& view, int from, int to) {
    std::u32string characters;
    int offset = 0;
    for (const TextRun& run : view.Layout().Runs()) {
        for (int i = 0; i < run.length; ++i, ++offset) {
            if (offset >= from && offset < to)
                characters.push_back(runtext::CharacterAt(run, i));
        }
    }
    return characters;
}

// A line feed ending a run used to be drawn as the font's box for a
// character it lacks.
TEST(UnicodeView, ALineFeedIsDrawnAsABlank) {
    auto view = ShowView("ab\n<B>cd</B>");
    ASSERT_EQ(view->Layout().Runs().front().text, "ab\n");
    const QImage shot = Grab(*view);
    EXPECT_GT(DarkPixels(shot, QRect(20, 20, 20, 20)), 0); // "ab"
    EXPECT_EQ(DarkPixels(shot, QRect(40, 20, 20, 20)), 0); // the line feed and the carried blank
    EXPECT_GT(DarkPixels(shot, QRect(60, 20, 20, 20)), 0); // "cd"
}

// Characters of two, three and four bytes: a drag selects the characters
// under it, and the highlight's offsets count code points.
TEST(UnicodeView, SelectionGivesCodePointOffsets) {
    auto view = ShowView("\u0416\u0443\u043A \u65E5\u672C\u8A9E <B>\U0001F600x</B>");
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, {32, 30}); // on "у"
    QTest::mouseMove(view->viewport(), {82, 30});                      // on "本"
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, {82, 30});
    view->OnHighlightText();
    ASSERT_EQ(view->Highlights().size(), 1u);
    const HighlightRecord& record = view->Highlights()[0];
    EXPECT_EQ(record.startOffset, 1);
    EXPECT_EQ(record.endOffset, 6);
    EXPECT_EQ(PageCharacters(*view, record.startOffset, record.endOffset),
              U"\u0443\u043A \u65E5\u672C");
}

// A stored highlight of offsets 4 to 9 covers "日本語 😀": five code points,
// the emoji's two UTF-16 units as one character.
TEST(UnicodeView, StoredHighlightCoversItsCodePoints) {
    auto view = ShowView("\u0416\u0443\u043A \u65E5\u672C\u8A9E <B>\U0001F600x</B>");
    const QImage before = Grab(*view);
    ASSERT_TRUE(view->AddHighlightAt(4, 9));
    const QImage after = Grab(*view);
    const QRect strip(60, 20, 50, 22);
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (!strip.contains(x, y)) {
                ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            } else if (before.pixel(x, y) == qRgb(255, 255, 255)) {
                ASSERT_EQ(after.pixel(x, y), qRgb(255, 255, 0)) << x << "," << y;
            }
        }
    }
    EXPECT_FALSE(view->AddHighlightAt(4, 12)); // the page has 11 characters
}

// Characters the page's faces lack were drawn from the face itself, as its
// box for a missing glyph, though measured by the font that has them.
TEST(ScreenGlyphs, ComeFromTheFontTheMeasurerMeasured) {
    QtTextMeasurer measurer;
    for (const char32_t character : {U'\u65E5', U'\u3042', U'\u05D0', U'\u0416', U'\u00E9'}) {
        const GlyphCache::Glyph glyph = GlyphCache::Screen().Resolve(0, character);
        ASSERT_GE(glyph.font, 0) << std::hex << static_cast<unsigned>(character);
        const QRawFont& font = GlyphCache::Screen().Font(glyph.font);
        EXPECT_TRUE(font.supportsCharacter(character))
            << std::hex << static_cast<unsigned>(character);
        EXPECT_NE(glyph.index, 0u) << std::hex << static_cast<unsigned>(character);
        const QList<QPointF> advances = font.advancesForGlyphIndexes(QList<quint32>{glyph.index});
        ASSERT_EQ(advances.size(), 1);
        EXPECT_EQ(std::lround(advances.front().x()), measurer.CharacterExtent(0, character).width())
            << std::hex << static_cast<unsigned>(character);
    }
}

} // namespace
