/*
 * Paints eight sea, map, tide and lighthouse pictures and lists them for the caller. Every drawing
 * function makes its own canvas, lays shapes on it from back to front and returns it, so statement
 * order decides what covers what, and no picture depends on another. Y grows downwards, which is
 * why heights are subtracted. Irregular shapes draw on a local Random with a fixed seed, used in
 * sequence, so adding or moving one draw changes the shapes after it. The closing table holds
 * function pointers, so nothing is painted until a caller runs an entry.
 */
#include "SamplePictures.h"
#include "SceneParts.h"

#include <cmath>
#include <string>

using namespace palette;

namespace {

Canvas drawSwell() {
    Canvas canvas(600, 300);
    // The sky ends at row 120, the same horizon that drawSea gets below; if the sea started lower,
    // unpainted rows would show between them.
    canvas.fillVerticalGradient(0, 120, Color{196, 204, 208}, Color{222, 226, 224});
    Random random(11);
    drawSea(canvas, 120, Color{128, 150, 160}, Color{52, 78, 92}, 9, random);
    // The foot of the Head, wet slate catching the grey light.
    std::vector<Point> rock{{600, 300}, {600, 90},  {560, 96},  {530, 130},
                            {505, 180}, {470, 230}, {440, 270}, {420, 300}};
    canvas.fillPolygon(rock, slate);
    canvas.fillPolygon({{600, 90}, {560, 96}, {545, 112}, {600, 108}}, Color{110, 116, 122});
    // The 0.9 slope makes the spray follow the slanting rock edge: at y = 300 x falls in 380 to
    // 420, at y = 235 in about 438 to 478.
    for (int i = 0; i < 40; ++i) {
        double y = random.between(235, 300);
        double x = 420 + (300 - y) * 0.9 - random.between(0, 40);
        canvas.fillCircle({x, y}, random.between(2, 6), foam, 0.8);
    }
    return canvas;
}

Canvas drawCoastMap() {
    Canvas canvas(600, 400);
    canvas.fill(Color{178, 208, 222});
    Random random(21);
    // West is to the left: the Head runs out from the mainland towards the Sisters.
    std::vector<Point> land{{600, 0}, {452, 0}, {440, 60}, {436, 120}};
    // The outline is one continuous walk, so point order matters: this loop goes west along the
    // north shore, the next rounds the tip, the third comes back east. The 0.05 slope lowers the
    // shore by about 13 pixels on the way out, narrowing the Head.
    for (double x = 430; x > 160; x -= 15) {
        land.push_back({x, 150 + random.between(-6, 6) + (430 - x) * 0.05});
    }
    for (int i = 0; i <= 12; ++i) {
        // Runs from -90 to -270 degrees, that is from the top (150, 150) through the western tip
        // (110, 205) to the bottom (150, 260). The opposite direction would bulge into the land
        // and make the outline cross itself.
        double angle = -kPi / 2 - kPi * i / 12;
        land.push_back({150 + 40 * std::cos(angle), 205 + 55 * std::sin(angle)});
    }
    for (double x = 160; x < 430; x += 15) {
        land.push_back({x, 262 + random.between(-9, 9) - (430 - x) * 0.04});
    }
    land.insert(land.end(), {{440, 300}, {430, 350}, {445, 400}, {600, 400}});
    canvas.fillPolygon(land, Color{214, 222, 170});
    canvas.strokePolyline(land, 2, Color{90, 110, 90}, 1.0, true);
    // The three ridges as contour lines.
    for (double y : {178.0, 205.0, 232.0}) {
        canvas.strokeDashed({{420, y - 4}, {300, y}, {190, y + 2}}, 1.5, 6, Color{150, 120, 80});
    }
    std::vector<Point> path{{430, 160}, {300, 162}, {180, 166}, {130, 190},
                            {130, 222}, {180, 248}, {300, 252}, {430, 256}};
    canvas.strokeDashed(path, 2.5, 8, routeRed);
    for (Point sister : {Point{70, 198}, Point{52, 214}, Point{30, 232}}) {
        canvas.fillPolygon(roughBlob(sister, 7, 0.3, random, 12), slate);
    }
    // Skellby and its breakwater on the north shore.
    canvas.strokeLine({380, 150}, {360, 118}, 4, slate);
    for (int i = 0; i < 12; ++i) {
        // Integer arithmetic lays the houses out in four columns and three rows: i = 6 gives
        // column 2, row 1, a block from (408, 133) to (415, 139).
        canvas.fillRect(388 + (i % 4) * 10, 124 + (i / 4) * 9, 395 + (i % 4) * 10,
                        130 + (i / 4) * 9, Color{150, 70, 60});
    }
    canvas.fillCircle({120, 205}, 7, palette::white);
    canvas.fillCircle({120, 205}, 4, bandRed);
    canvas.drawText({190, 196}, "CARROW HEAD", 2.2, ink);
    canvas.drawText({372, 92}, "SKELLBY", 1.8, ink);
    canvas.drawText({10, 260}, "THE SISTERS", 1.6, ink);
    canvas.drawText({470, 330}, "OSTMOUTH", 1.8, ink);
    canvas.drawText({70, 160}, "THE ANVIL", 1.4, ink);
    canvas.drawText({250, 300}, "SEALHOLE COVE", 1.4, ink);
    canvas.strokeLine({290, 296}, {290, 268}, 1, ink);
    // North arrow and a one-mile scale bar.
    canvas.fillPolygon({{40, 20}, {50, 60}, {40, 52}, {30, 60}}, ink);
    canvas.drawText({35, 64}, "N", 2, ink);
    canvas.fillRect(30, 360, 185, 366, ink);
    // White covers the left half of the ink bar, and the outline comes last so that this half
    // keeps a visible edge.
    canvas.fillRect(30, 360, 107, 366, palette::white);
    canvas.strokePolyline({{30, 360}, {185, 360}, {185, 366}, {30, 366}}, 1, ink, 1, true);
    canvas.drawText({30, 372}, "1 MILE", 1.6, ink);
    return canvas;
}

Canvas drawTideChart() {
    Canvas canvas(600, 300);
    canvas.fill(paper);
    const double left = 60, right = 580, top = 40, bottom = 250;
    auto xOf = [&](double hour) { return left + (right - left) * hour / 24; };
    // Feet are subtracted from the bottom because y grows downwards: 0 feet gives 250, 9 feet 145
    // and 18 feet 40, the top of the plot.
    auto yOf = [&](double feet) { return bottom - (bottom - top) * feet / 18; };
    for (int hour = 0; hour <= 24; hour += 3) {
        canvas.strokeLine({xOf(hour), top}, {xOf(hour), bottom}, 1, Color{210, 200, 180});
        canvas.drawText({xOf(hour) - 6, bottom + 8}, std::to_string(hour), 1.6, ink);
    }
    for (int feet = 0; feet <= 18; feet += 6) {
        canvas.strokeLine({left, yOf(feet)}, {right, yOf(feet)}, 1, Color{210, 200, 180});
        canvas.drawText({left - 30, yOf(feet) - 6}, std::to_string(feet), 1.6, ink);
    }
    // A semi-diurnal tide: two highs a day, 12.42 hours apart.
    std::vector<Point> curve;
    // The limit is 24.01 because repeated steps of 0.1 gather rounding error; a plain 24 could
    // drop the last sample and leave the curve short of the right edge.
    for (double hour = 0; hour <= 24.01; hour += 0.1) {
        // Swings between 1 and 17 feet. Highs fall at 4.5 and 16.92 hours, lows half a period
        // later at 10.71 and 23.13; the HW and LW labels below repeat these figures by hand, so
        // change them together.
        double feet = 9 + 8 * std::cos(2 * kPi * (hour - 4.5) / 12.42);
        curve.push_back({xOf(hour), yOf(feet)});
    }
    // A copy gets the two bottom corners that close the water area. The curve itself stays open,
    // or its stroke would also run down the sides and along the base.
    std::vector<Point> water = curve;
    water.push_back({right, bottom});
    water.push_back({left, bottom});
    canvas.fillPolygon(water, seaLight, 0.6);
    canvas.strokePolyline(curve, 3, seaDeep);
    canvas.strokePolyline({{left, top}, {left, bottom}, {right, bottom}}, 2, ink);
    canvas.drawText({xOf(4.5) - 10, yOf(17) - 18}, "HW", 1.8, ink);
    canvas.drawText({xOf(16.9) - 10, yOf(17) - 18}, "HW", 1.8, ink);
    canvas.drawText({xOf(10.7) - 10, yOf(1) - 20}, "LW", 1.8, ink);
    canvas.drawText({xOf(23.1) - 14, yOf(1) - 20}, "LW", 1.8, ink);
    canvas.drawText({left, 12}, "TIDE AT SKELLBY, ONE DAY (FEET, HOURS)", 1.8, ink);
    return canvas;
}

Canvas drawSquall() {
    Canvas canvas(600, 400);
    canvas.fillVerticalGradient(0, 260, Color{150, 160, 164}, Color{226, 224, 206});
    Random random(41);
    // The cloud wall: a lumpy lower edge, darkest on the left where it is nearest.
    std::vector<Point> cloud{{-4, -4}, {604, -4}, {604, 40}};
    for (double x = 600; x >= -4; x -= 20) {
        // The base line sinks from 60 at the right edge to 192 at the left; the sine adds broad
        // lumps and the random part small ones.
        double edge = 60 + (600 - x) * 0.22 + 14 * std::sin(x / 37) + random.between(-6, 6);
        cloud.push_back({x, edge});
    }
    canvas.fillPolygon(cloud, Color{62, 66, 74});
    std::vector<Point> brightEdge;
    // Starts at 3 to skip the corner points put in before the loop, so only the ragged lower edge
    // is lit. Adding a corner there means changing this index.
    for (std::size_t i = 3; i < cloud.size(); ++i) {
        brightEdge.push_back({cloud[i].x, cloud[i].y + 4});
    }
    canvas.strokePolyline(brightEdge, 6, Color{238, 236, 222}, 0.55);
    // Rain hangs under the cloud on the left half.
    for (int i = 0; i < 140; ++i) {
        double x = random.between(0, 320);
        double y = random.between(80, 250);
        canvas.strokeLine({x, y}, {x - 8, y + 26}, 1, Color{120, 126, 134}, 0.5);
    }
    // Painted after the rain on purpose: streaks can reach y = 276, and the sea hides whatever
    // falls below the horizon at 260.
    drawSea(canvas, 260, Color{82, 96, 100}, Color{34, 48, 56}, 8, random);
    // White caps: thick under the squall, thinning out to the right.
    for (int i = 0; i < 160; ++i) {
        double x = random.between(0, 600);
        // The chance of skipping grows with x, from 0 at the left edge to about 0.86 at x = 600.
        if (random.next() < x / 700) {
            continue;
        }
        double y = random.between(265, 395);
        // Nearer caps are larger: the length grows from about 4.6 pixels at y = 265 to 20 at y =
        // 395, and the line width grows likewise.
        double length = 4 + (y - 260) * 0.12;
        canvas.strokeLine({x, y}, {x + length, y - 1}, 1.5 + (y - 260) * 0.015, foam, 0.85);
    }
    return canvas;
}

Canvas drawTowerElevation() {
    Canvas canvas(300, 600);
    const Color blueprint{24, 62, 118};
    const Color line{226, 236, 248};
    canvas.fill(blueprint);
    for (int x = 0; x <= 300; x += 20) {
        // The casts are required: Point holds doubles, and brace initialisation refuses an int
        // variable there as a narrowing conversion.
        canvas.strokeLine({double(x), 0}, {double(x), 600}, 1, line, 0.12);
    }
    for (int y = 0; y <= 600; y += 20) {
        canvas.strokeLine({0, double(y)}, {300, double(y)}, 1, line, 0.12);
    }
    const double cx = 130, foot = 540, top = 150;
    std::vector<Point> tower{{cx - 60, foot}, {cx - 38, top}, {cx + 38, top}, {cx + 60, foot}};
    canvas.strokePolyline(tower, 2.5, line, 1, true);
    // Solid for the first twenty feet, then six floors.
    canvas.fillPolygon(
        {{cx - 60, foot}, {cx - 55, foot - 85}, {cx + 55, foot - 85}, {cx + 60, foot}}, line, 0.25);
    for (int floor = 1; floor <= 5; ++floor) {
        double y = foot - 85 - floor * 51;
        // Follows the wall's taper, 60 at the foot and 38 at the top, so floor lines end on the
        // outline. Floor 1 lies at y = 404, where half is about 52.3. Five lines divide the space
        // above the solid base into six floors.
        double half = 60 - 22 * (foot - y) / (foot - top);
        canvas.strokeLine({cx - half, y}, {cx + half, y}, 1.2, line);
    }
    canvas.strokeDashed({{cx - 40, 450},
                         {cx + 36, 400},
                         {cx - 34, 350},
                         {cx + 30, 300},
                         {cx - 28, 250},
                         {cx + 24, 200},
                         {cx - 20, 160}},
                        1, 5, line);
    canvas.strokePolyline({{cx - 52, top}, {cx - 52, top - 8}, {cx + 52, top - 8}, {cx + 52, top}},
                          2, line);
    canvas.strokePolyline(
        {{cx - 30, top - 8}, {cx - 30, top - 60}, {cx + 30, top - 60}, {cx + 30, top - 8}}, 2,
        line);
    for (double x : {cx - 10.0, cx + 10.0}) {
        canvas.strokeLine({x, top - 60}, {x, top - 8}, 1, line);
    }
    std::vector<Point> dome;
    for (int i = 0; i <= 16; ++i) {
        // Angles from pi to 2 pi have a negative sine, which is upwards here, so this traces the
        // upper half of an ellipse. Its peak is at top - 82, where the finial line starts.
        double angle = kPi + kPi * i / 16;
        dome.push_back({cx + 32 * std::cos(angle), top - 60 + 22 * std::sin(angle)});
    }
    canvas.strokePolyline(dome, 2, line);
    canvas.strokeLine({cx, top - 82}, {cx, top - 92}, 2, line);
    canvas.fillRing({cx, top - 97}, 3, 6, line);
    // Ground hatching under the foundation pit.
    canvas.strokeLine({10, foot}, {290, foot}, 2, line);
    for (double x = 14; x < 290; x += 12) {
        canvas.strokeLine({x, foot + 2}, {x - 10, foot + 14}, 1, line, 0.7);
    }
    canvas.strokePolyline(
        {{cx - 66, foot}, {cx - 66, foot + 30}, {cx + 66, foot + 30}, {cx + 66, foot}}, 1.5, line);
    // Height from rock to the top of the lantern.
    const double dimensionX = 222;
    // Ends at top - 92, level with the tip of the finial line, so a change to the roof has to be
    // carried over here and to the upper arrowhead.
    canvas.strokeLine({dimensionX, foot}, {dimensionX, top - 92}, 1.2, line);
    canvas.fillPolygon(
        {{dimensionX, top - 92}, {dimensionX - 5, top - 80}, {dimensionX + 5, top - 80}}, line);
    canvas.fillPolygon(
        {{dimensionX, foot}, {dimensionX - 5, foot - 12}, {dimensionX + 5, foot - 12}}, line);
    canvas.drawText({dimensionX + 8, 300}, "92 FT", 1.7, line);
    canvas.drawText({14, 14}, "CARROW HEAD LIGHT", 2, line);
    canvas.drawText({14, 34}, "ELEVATION", 1.6, line);
    canvas.drawText({14, 574}, "T. ARRAND 1860", 1.6, line);
    return canvas;
}

Canvas drawLightAtNight() {
    Canvas canvas(600, 400);
    canvas.fillVerticalGradient(0, 270, Color{8, 14, 38}, Color{36, 50, 88});
    Random random(61);
    for (int i = 0; i < 90; ++i) {
        canvas.fillCircle({random.between(0, 600), random.between(0, 230)},
                          random.between(0.4, 1.3), palette::white, random.between(0.4, 1.0));
    }
    drawSea(canvas, 270, Color{22, 32, 60}, Color{6, 10, 24}, 8, random);
    // The two beams of one pair, swinging away to the left.
    const Point lantern{430, 128};
    // The far corners lie outside the canvas so that the beams run off the picture instead of
    // ending in it. The apex shares its x with the lighthouse base below, and the tower, drawn
    // later, covers the point where the beams meet.
    canvas.fillPolygon({lantern, {-20, 40}, {-20, 120}}, lampYellow, 0.32);
    canvas.fillPolygon({lantern, {60, -20}, {140, -20}}, lampYellow, 0.2);
    for (int i = 0; i < 30; ++i) {
        double y = random.between(276, 396);
        // The reflection widens towards the viewer: up to about 10 pixels either side at y = 276
        // and 55 at y = 396.
        double x = lantern.x + random.between(-30, 30) * (y - 250) / 80;
        canvas.strokeLine({x - 6, y}, {x + 6, y}, 1.5, lampYellow, 0.6);
    }
    std::vector<Point> head{{600, 400}, {600, 236}, {520, 232}, {470, 224},
                            {420, 230}, {380, 250}, {350, 272}, {600, 272}};
    canvas.fillPolygon(head, Color{4, 6, 12});
    drawLighthouse(canvas, {430, 230}, 150, true);
    return canvas;
}

Canvas drawLensRings() {
    Canvas canvas(400, 400);
    canvas.fill(Color{26, 24, 22});
    const Point center{200, 200};
    std::vector<Point> frame;
    for (int i = 0; i < 8; ++i) {
        // The eighth-of-pi offset puts flat sides at the top, bottom, left and right. Those sides
        // lie 185 * cos(22.5 degrees), about 171 pixels, from the centre, so the glass disc of
        // radius 168 just fits inside.
        double angle = kPi / 8 + 2 * kPi * i / 8;
        frame.push_back({center.x + 185 * std::cos(angle), center.y + 185 * std::sin(angle)});
    }
    canvas.fillPolygon(frame, Color{150, 112, 52});
    canvas.strokePolyline(frame, 4, Color{96, 70, 30}, 1, true);
    canvas.fillCircle(center, 168, Color{60, 84, 90});
    // Rings of prisms: each bright on its inner edge, where the lamp's light is bent level.
    for (int ring = 9; ring >= 1; --ring) {
        // Each ring is painted as a full disc, so the loop must go from the largest inwards or
        // later discs would bury earlier ones. Ring 9 reaches 166.5 and its inner edge, 150, is
        // exactly the outer edge of ring 8.
        double outer = 18 + ring * 16.5;
        double t = ring / 9.0;
        canvas.fillCircle(center, outer, mix(Color{210, 236, 232}, Color{70, 104, 110}, t));
        canvas.fillRing(center, outer - 16.5, outer - 11, Color{244, 252, 248}, 0.55);
        canvas.fillRing(center, outer - 1.5, outer, Color{30, 40, 44});
    }
    canvas.fillGlow(center, 90, lampYellow, 0.75);
    canvas.fillCircle(center, 14, Color{255, 250, 220});
    // Highlights where the glass catches the window.
    canvas.fillPolygon({{110, 96}, {150, 70}, {170, 86}, {126, 116}}, palette::white, 0.25);
    return canvas;
}

Canvas drawBeamSweep() {
    Canvas canvas(400, 400);
    canvas.fill(paper);
    const Point lens{200, 150};
    // Four faces, each with its pair of bull's-eyes, seen from above.
    for (int face = 0; face < 4; ++face) {
        for (int panel = 0; panel < 2; ++panel) {
            // Subtracting a quarter turn points face 0 straight up. The second panel is 10 degrees
            // further on, which is clockwise on screen because y grows downwards.
            double angle = face * kPi / 2 + panel * (10 * kPi / 180) - kPi / 2;
            Point far{lens.x + 150 * std::cos(angle), lens.y + 150 * std::sin(angle)};
            // An offset, not a position: 7 pixels at right angles to the beam, added and
            // subtracted to make its far end 14 wide.
            Point side{std::cos(angle + kPi / 2) * 7, std::sin(angle + kPi / 2) * 7};
            canvas.fillPolygon(
                {lens, {far.x + side.x, far.y + side.y}, {far.x - side.x, far.y - side.y}},
                Color{240, 180, 40}, 0.55);
        }
    }
    canvas.fillCircle(lens, 26, Color{120, 150, 156});
    canvas.fillCircle(lens, 8, lampYellow);
    canvas.strokePolyline(ellipsePoints(lens, 26, 26, 0), 2, ink, 1, true);
    // Arrow round the lens: one turn a minute, clockwise.
    std::vector<Point> arc;
    for (int i = 0; i <= 20; ++i) {
        double angle = -kPi / 2 + 0.3 + 1.2 * i / 20;
        arc.push_back({lens.x + 44 * std::cos(angle), lens.y + 44 * std::sin(angle)});
    }
    canvas.strokePolyline(arc, 2, ink);
    // The tip is the last arc point, but the two back corners are fixed offsets suited to the
    // direction the arc has there; another end angle needs other offsets.
    canvas.fillPolygon(
        {arc.back(), {arc.back().x - 9, arc.back().y - 4}, {arc.back().x - 2, arc.back().y - 11}},
        ink);
    canvas.drawText({262, 84}, "1 TURN", 1.5, ink);
    canvas.drawText({262, 100}, "A MINUTE", 1.5, ink);
    // What a ship sees: flash, short dark, flash, long dark.
    const double left = 30, right = 370, baseline = 340;
    canvas.fillRect(left, baseline - 24, right, baseline, Color{30, 34, 52});
    // The times follow from the drawing above at one turn a minute, or 6 degrees a second: 10
    // degrees between panels take about 1.7 seconds and 90 degrees between faces take 15. Second
    // 15 lands at x = 200.
    for (double second : {0.0, 1.7, 15.0, 16.7}) {
        double x = left + (right - left) * second / 30;
        canvas.fillRect(x, baseline - 24, x + 7, baseline, Color{255, 236, 150});
    }
    for (int second = 0; second <= 30; second += 5) {
        double x = left + (right - left) * second / 30;
        canvas.strokeLine({x, baseline}, {x, baseline + 6}, 1.5, ink);
        std::string label = std::to_string(second);
        // Half the text width is taken off so that one-digit and two-digit labels both sit centred
        // under their ticks.
        canvas.drawText({x - Canvas::textWidth(label, 1.5) / 2, baseline + 10}, label, 1.5, ink);
    }
    canvas.drawText({left, 290}, "TWO FLASHES EVERY 15 SECONDS", 1.7, ink);
    return canvas;
}

} // namespace

// The drawing functions are local to this file and are reached from outside through these
// pointers. A new picture needs its own entry here, with a file name no other entry uses.
std::vector<SamplePicture> coastPictures() {
    return {
        {"swell.png", drawSwell},
        {"coast_map.png", drawCoastMap},
        {"tide_chart.png", drawTideChart},
        {"squall.png", drawSquall},
        {"tower_elevation.png", drawTowerElevation},
        {"light_at_night.png", drawLightAtNight},
        {"lens_rings.png", drawLensRings},
        {"beam_sweep.png", drawBeamSweep},
    };
}
