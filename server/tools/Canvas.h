#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Linear blend: t = 0 gives from, t = 1 gives to.
Color mix(Color from, Color to, double t);

struct Point {
    double x = 0;
    double y = 0;
};

// An RGB picture drawn with filled shapes. Coordinates are in output pixels
// (fractions allowed); the canvas keeps a finer grid internally and averages it
// down when saving, so edges come out smooth without any edge-aware drawing code.
class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    void fill(Color color);
    // Rows from top to bottom blend from one colour to the other; rows outside keep theirs.
    void fillVerticalGradient(double top, double bottom, Color from, Color to);
    void fillRect(double left, double top, double right, double bottom, Color color,
                  double opacity = 1.0);
    // Even-odd rule, so a polygon may cross itself.
    void fillPolygon(const std::vector<Point>& corners, Color color, double opacity = 1.0);
    void fillEllipse(Point center, double radiusX, double radiusY, Color color,
                     double opacity = 1.0);
    void fillCircle(Point center, double radius, Color color, double opacity = 1.0);
    void fillRing(Point center, double innerRadius, double outerRadius, Color color,
                  double opacity = 1.0);
    // Opacity falls from peakOpacity at the centre to 0 at the radius.
    void fillGlow(Point center, double radius, Color color, double peakOpacity);
    void strokeLine(Point from, Point to, double lineWidth, Color color, double opacity = 1.0);
    void strokePolyline(const std::vector<Point>& points, double lineWidth, Color color,
                        double opacity = 1.0, bool closed = false);
    void strokeDashed(const std::vector<Point>& points, double lineWidth, double dashLength,
                      Color color);
    // Block letters of 7 units per line at the given scale (scale 2 = about 14 pixels).
    void drawText(Point topLeft, std::string_view text, double scale, Color color);
    static double textWidth(std::string_view text, double scale);

    // Photographic finish: seeded, so every run writes the same bytes.
    void addGrain(double amplitude, std::uint32_t seed);
    void soften(int radius);

    bool writePng(const std::string& path) const;
    bool writeJpeg(const std::string& path, int quality) const;

private:
    static constexpr int kSamplesPerPixel = 3;

    void blendSample(int x, int y, Color color, double opacity);
    // Fills, on each fine row, the spans between crossing pairs the callback returns.
    template <typename SpansOfRow>
    void fillRows(double top, double bottom, Color color, double opacity, SpansOfRow spansOfRow);
    std::vector<std::uint8_t> downsampled() const;

    int m_width;
    int m_height;
    int m_fineWidth;
    int m_fineHeight;
    std::vector<std::uint8_t> m_samples; // RGB, fine grid
};
