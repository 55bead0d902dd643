#pragma once

#include "BitmapFile.h"

#include <chrono>
#include <libxml/tree.h>
#include <optional>
#include <string>
#include <string_view>

namespace ulklibrary {

// Whether the file at path is an SVG drawing, by its name.
bool IsSvgPath(std::string_view path);

// The text of an SVG file holding the <svg> element of an HTML tree: the
// HTML parser reads names without regard to case, so SVG's mixed-case names
// (viewBox, linearGradient...) are given back their case; prefixed names
// other than svg: and xlink:href are left out.
std::string InlineSvgText(const xmlNode* svg);

// Draws an SVG drawing over white, at its own size in pixels but never wider
// or higher than maxSide (a drawing naming a huge size is drawn smaller,
// never allocated at that size). It is read by libxml2 first and drawn from
// a cleaned copy: no entity of its own, no processing instruction, no
// reference to anything but its own elements (other files, data: addresses
// and the style sheets that might name them are dropped), at most
// kMaxSvgElements elements. librsvg is given no base file, so it loads
// nothing from outside either, and draws in a process of its own with at
// most kMaxSvgDrawSeconds of processor time. On failure error says why in
// plain words.
std::optional<RgbImage> RenderSvg(std::string_view svg, int maxSide, std::string& error);

// Drawings with more elements are refused: drawing time grows with them.
inline constexpr int kMaxSvgElements = 100000;
// The processor time one drawing may take, and the time the import waits
// for it in all.
inline constexpr int kMaxSvgDrawSeconds = 10;
inline constexpr std::chrono::seconds kMaxSvgWaitSeconds{60};

} // namespace ulklibrary
