/*
 * Supplies the building blocks that whole scenes are put together from. Some functions only
 * compute outlines and return them as new point lists; the others paint on the caller's canvas,
 * often from such outlines, as the sea does with its wave lines and the bird with its rotated
 * parts. Nothing is remembered between calls: position, size and colours come in as arguments, and
 * randomness comes from the caller's generator, which moves on with every use.
 */
#include "SceneParts.h"

#include <cmath>

// Returns an open line with a point every 4 pixels, starting at -4 and ending past width, so its
// ends stay out of sight. Troughs rest on baseY and crests rise to baseY - amplitude.
std::vector<Point> waveLine(double width, double baseY, double amplitude, double wavelength,
                            double phase) {
    std::vector<Point> points;
    for (double x = -4; x <= width + 4; x += 4) {
        double angle = 2 * kPi * x / wavelength + phase;
        // A sharpened sine: crests narrow, troughs wide, like real swell.
        double crest = std::pow((std::sin(angle) + 1) / 2, 2.2);
        points.push_back({x, baseY - amplitude * crest});
    }
    return points;
}

void drawSea(Canvas& canvas, double horizon, Color far, Color near, int bands, Random& random) {
    const double width = canvas.width();
    const double height = canvas.height();
    canvas.fillRect(0, horizon, width, height, far);
    for (int band = 0; band < bands; ++band) {
        // Without the cast, integer division would give 0 for every band but the last. With bands
        // = 0 the loop is skipped and only the flat fill remains.
        double t = static_cast<double>(band + 1) / bands;
        // Bands get taller towards the viewer, as perspective makes them.
        double y = horizon + (height - horizon) * t * t;
        double amplitude = 2 + 10 * t;
        double wavelength = 60 + 160 * t;
        std::vector<Point> crest =
            waveLine(width, y, amplitude, wavelength, random.between(0, 2 * kPi));
        // The body reaches down to the canvas bottom and is covered in turn by nearer bands, so
        // the order must stay far to near. The crest is kept apart as an open line for the foam
        // stroke.
        std::vector<Point> body = crest;
        body.push_back({width + 4, height});
        body.push_back({-4, height});
        canvas.fillPolygon(body, mix(far, near, t));
        canvas.strokePolyline(crest, 0.8 + 1.6 * t, palette::foam, 0.35 + 0.3 * t);
    }
}

std::vector<Point> roughBlob(Point center, double radius, double roughness, Random& random,
                             int corners) {
    std::vector<Point> points;
    for (int i = 0; i < corners; ++i) {
        double angle = 2 * kPi * i / corners;
        // The factor lies between 1 - roughness and 1 + roughness: radius 7 with 0.3 gives 4.9 to
        // 9.1. Corners keep their angular order, so with roughness below 1 the outline doesn't
        // cross itself. Each corner uses one random number.
        double r = radius * (1 + roughness * (random.next() * 2 - 1));
        points.push_back({center.x + r * std::cos(angle), center.y + r * std::sin(angle)});
    }
    return points;
}

// The first point isn't repeated at the end, so a stroke needs closed = true to join up. The
// ellipse is built upright and then turned about its own centre.
std::vector<Point> ellipsePoints(Point center, double radiusX, double radiusY, double angle,
                                 int corners) {
    std::vector<Point> points;
    for (int i = 0; i < corners; ++i) {
        double a = 2 * kPi * i / corners;
        points.push_back({center.x + radiusX * std::cos(a), center.y + radiusY * std::sin(a)});
    }
    return rotated(points, center, angle);
}

// With y growing downwards a positive angle turns clockwise on screen: a point 10 to the right of
// center, turned by pi / 2, ends up 10 below it.
std::vector<Point> rotated(const std::vector<Point>& points, Point center, double angle) {
    std::vector<Point> result;
    double c = std::cos(angle);
    double s = std::sin(angle);
    for (Point p : points) {
        double dx = p.x - center.x;
        double dy = p.y - center.y;
        result.push_back({center.x + dx * c - dy * s, center.y + dx * s + dy * c});
    }
    return result;
}

