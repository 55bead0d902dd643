/*
 * Draws shapes, text and effects into an RGB buffer with several samples per pixel, then averages
 * it down to write a PNG or JPEG. Most shapes describe themselves as horizontal spans per row;
 * fillRows clips these to the canvas and blendSample colours the samples. Strokes are built from
 * polygons and circles, text from rectangles. Coordinates are in output pixels, y downwards. Calls
 * change the shared buffer at once, so later ones paint over earlier ones, and soften and addGrain
 * affect just what is already there.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>

namespace {

using Span = std::pair<double, double>;

// Rounds to nearest before clamping: 254.5 gives 255, -3 gives 0 and 300 gives 255.
std::uint8_t clampToByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

// Linear per channel: from 100 to 200 at t = 0.25 gives 125. A t outside 0 to 1 extrapolates and
// is then clamped to a byte.
Color mix(Color from, Color to, double t) {
    auto channel = [t](std::uint8_t a, std::uint8_t b) { return clampToByte(a + (b - a) * t); };
    return {channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

// The canvas starts white. m_samples takes its size from m_fineWidth and m_fineHeight, so the
// class has to declare those two before it.
Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height), m_fineWidth(width * kSamplesPerPixel),
      m_fineHeight(height * kSamplesPerPixel),
      m_samples(static_cast<std::size_t>(m_fineWidth) * m_fineHeight * 3, 255) {}

// x and y are fine sample positions and are not checked here; callers clip them to the buffer
// first.
void Canvas::blendSample(int x, int y, Color color, double opacity) {
    std::uint8_t* sample = &m_samples[(static_cast<std::size_t>(y) * m_fineWidth + x) * 3];
    if (opacity >= 1.0) {
        sample[0] = color.red;
        sample[1] = color.green;
        sample[2] = color.blue;
        return;
    }
    Color blended = mix({sample[0], sample[1], sample[2]}, color, opacity);
    sample[0] = blended.red;
    sample[1] = blended.green;
    sample[2] = blended.blue;
}

// spansOfRow gets the y of a sample row's centre and returns the stretches of x to paint there, in
// output pixels. Spans of one row should not overlap, or a translucent colour would be blended
// twice where they do.
template <typename SpansOfRow>
void Canvas::fillRows(double top, double bottom, Color color, double opacity,
                      SpansOfRow spansOfRow) {
    const double scale = kSamplesPerPixel;
    // Floor and ceil widen the range a little, so a callback can be asked about a y just outside
    // its shape and must return no spans for it.
    int firstRow = std::max(0, static_cast<int>(std::floor(top * scale)));
    int lastRow = std::min(m_fineHeight - 1, static_cast<int>(std::ceil(bottom * scale)));
    for (int row = firstRow; row <= lastRow; ++row) {
        double y = (row + 0.5) / scale;
        for (const Span& span : spansOfRow(y)) {
            // A fine sample is inside when its centre is.
            int firstColumn = std::max(0, static_cast<int>(std::ceil(span.first * scale - 0.5)));
            // The end is exclusive. At 4 samples per pixel, a span from 1.0 to 2.0 covers columns
            // 4 to 7, and one from 2.0 starts at 8, so shapes sharing an edge neither overlap nor
            // leave a gap.
            int endColumn =
                std::min(m_fineWidth, static_cast<int>(std::ceil(span.second * scale - 0.5)));
            for (int column = firstColumn; column < endColumn; ++column) {
                blendSample(column, row, color, opacity);
            }
        }
    }
}

void Canvas::fill(Color color) {
    fillRect(0, 0, m_width, m_height, color);
}

// Rows outside top to bottom keep what they had. The colour depends on y alone, so it is mixed
// once per row.
void Canvas::fillVerticalGradient(double top, double bottom, Color from, Color to) {
    const double height = std::max(bottom - top, 1e-9);
    for (int row = 0; row < m_fineHeight; ++row) {
        double y = (row + 0.5) / kSamplesPerPixel;
        if (y < top || y >= bottom) {
            continue;
        }
        Color color = mix(from, to, (y - top) / height);
        for (int column = 0; column < m_fineWidth; ++column) {
            blendSample(column, row, color, 1.0);
        }
    }
}

void Canvas::fillRect(double left, double top, double right, double bottom, Color color,
                      double opacity) {
    fillRows(top, bottom, color, opacity, [&](double y) {
        std::vector<Span> spans;
        // Top is inside and bottom is not, so stacked rectangles do not paint a shared row twice.
        if (y >= top && y < bottom) {
            spans.emplace_back(left, right);
        }
        return spans;
    });
}

// Even-odd fill: the sorted crossings of a row are paired, and the stretch within each pair is
// painted. The last corner joins the first by itself. For corners (0,0), (4,0), (0,4), the row y =
// 1 crosses at 3 and 0, giving the span 0 to 3. Where an outline overlaps itself, an area enclosed
// twice stays empty.
void Canvas::fillPolygon(const std::vector<Point>& corners, Color color, double opacity) {
    if (corners.size() < 3) {
        return;
    }
    auto [lowest, highest] = std::minmax_element(corners.begin(), corners.end(),
                                                 [](Point a, Point b) { return a.y < b.y; });
    fillRows(lowest->y, highest->y, color, opacity, [&](double y) {
        std::vector<double> crossings;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            Point a = corners[i];
            Point b = corners[(i + 1) % corners.size()];
            // Counting an edge's lower y but not its upper one makes a corner passed by the
            // outline count once, which keeps the crossings paired. Horizontal edges fail both
            // tests, so the division below never meets b.y == a.y.
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
                crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        std::vector<Span> spans;
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            spans.emplace_back(crossings[i], crossings[i + 1]);
        }
        return spans;
    });
}

void Canvas::fillEllipse(Point center, double radiusX, double radiusY, Color color,
                         double opacity) {
    fillRows(center.y - radiusY, center.y + radiusY, color, opacity, [&](double y) {
        std::vector<Span> spans;
        // dy is the distance from the centre as a share of radiusY: at 0.6 the half width is 0.8
        // of radiusX. A zero radiusY gives infinity or NaN, which fails the test below, and
        // nothing is painted.
        double dy = (y - center.y) / radiusY;
        if (std::abs(dy) < 1.0) {
            double half = radiusX * std::sqrt(1.0 - dy * dy);
            spans.emplace_back(center.x - half, center.x + half);
        }
        return spans;
    });
}

void Canvas::fillCircle(Point center, double radius, Color color, double opacity) {
    fillEllipse(center, radius, radius, color, opacity);
}

// Rows through the hole get two spans, others one. With radii 3 and 5, the centre row paints -5 to
// -3 and 3 to 5 around center.x, while a row 4 away paints -3 to 3. No sample is painted twice, so
// translucent rings come out even.
void Canvas::fillRing(Point center, double innerRadius, double outerRadius, Color color,
                      double opacity) {
    fillRows(center.y - outerRadius, center.y + outerRadius, color, opacity, [&](double y) {
        std::vector<Span> spans;
        double dy = y - center.y;
        if (std::abs(dy) >= outerRadius) {
            return spans;
        }
        double outer = std::sqrt(outerRadius * outerRadius - dy * dy);
        if (std::abs(dy) >= innerRadius) {
            spans.emplace_back(center.x - outer, center.x + outer);
        } else {
            double inner = std::sqrt(innerRadius * innerRadius - dy * dy);
            spans.emplace_back(center.x - outer, center.x - inner);
            spans.emplace_back(center.x + inner, center.x + outer);
        }
        return spans;
    });
}

// Opacity falls linearly from peakOpacity at the centre to zero at radius. It differs from sample
// to sample, so this loops over the clipped bounding square instead of using fillRows, which takes
// one opacity for the whole shape.
void Canvas::fillGlow(Point center, double radius, Color color, double peakOpacity) {
    const double scale = kSamplesPerPixel;
    int firstRow = std::max(0, static_cast<int>((center.y - radius) * scale));
    int lastRow = std::min(m_fineHeight - 1, static_cast<int>((center.y + radius) * scale));
    int firstColumn = std::max(0, static_cast<int>((center.x - radius) * scale));
    int lastColumn = std::min(m_fineWidth - 1, static_cast<int>((center.x + radius) * scale));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            double distance =
                std::hypot((column + 0.5) / scale - center.x, (row + 0.5) / scale - center.y);
            // Also keeps a zero radius from reaching the division.
            if (distance < radius) {
                blendSample(column, row, color, peakOpacity * (1.0 - distance / radius));
            }
        }
    }
}

void Canvas::strokeLine(Point from, Point to, double lineWidth, Color color, double opacity) {
    double length = std::hypot(to.x - from.x, to.y - from.y);
    double half = lineWidth / 2;
    if (length > 0) {
        // A vector at right angles to the line, half the width long. From (0,0) to (10,0) with
        // width 2 it is (0,1), so the corners lie at y = 1 and y = -1.
        double normalX = -(to.y - from.y) / length * half;
        double normalY = (to.x - from.x) / length * half;
        fillPolygon({{from.x + normalX, from.y + normalY},
                     {to.x + normalX, to.y + normalY},
                     {to.x - normalX, to.y - normalY},
                     {from.x - normalX, from.y - normalY}},
                    color, opacity);
    }
    // Round ends hide the notches where segments of a polyline meet (opaque strokes only).
    if (opacity >= 1.0) {
        // The circles overlap the body of the line, so with a translucent colour they would show
        // as denser discs. A line of zero length is drawn as this dot alone.
        fillCircle(from, half, color);
        fillCircle(to, half, color);
    }
}

void Canvas::strokePolyline(const std::vector<Point>& points, double lineWidth, Color color,
                            double opacity, bool closed) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        strokeLine(points[i], points[i + 1], lineWidth, color, opacity);
    }
    // With two points the closing segment would just retrace the first.
    if (closed && points.size() > 2) {
        strokeLine(points.back(), points.front(), lineWidth, color, opacity);
    }
}

// Dashes and gaps are equally long, and the pattern runs on around corners. With dashLength 4 and
// two segments of 6, the first draws 0 to 4; the gap takes its last 2 and the first 2 of the
// second, which then draws 2 to 6. dashLength must be above zero, or step would stay 0 and the
// inner loop would not end.
void Canvas::strokeDashed(const std::vector<Point>& points, double lineWidth, double dashLength,
                          Color color) {
    bool drawing = true;
    double leftInDash = dashLength;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Point from = points[i];
        Point to = points[i + 1];
        double length = std::hypot(to.x - from.x, to.y - from.y);
        double done = 0;
        // Repeated points give length 0 and skip this loop, and with it the divisions by length.
        while (done < length) {
            double step = std::min(leftInDash, length - done);
            Point a{from.x + (to.x - from.x) * done / length,
                    from.y + (to.y - from.y) * done / length};
            Point b{from.x + (to.x - from.x) * (done + step) / length,
                    from.y + (to.y - from.y) * (done + step) / length};
            if (drawing) {
                strokeLine(a, b, lineWidth, color);
            }
            done += step;
            leftInDash -= step;
            if (leftInDash <= 0) {
                drawing = !drawing;
                leftInDash = dashLength;
            }
        }
    }
}

void Canvas::drawText(Point topLeft, std::string_view text, double scale, Color color) {
    // stb_easy_font takes a non-const, null-terminated char pointer, which a string_view cannot
    // supply.
    std::string writable(text);
    // About 270 bytes of quads per character, as the font's own notes advise.
    std::vector<char> quads(writable.size() * 300 + 64);
    unsigned char fontColor[4] = {color.red, color.green, color.blue, 255};
    int quadCount = stb_easy_font_print(0, 0, writable.data(), fontColor, quads.data(),
                                        static_cast<int>(quads.size()));
    // Mirrors the 16-byte vertex that stb_easy_font writes, four per quad; the fields must keep
    // this order and size.
    struct Vertex {
        float x, y, z;
        unsigned char rgba[4];
    };
    const auto* vertices = reinterpret_cast<const Vertex*>(quads.data());
    for (int quad = 0; quad < quadCount; ++quad) {
        const Vertex* corner = vertices + quad * 4;
        // Taking the extremes makes the rectangle independent of the order of the corners. The
        // vertex colour is not read back; fillRect gets color directly.
        float left = std::min({corner[0].x, corner[1].x, corner[2].x, corner[3].x});
        float right = std::max({corner[0].x, corner[1].x, corner[2].x, corner[3].x});
        float top = std::min({corner[0].y, corner[1].y, corner[2].y, corner[3].y});
        float bottom = std::max({corner[0].y, corner[1].y, corner[2].y, corner[3].y});
        fillRect(topLeft.x + left * scale, topLeft.y + top * scale, topLeft.x + right * scale,
                 topLeft.y + bottom * scale, color);
    }
}

// Measures in the same units as drawText when both get the same scale, so the result can be used
// to centre or right-align text.
double Canvas::textWidth(std::string_view text, double scale) {
    std::string writable(text);
    return stb_easy_font_width(writable.data()) * scale;
}

void Canvas::addGrain(double amplitude, std::uint32_t seed) {
    // Xorshift maps 0 to 0 for ever, so a zero seed is replaced.
    std::uint32_t state = seed ? seed : 1;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // xorshift32: tiny and the same on every platform.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Maps the state to roughly -amplitude to +amplitude. The one offset goes to all
            // samples and channels of a pixel: separate ones would largely average out in
            // downsampled, and would tint the picture instead of just changing its brightness.
            double offset = (static_cast<double>(state) / 4294967295.0 * 2.0 - 1.0) * amplitude;
            for (int fy = 0; fy < kSamplesPerPixel; ++fy) {
                for (int fx = 0; fx < kSamplesPerPixel; ++fx) {
                    std::size_t index =
                        (static_cast<std::size_t>(y * kSamplesPerPixel + fy) * m_fineWidth +
                         x * kSamplesPerPixel + fx) *
                        3;
                    for (int channel = 0; channel < 3; ++channel) {
                        m_samples[index + channel] =
                            clampToByte(m_samples[index + channel] + offset);
                    }
                }
            }
        }
    }
}

void Canvas::soften(int radius) {
    const int fineRadius = radius * kSamplesPerPixel;
    if (fineRadius <= 0) {
        return;
    }
    // Box blur, rows then columns, with running sums so the radius costs nothing.
    auto blurLine = [&](std::size_t start, std::size_t stride, int count) {
        // The blur writes back into m_samples while later windows still need the old values, so it
        // reads from this copy.
        std::vector<std::uint8_t> line(static_cast<std::size_t>(count) * 3);
        for (int i = 0; i < count; ++i) {
            for (int channel = 0; channel < 3; ++channel) {
                line[i * 3 + channel] = m_samples[start + i * stride + channel];
            }
        }
        for (int channel = 0; channel < 3; ++channel) {
            long sum = 0;
            int inWindow = 0;
            // Loads the samples ahead of the first window's last one, which the main loop adds.
            // With fineRadius 1 and five samples, sum starts as s0; position 0 then averages s0
            // and s1, position 1 s0 to s2, and position 2 adds s3 and drops s0.
            for (int i = 0; i < std::min(fineRadius, count); ++i) {
                sum += line[i * 3 + channel];
                ++inWindow;
            }
            for (int i = 0; i < count; ++i) {
                if (i + fineRadius < count) {
                    sum += line[(i + fineRadius) * 3 + channel];
                    ++inWindow;
                }
                if (i - fineRadius - 1 >= 0) {
                    sum -= line[(i - fineRadius - 1) * 3 + channel];
                    --inWindow;
                }
                // Dividing by the number of samples actually in the window keeps the borders from
                // darkening. It is at least 1, since the window includes position i itself.
                m_samples[start + i * stride + channel] = static_cast<std::uint8_t>(sum / inWindow);
            }
        }
    };
    // Neighbours in a row are 3 bytes apart, neighbours in a column a whole fine row apart.
    // Running the second pass over the result of the first averages over a square.
    for (int row = 0; row < m_fineHeight; ++row) {
        blurLine(static_cast<std::size_t>(row) * m_fineWidth * 3, 3, m_fineWidth);
    }
    for (int column = 0; column < m_fineWidth; ++column) {
        blurLine(static_cast<std::size_t>(column) * 3, static_cast<std::size_t>(m_fineWidth) * 3,
                 m_fineHeight);
    }
}

// Averaging is what smooths the edges: a black shape covering half of a white pixel's samples
// leaves it mid-grey.
std::vector<std::uint8_t> Canvas::downsampled() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_width) * m_height * 3);
    const int samples = kSamplesPerPixel * kSamplesPerPixel;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                int sum = 0;
                for (int fy = 0; fy < kSamplesPerPixel; ++fy) {
                    for (int fx = 0; fx < kSamplesPerPixel; ++fx) {
                        sum += m_samples[(static_cast<std::size_t>(y * kSamplesPerPixel + fy) *
                                              m_fineWidth +
                                          x * kSamplesPerPixel + fx) *
                                             3 +
                                         channel];
                    }
                }
                // Adding half the divisor rounds to nearest: with 4 samples, a sum of 6 gives 2
                // where plain division would give 1.
                pixels[(static_cast<std::size_t>(y) * m_width + x) * 3 + channel] =
                    static_cast<std::uint8_t>((sum + samples / 2) / samples);
            }
        }
    }
    return pixels;
}

bool Canvas::writePng(const std::string& path) const {
    std::vector<std::uint8_t> pixels = downsampled();
    // The pictures are committed to the repository, so the smallest file wins.
    stbi_write_png_compression_level = 9;
    // The last argument is the byte length of a row, which has no padding. stb returns 0 on
    // failure, so the caller gets false.
    return stbi_write_png(path.c_str(), m_width, m_height, 3, pixels.data(), m_width * 3) != 0;
}

// quality runs from 1 to 100, higher meaning a larger file with less loss. The canvas itself is
// unchanged, so it can be written again or drawn on further.
bool Canvas::writeJpeg(const std::string& path, int quality) const {
    std::vector<std::uint8_t> pixels = downsampled();
    return stbi_write_jpg(path.c_str(), m_width, m_height, 3, pixels.data(), quality) != 0;
}
