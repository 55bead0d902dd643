/*
 * Paints seven fixed scenes and lists them as pairs of a file name and a drawing function, so
 * nothing is drawn until a caller runs an entry. Each function makes its own canvas, paints it
 * from back to front and returns it; later shapes cover earlier ones, so the order of the calls is
 * part of the picture. Coordinates are pixels with y growing downward, so a minus on y means
 * higher. Scattered details come from a local Random with a fixed seed, and adding, dropping or
 * moving a draw changes the ones after it.
 */
#include "SamplePictures.h"
#include "SceneParts.h"

#include <cmath>
#include <string>

using namespace palette;

namespace {

// A small wader: round body, short pointed wings, long thin bill.
void drawPiperShape(Canvas& canvas, Point c, double size, Color color) {
    // Offsets are fractions of size measured from c, so the bird scales as a whole: at size 70 the
    // body reaches 35 pixels to each side and about 15 up and down.
    canvas.fillPolygon(ellipsePoints(c, size * 0.5, size * 0.22, -0.1), color);
    canvas.fillCircle({c.x + size * 0.45, c.y - size * 0.12}, size * 0.16, color);
    // The bill starts at 0.58, inside the head, which reaches 0.45 + 0.16 = 0.61, so no sky shows
    // between them.
    canvas.strokeLine({c.x + size * 0.58, c.y - size * 0.12},
                      {c.x + size * 0.95, c.y - size * 0.02}, size * 0.04, color);
    canvas.fillPolygon({{c.x, c.y - size * 0.1},
                        {c.x - size * 0.35, c.y - size * 0.75},
                        {c.x - size * 0.2, c.y - size * 0.05}},
                       color);
    canvas.fillPolygon({{c.x + size * 0.05, c.y - size * 0.1},
                        {c.x + size * 0.25, c.y - size * 0.7},
                        {c.x + size * 0.2, c.y - size * 0.05}},
                       color);
}

// A murre in flight: a stout cigar with short, fast wings.
void drawMurreShape(Canvas& canvas, Point c, double size, Color color) {
    canvas.fillPolygon(ellipsePoints(c, size * 0.6, size * 0.18, 0), color);
    canvas.fillCircle({c.x + size * 0.55, c.y - size * 0.04}, size * 0.15, color);
    canvas.fillPolygon(
        {{c.x - size * 0.1, c.y}, {c.x + size * 0.05, c.y - size * 0.55}, {c.x + size * 0.2, c.y}},
        color);
    canvas.fillPolygon(
        {{c.x - size * 0.1, c.y}, {c.x + 0.0, c.y + size * 0.5}, {c.x + size * 0.15, c.y}}, color);
}

// A shag: long neck stretched out, heavy body, broad rounded wings.
void drawShagShape(Canvas& canvas, Point c, double size, Color color) {
    canvas.fillPolygon(ellipsePoints(c, size * 0.45, size * 0.14, 0), color);
    // The neck overlaps at both ends: it starts inside the body, which reaches 0.45, and ends
    // inside the head, which spans 0.79 to 0.97.
    canvas.strokeLine({c.x + size * 0.3, c.y - size * 0.02}, {c.x + size * 0.85, c.y - size * 0.1},
                      size * 0.09, color);
    canvas.fillCircle({c.x + size * 0.88, c.y - size * 0.11}, size * 0.09, color);
    // Broad wings, raised and bent at the wrist.
    canvas.fillPolygon({{c.x - size * 0.15, c.y},
                        {c.x - size * 0.3, c.y - size * 0.3},
                        {c.x - size * 0.12, c.y - size * 0.5},
                        {c.x + size * 0.02, c.y - size * 0.42},
                        {c.x - size * 0.05, c.y - size * 0.25},
                        {c.x + size * 0.15, c.y}},
                       color);
    canvas.fillPolygon({{c.x - size * 0.45, c.y},
                        {c.x - size * 0.75, c.y - size * 0.05},
                        {c.x - size * 0.75, c.y + size * 0.06}},
                       color);
}

Canvas drawSilhouettes() {
    Canvas canvas(600, 300);
    canvas.fillVerticalGradient(0, 300, Color{214, 228, 238}, Color{246, 240, 226});
    const Color shape{34, 38, 46};
    // The same dark colour goes in for both of the bird's colours, so it comes out as flat as the
    // three shapes beside it.
    drawSheerwing(canvas, {85, 130}, 150, 0.15, shape, shape);
    drawPiperShape(canvas, {225, 140}, 70, shape);
    drawMurreShape(canvas, {370, 135}, 90, shape);
    drawShagShape(canvas, {490, 140}, 100, shape);
    canvas.drawText({30, 230}, "SHEERWING", 1.8, ink);
    canvas.drawText({180, 230}, "TIDE-PIPER", 1.8, ink);
    canvas.drawText({335, 230}, "MURRE", 1.8, ink);
    canvas.drawText({480, 230}, "SHAG", 1.8, ink);
    canvas.drawText({30, 20}, "LEARN THE SHAPES AGAINST THE SKY", 1.8, ink);
    return canvas;
}

Canvas drawSheerwingInFlight() {
    Canvas canvas(600, 400);
    // The sky ends at 250, the height also given to drawSea; the two numbers have to change
    // together.
    canvas.fillVerticalGradient(0, 250, Color{150, 184, 210}, Color{214, 226, 230});
    Random random(71);
    drawSea(canvas, 250, Color{110, 146, 160}, Color{36, 72, 96}, 9, random);
    // Banking hard, one tip almost shearing the swell.
    drawSheerwing(canvas, {300, 190}, 440, 0.32, Color{96, 104, 112}, Color{236, 238, 236});
    drawSheerwing(canvas, {520, 90}, 70, -0.2, Color{96, 104, 112}, Color{236, 238, 236});
    return canvas;
}

Canvas drawWingStudy() {
    Canvas canvas(500, 300);
    canvas.fill(paper);
    const Point shoulder{50, 250};
    // Ten flight feathers fanning out; each has the darker edge that makes the pattern.
    for (int feather = 0; feather < 10; ++feather) {
        // Angles run from -0.8 to -0.8 + 9 * 0.075 = -0.125 radians, a fan that starts steeply
        // upward and ends almost level.
        double angle = -0.8 + feather * 0.075;
        double length = 280 - feather * 12;
        Point tip{shoulder.x + length * std::cos(angle), shoulder.y + length * std::sin(angle)};
        // A vector 13 long at right angles to the shaft, pointing towards the next feather. The
        // vane is 26 wide at the root and, with 0.3 and 0.5 of the vector, about 10 at the tip.
        Point side{-std::sin(angle) * 13, std::cos(angle) * 13};
        Point root{shoulder.x + 40 * std::cos(angle), shoulder.y + 40 * std::sin(angle)};
        std::vector<Point> vane{{root.x - side.x, root.y - side.y},
                                {tip.x - side.x * 0.3, tip.y - side.y * 0.3},
                                tip,
                                {tip.x + side.x * 0.5, tip.y + side.y * 0.5},
                                {root.x + side.x, root.y + side.y}};
        // Dividing by 9.0 keeps the fraction: the mix runs from 0 for the first feather to 1 for
        // the last, while a whole-number 9 would give 0 for the first nine.
        canvas.fillPolygon(vane, mix(Color{150, 156, 164}, Color{112, 118, 126}, feather / 9.0));
        canvas.strokeLine({root.x + side.x * 0.8, root.y + side.y * 0.8},
                          {tip.x + side.x * 0.4, tip.y + side.y * 0.4}, 2.5, Color{52, 56, 64});
        canvas.strokeLine(root, tip, 1, Color{224, 226, 222});
    }
    // Painted after the loop so that it covers the feather roots, which begin 40 pixels from the
    // shoulder.
    canvas.fillPolygon(ellipsePoints({85, 225}, 65, 30, -0.45), Color{118, 124, 132});
    canvas.drawText({230, 236}, "UPPER WING, ADULT", 2, ink);
    canvas.drawText({230, 260}, "DARK EDGES CRISP BY YEAR 4", 1.5, ink);
    return canvas;
}

Canvas drawColonyPhoto() {
    Canvas canvas(600, 400);
    canvas.fillVerticalGradient(0, 200, Color{170, 196, 216}, Color{226, 230, 228});
    Random random(81);
    drawSea(canvas, 200, Color{90, 126, 140}, Color{30, 60, 76}, 7, random);
    // The first five points climb the seaward face from the bottom edge to the top. cliffEdgeAt
    // reads them by position, so they must stay first, each higher than the one before; two at the
    // same height could make it divide by zero.
    std::vector<Point> cliff{{180, 400}, {200, 330}, {230, 250}, {250, 160},
                             {290, 90},  {380, 70},  {600, 60},  {600, 400}};
    canvas.fillPolygon(cliff, Color{92, 90, 88});
    // Where the seaward face is at a given height, so the strata stay on the rock.
    auto cliffEdgeAt = [&](double y) {
        for (std::size_t i = 0; i + 1 < 5; ++i) {
            Point lower = cliff[i];
            Point upper = cliff[i + 1];
            if (y <= lower.y && y >= upper.y) {
                // Straight-line interpolation between the two points around y: 205 lies halfway
                // from {230, 250} to {250, 160}, giving 240.
                return lower.x + (upper.x - lower.x) * (lower.y - y) / (lower.y - upper.y);
            }
        }
        return cliff[4].x;
    };
    // Strata: the slate's thin sheets show as slanting bands.
    for (int band = 0; band < 26; ++band) {
        double y = 100 + band * 12 + random.between(-3, 3);
        double left = cliffEdgeAt(y) + 2;
        Color shade = mix(Color{70, 68, 66}, Color{136, 132, 126}, random.next());
        canvas.fillPolygon({{left, y}, {600, y - 30}, {600, y - 24}, {left, y + 7}}, shade, 0.6);
    }
    canvas.fillPolygon({{290, 90}, {380, 70}, {600, 60}, {600, 48}, {380, 58}, {286, 80}}, grass);
    // Birds on the ledges: white breasts and dark backs, many hundreds of specks.
    for (int bird = 0; bird < 420; ++bird) {
        double y = random.between(100, 380);
        // The left limit follows a straight line a little inside the face: 300 at height 100 and
        // 300 - 280 * 0.4 = 188 at 380, where the rock begins near 186. Without it birds would
        // hang over the sea.
        double minX = 300 - (y - 100) * 0.4;
        double x = random.between(minX, 600);
        bool facingOut = random.next() < 0.5;
        canvas.fillRect(x, y, x + 2, y + 3, facingOut ? Color{240, 240, 236} : Color{30, 30, 34});
    }
    for (int bird = 0; bird < 40; ++bird) {
        drawSheerwing(canvas, {random.between(20, 560), random.between(30, 190)},
                      random.between(10, 22), random.between(-0.5, 0.5), Color{60, 64, 70},
                      Color{220, 222, 220});
    }
    // Grain goes on after the softening, which would otherwise blur it away.
    canvas.soften(1);
    canvas.addGrain(9, 4242);
    return canvas;
}

Canvas drawCliffLedges() {
    Canvas canvas(600, 400);
    canvas.fillVerticalGradient(0, 330, Color{190, 212, 228}, Color{236, 238, 232});
    Random random(91);
    drawSea(canvas, 330, Color{84, 126, 146}, Color{34, 70, 94}, 5, random);
    // The cliff in profile, stepped where the ledges are; sea to the left.
    std::vector<Point> cliff{{600, 400}, {330, 400}, {330, 340}, {300, 336}, {300, 300}, {350, 296},
                             {350, 250}, {330, 246}, {330, 200}, {365, 196}, {365, 150}, {345, 146},
                             {345, 110}, {390, 104}, {390, 70},  {600, 60}};
    canvas.fillPolygon(cliff, Color{104, 104, 108});
    canvas.fillPolygon({{390, 70}, {600, 60}, {600, 44}, {390, 56}}, grass);
    for (int burrow = 0; burrow < 6; ++burrow) {
        // The 28.0 makes the sum a double; a whole-number variable inside the braces would be a
        // narrowing conversion and not compile.
        canvas.fillEllipse({420 + burrow * 28.0, 74}, 6, 4, Color{40, 34, 30});
    }
    auto perch = [&](double xFrom, double xTo, double y, int count, Color back, Color front) {
        for (int i = 0; i < count; ++i) {
            // Splits the span into count equal slots and puts a bird in the middle of each: four
            // birds from 335 to 362 stand at about 338, 345, 352 and 359.
            double x = xFrom + (xTo - xFrom) * (i + 0.5) / count;
            canvas.fillEllipse({x, y - 7}, 4, 7, back);
            canvas.fillEllipse({x - 1.5, y - 6}, 2, 5, front);
            canvas.fillCircle({x, y - 15}, 2.5, back);
        }
    };
    // Equal back and front colours give a plain dark bird; the murres on the next lines get a
    // white breast.
    perch(350, 385, 110, 2, Color{44, 40, 38}, Color{44, 40, 38});
    perch(335, 362, 200, 4, ink, palette::white);
    perch(352, 362, 250, 1, ink, palette::white);
    perch(303, 345, 300, 3, Color{30, 52, 40}, Color{30, 52, 40});
    const Color box{250, 248, 240};
    drawLabel(canvas, {420, 20}, "SHEERWING BURROWS", 1.6, ink, box);
    drawLabel(canvas, {160, 96}, "LEDGE CHAT", 1.6, ink, box);
    drawLabel(canvas, {140, 190}, "BRIDLED MURRES", 1.6, ink, box);
    drawLabel(canvas, {120, 280}, "GREEN SHAGS", 1.6, ink, box);
    canvas.strokeLine({254, 103}, {345, 108}, 1, ink);
    canvas.strokeLine({290, 197}, {333, 195}, 1, ink);
    canvas.strokeLine({240, 287}, {300, 292}, 1, ink);
    canvas.strokeLine({480, 34}, {470, 68}, 1, ink);
    return canvas;
}

Canvas drawWalkOneRoute() {
    Canvas canvas(600, 400);
    canvas.fill(Color{178, 208, 222});
    Random random(101);
    // North is up: the sea along the top, the ridge road running west to the light.
    std::vector<Point> land{{-4, 404}, {-4, 200}, {40, 180}, {80, 196}, {140, 170}};
    for (double x = 160; x <= 604; x += 20) {
        land.push_back({x, 150 + 20 * std::sin(x / 70) + random.between(-5, 5)});
    }
    land.push_back({604, 404});
    canvas.fillPolygon(land, Color{214, 222, 170});
    canvas.strokePolyline(land, 2, Color{90, 110, 90});
    canvas.strokeLine({560, 150}, {520, 90}, 6, slate);
    canvas.fillCircle({520, 90}, 5, Color{80, 170, 90});
    for (int i = 0; i < 10; ++i) {
        // i % 5 picks the column and i / 5 the row: block 7 is in column 2 of row 1 and covers
        // {498, 194} to {508, 203}.
        canvas.fillRect(470 + (i % 5) * 14, 180 + (i / 5) * 14, 480 + (i % 5) * 14,
                        189 + (i / 5) * 14, Color{150, 70, 60});
    }
    canvas.fillRect(440, 230, 456, 250, Color{120, 110, 100});
    canvas.fillPolygon({{440, 230}, {448, 214}, {456, 230}}, Color{120, 110, 100});
    canvas.strokePolyline({{230, 400}, {240, 330}, {232, 260}, {250, 200}}, 3, seaLight);
    // {560, 150} appears twice because the walk goes out to {520, 90} and comes back the same way;
    // without the second one the line would run straight from there to {500, 210}.
    std::vector<Point> route{{560, 150}, {520, 90},  {560, 150}, {500, 210}, {450, 250},
                             {380, 250}, {300, 240}, {240, 238}, {170, 230}, {70, 214}};
    canvas.strokePolyline(route, 4, routeRed);
    drawLighthouse(canvas, {60, 214}, 60, false);
    const Point stops[] = {{520, 90}, {470, 236}, {330, 244}, {240, 238}, {82, 216}};
    for (int stop = 0; stop < 5; ++stop) {
        // The badge hangs 26 below its stop; with a radius of 11 that leaves the path visible
        // above it.
        Point p{stops[stop].x, stops[stop].y + 26};
        canvas.fillCircle(p, 11, palette::white);
        canvas.strokePolyline(ellipsePoints(p, 11, 11, 0), 2, routeRed, 1, true);
        canvas.drawText({p.x - 4, p.y - 6}, std::to_string(stop + 1), 1.6, ink);
    }
    canvas.drawText({470, 300}, "SKELLBY", 1.8, ink);
    canvas.drawText({400, 20}, "HARBOUR LIGHT", 1.5, ink);
    canvas.drawText({190, 300}, "KEEPERS' BRIDGE", 1.5, ink);
    canvas.drawText({20, 290}, "THE LIGHT", 1.8, ink);
    canvas.drawText({20, 370}, "WALK ONE: 3 MILES THERE AND BACK", 1.6, ink);
    return canvas;
}

Canvas drawSealholeSunset() {
    Canvas canvas(600, 400);
    canvas.fillVerticalGradient(0, 230, Color{92, 60, 110}, Color{250, 170, 80});
    const Point sun{300, 222};
    canvas.fillGlow(sun, 220, Color{255, 210, 120}, 0.6);
    // The sun spans 196 to 248 and the sea painted next starts at 230, so its lower part is hidden
    // and it appears to be setting.
    canvas.fillCircle(sun, 26, Color{255, 236, 170});
    canvas.fillRect(0, 230, 600, 400, Color{70, 54, 70});
    Random random(111);
    // A path of gold on the water, broken by the swell.
    for (int i = 0; i < 160; ++i) {
        double y = random.between(232, 330);
        // The path widens towards the viewer: 12 + 2 * 0.9 = 13.8 to each side at 232 and 102 at
        // 330.
        double spread = 12 + (y - 230) * 0.9;
        double x = sun.x + random.between(-spread, spread);
        canvas.strokeLine({x - 10, y}, {x + 10, y}, 1 + (y - 230) * 0.02, Color{255, 200, 110},
                          0.7);
    }
    // The cove's wet sand reflects the sky.
    canvas.fillPolygon({{0, 400}, {0, 340}, {200, 325}, {400, 322}, {600, 336}, {600, 400}},
                       Color{150, 110, 96});
    canvas.fillPolygon({{0, 400}, {0, 362}, {300, 352}, {600, 360}, {600, 400}}, sand, 0.5);
    const Color dark{34, 22, 34};
    canvas.fillPolygon(
        {{0, 400}, {0, 90}, {60, 100}, {120, 160}, {160, 250}, {190, 330}, {150, 360}, {90, 400}},
        dark);
    canvas.fillPolygon({{600, 400},
                        {600, 60},
                        {520, 80},
                        {470, 150},
                        {430, 260},
                        {420, 330},
                        {480, 370},
                        {520, 400}},
                       dark);
    // A cave mouth, darker than the headland it lies in so that it still shows; painted earlier,
    // it would be covered.
    canvas.fillEllipse({505, 330}, 22, 30, Color{10, 6, 12});
    canvas.soften(1);
    canvas.addGrain(7, 2718);
    return canvas;
}

} // namespace

// The ending of the name picks the format when the program saves: the two .jpg entries, which are
// softened and grained, become JPEG and the rest PNG. A new scene needs an entry here to be drawn.
std::vector<SamplePicture> wildlifePictures() {
    return {
        {"silhouettes.png", drawSilhouettes},        {"sheerwing.png", drawSheerwingInFlight},
        {"sheerwing_wing.png", drawWingStudy},       {"colony_photo.jpg", drawColonyPhoto},
        {"cliff_ledges.png", drawCliffLedges},       {"walk_one_route.png", drawWalkOneRoute},
        {"sealhole_sunset.jpg", drawSealholeSunset},
    };
}