// Base is the middle of the foot, and the parts scale with height, which must not be zero because
// halfWidthAt divides by the tower's share of it.
void drawLighthouse(Canvas& canvas, Point base, double height, bool lit) {
    const double towerTop = base.y - height * 0.70;
    const double footHalf = height * 0.11;
    const double topHalf = height * 0.07;
    auto halfWidthAt = [&](double y) {
        return footHalf + (topHalf - footHalf) * (base.y - y) / (base.y - towerTop);
    };
    canvas.fillPolygon({{base.x - footHalf, base.y},
                        {base.x - topHalf, towerTop},
                        {base.x + topHalf, towerTop},
                        {base.x + footHalf, base.y}},
                       palette::towerWhite);
    // Two red bands make it a daymark that reads from far out at sea.
    for (double bandStart : {0.22, 0.46}) {
        // For height 100 the lower band covers 22 to 32 above the base. Taking its corners from
        // halfWidthAt keeps its sides on the sloping wall.
        double lower = base.y - height * bandStart;
        double upper = lower - height * 0.10;
        canvas.fillPolygon({{base.x - halfWidthAt(lower), lower},
                            {base.x - halfWidthAt(upper), upper},
                            {base.x + halfWidthAt(upper), upper},
                            {base.x + halfWidthAt(lower), lower}},
                           palette::bandRed);
    }
    // Shade on the right flank gives the tower its roundness.
    canvas.fillPolygon({{base.x + footHalf * 0.3, base.y},
                        {base.x + topHalf * 0.3, towerTop},
                        {base.x + topHalf, towerTop},
                        {base.x + footHalf, base.y}},
                       palette::ink, 0.12);
    const double galleryHalf = topHalf * 1.35;
    canvas.fillRect(base.x - galleryHalf, towerTop - height * 0.025, base.x + galleryHalf, towerTop,
                    palette::ink);
    const double lanternHalf = topHalf * 0.8;
    const double lanternTop = towerTop - height * 0.025 - height * 0.12;
    canvas.fillRect(base.x - lanternHalf, lanternTop, base.x + lanternHalf,
                    towerTop - height * 0.025, lit ? palette::lampYellow : Color{150, 176, 186});
    for (double bar : {-0.5, 0.0, 0.5}) {
        canvas.strokeLine({base.x + lanternHalf * bar, lanternTop},
                          {base.x + lanternHalf * bar, towerTop - height * 0.025},
                          std::max(1.0, height * 0.006), palette::ink);
    }
    canvas.fillEllipse({base.x, lanternTop}, lanternHalf * 1.1, height * 0.05, palette::ink);
    // Repaints the lantern over the lower half of the roof ellipse, leaving the upper half as a
    // dome. It is wider than the ellipse, 1.2 against 1.1, so no dark corners remain.
    canvas.fillRect(base.x - lanternHalf * 1.2, lanternTop, base.x + lanternHalf * 1.2,
                    lanternTop + height * 0.05, lit ? palette::lampYellow : Color{150, 176, 186});
    canvas.fillRect(base.x - lanternHalf * 1.2, lanternTop - 0.5, base.x + lanternHalf * 1.2,
                    lanternTop + height * 0.012, palette::ink);
    canvas.fillCircle({base.x, base.y - height}, height * 0.018, palette::ink);
    if (lit) {
        // Centred halfway up the lantern and painted last, so that the light spills over the tower
        // and roof.
        canvas.fillGlow({base.x, lanternTop + height * 0.06}, height * 0.35, palette::lampYellow,
                        0.55);
    }
}

// The bird is laid out upright, head towards smaller y, in fractions of span, and each part is
// then turned by tilt about center.
void drawSheerwing(Canvas& canvas, Point center, double span, double tilt, Color upper,
                   Color under) {
    const double s = span;
    const double x = center.x;
    const double y = center.y;
    std::vector<Point> leftWing{{x - 0.04 * s, y - 0.03 * s}, {x - 0.22 * s, y - 0.07 * s},
                                {x - 0.40 * s, y - 0.05 * s}, {x - 0.52 * s, y + 0.01 * s},
                                {x - 0.36 * s, y + 0.02 * s}, {x - 0.20 * s, y + 0.03 * s},
                                {x - 0.05 * s, y + 0.05 * s}};
    std::vector<Point> rightWing;
    for (Point p : leftWing) {
        // Mirrors across the vertical line through center: with x = 200, 148 becomes 252. This
        // holds only before the tilt, so rotation has to come afterwards.
        rightWing.push_back({2 * x - p.x, p.y});
    }
    std::vector<Point> leftPatch{{x - 0.10 * s, y - 0.01 * s},
                                 {x - 0.28 * s, y - 0.03 * s},
                                 {x - 0.26 * s, y + 0.015 * s},
                                 {x - 0.10 * s, y + 0.03 * s}};
    std::vector<Point> rightPatch;
    for (Point p : leftPatch) {
        rightPatch.push_back({2 * x - p.x, p.y});
    }
    std::vector<Point> tail{
        {x - 0.035 * s, y + 0.08 * s}, {x, y + 0.17 * s}, {x + 0.035 * s, y + 0.08 * s}};
    canvas.fillPolygon(rotated(leftWing, center, tilt), upper);
    canvas.fillPolygon(rotated(rightWing, center, tilt), upper);
    canvas.fillPolygon(rotated(leftPatch, center, tilt), under);
    canvas.fillPolygon(rotated(rightPatch, center, tilt), under);
    canvas.fillPolygon(rotated(tail, center, tilt), upper);
    canvas.fillPolygon(ellipsePoints(center, 0.045 * s, 0.11 * s, tilt), under);
    std::vector<Point> head = rotated({{x, y - 0.11 * s}}, center, tilt);
    canvas.fillCircle(head[0], 0.028 * s, palette::ink);
    std::vector<Point> bill =
        rotated({{x - 0.008 * s, y - 0.13 * s}, {x, y - 0.17 * s}, {x + 0.008 * s, y - 0.13 * s}},
                center, tilt);
    canvas.fillPolygon(bill, Color{60, 60, 60});
}

// The box goes first so the text stays readable on top. Its height comes from the 7-unit letters:
// scale 2 gives 14 pixels plus a margin of 3 above and below. Text must not be null, as it is
// turned into a string_view.
void drawLabel(Canvas& canvas, Point topLeft, const char* text, double scale, Color color,
               Color box, double boxOpacity) {
    double width = Canvas::textWidth(text, scale);
    canvas.fillRect(topLeft.x - 3, topLeft.y - 3, topLeft.x + width + 2, topLeft.y + 7 * scale + 3,
                    box, boxOpacity);
    canvas.drawText(topLeft, text, scale, color);
}
