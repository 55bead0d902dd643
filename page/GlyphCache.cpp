/*
 * Lays out a character once per style to learn its glyph and font, then answers from the map.
 */
#include "GlyphCache.h"

#include "RunFont.h"
#include "TextRun.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>

GlyphCache& GlyphCache::Screen() {
    static GlyphCache cache;
    return cache;
}

GlyphCache::Glyph GlyphCache::Resolve(unsigned int runFlags, char32_t character) {
    runFlags &= RUN_FONT_FLAGS;
    // Flags above, character below: masked flags 1 with 'A' give 0x100000041.
    const std::uint64_t key = (static_cast<std::uint64_t>(runFlags) << 32) | character;
    if (const auto found = m_glyphs.find(key); found != m_glyphs.end())
        return found->second;
    // Both are emptied together, since remembered glyphs hold indexes into m_fonts; a Glyph
    // returned earlier must not be used after this.
    if (m_glyphs.size() >= MaxGlyphs || m_fonts.size() >= MaxFonts) {
        m_glyphs.clear();
        m_fonts.clear();
    }
    Glyph glyph;
    QTextLayout layout(QString::fromUcs4(&character, 1), CreateRunFont(runFlags));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // A character drawn with several glyphs or none keeps font -1, and that answer is remembered
    // too.
    if (runs.size() == 1 && runs.front().glyphIndexes().size() == 1) {
        const QRawFont font = runs.front().rawFont();
        auto known = std::find(m_fonts.begin(), m_fonts.end(), font);
        if (known == m_fonts.end())
            known = m_fonts.insert(m_fonts.end(), font);
        glyph.font = static_cast<int>(known - m_fonts.begin());
        glyph.index = runs.front().glyphIndexes().front();
    }
    m_glyphs.emplace(key, glyph);
    return glyph;
}
