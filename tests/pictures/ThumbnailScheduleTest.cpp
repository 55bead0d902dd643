#include "pictures/ThumbnailSchedule.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using namespace ThumbnailSchedule;

struct NearCase {
    const char* name;
    Span picture; // in a viewport 100 pixels high
    bool near;
};
void PrintTo(const NearCase& row, std::ostream* out) {
    *out << row.name;
}

class NearView : public testing::TestWithParam<NearCase> {};

TEST_P(NearView, WithinOneViewportHeightOfTheVisiblePart) {
    EXPECT_EQ(IsNearView(GetParam().picture, 100), GetParam().near);
}

INSTANTIATE_TEST_SUITE_P(
    Places, NearView,
    testing::Values(
        NearCase{"Visible", {10, 50}, true}, NearCase{"LongerThanTheView", {-500, 500}, true},
        NearCase{"JustBelow", {199, 260}, true}, NearCase{"BelowTooFar", {200, 260}, false},
        NearCase{"JustAbove", {-160, -99}, true}, NearCase{"AboveTooFar", {-160, -100}, false},
        NearCase{"WithoutHeightInView", {40, 40}, true},
        NearCase{"FarBeyondAnyInteger", {2000000000, 2100000000}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadOrder, VisibleFirstThenByDistanceAndNothingFar) {
    // A column of 60-pixel pictures scrolled by 150 in a 100-pixel view.
    std::vector<Span> column;
    for (int top = -150; top < 400; top += 60)
        column.push_back({top, top + 60});
    // Visible: 2 (-30..30), 3 (30..90), 4 (90..150); near: 0 (-150..-90)
    // to 5 (150..210); 6 (210..270) and beyond are far.
    EXPECT_EQ(DownloadOrder(column, 100), (std::vector<std::size_t>{2, 3, 4, 1, 5, 0}));
}

TEST(DownloadOrder, AViewWithoutHeightDownloadsNothing) {
    EXPECT_TRUE(DownloadOrder({{0, 10}, {10, 20}}, 0).empty());
}

// Which held bitmaps give way to the one a picture of the same column
// (as above) would download, when the budget has no room for it.
struct GiveWayCase {
    const char* name;
    std::vector<std::size_t> heldBytes;
    std::size_t candidate;
    std::vector<std::size_t> order;
};
void PrintTo(const GiveWayCase& row, std::ostream* out) {
    *out << row.name;
}

class GiveWay : public testing::TestWithParam<GiveWayCase> {};

TEST_P(GiveWay, OnlyFartherBitmapsTheFarthestFirst) {
    std::vector<Span> column;
    for (int top = -150; top < 400; top += 60)
        column.push_back({top, top + 60});
    EXPECT_EQ(GiveWayOrder(column, GetParam().heldBytes, GetParam().candidate, 100),
              GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, GiveWay,
    testing::Values(
        // Pixels from the view: 0: 91, 1: 31, 2 to 4: none (visible), 5: 51, 6: 111.
        GiveWayCase{
            "AVisibleOneFreesTheFarthestFirst", {7, 7, 0, 0, 7, 7, 7, 0, 0, 0}, 2, {6, 0, 5, 1}},
        GiveWayCase{"NeverOneAsNearAsItself", {0, 0, 7, 0, 7, 0, 0, 0, 0, 0}, 3, {}},
        GiveWayCase{"NeverANearerOne", {7, 7, 7, 7, 7, 0, 0, 0, 0, 0}, 5, {0}},
        GiveWayCase{"NothingHeldNothingFreed", std::vector<std::size_t>(10, 0), 2, {}},
        GiveWayCase{"BytesOfAnotherColumnFreeNothing", {7, 7}, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
