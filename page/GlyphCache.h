#pragma once

#include <QRawFont>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The glyph each character of a style is drawn with, and the font that has
// it, as the platform's text layout picks them: falling back through the
// installed fonts when the style's face lacks the character, as the screen
// measurer does when it measures it. Remembered for the life of the
// process, within bounds.
class GlyphCache {
public:
    struct Glyph {
        int font = -1; // index into the fonts; -1: no single glyph stands for it
        quint32 index = 0;
    };

    Glyph Resolve(unsigned int runFlags, char32_t character);
    const QRawFont& Font(int font) const { return m_fonts[static_cast<std::size_t>(font)]; }

    // The one cache of the user-interface thread.
    static GlyphCache& Screen();

private:
    // A hostile page can ask for every character in every style: past
    // these the cache starts afresh.
    static constexpr std::size_t MaxGlyphs = 1u << 16;
    static constexpr std::size_t MaxFonts = 256;

    std::unordered_map<std::uint64_t, Glyph> m_glyphs;
    std::vector<QRawFont> m_fonts;
};
