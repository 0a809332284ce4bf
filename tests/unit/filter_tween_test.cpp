// The two tweens of a filter level on a manual clock: the rotation to the top, the
// spread, the frames in which their completion is seen, and the stored angles.
#include <gtest/gtest.h>

#include "filter_fixture.h"

using namespace filter_fixture;

namespace {

class FilterTween : public ::testing::Test {
protected:
    void SetUp() override {
        ofApp& app = h.app();
        std::vector<std::string> ids;
        for (int y = 1990; y <= 2001; ++y)
            for (int n = 1; n <= 4; ++n) ids.push_back(std::to_string(y) + "-00" + std::to_string(n) + "A");
        loadCatalogue(app, records(ids));
        h.step();
        choose(h, 0, "1990-001A");
    }
    AppHarness h;
};

// The window-pixel end of object j's line: where it points from the centre.
float lineAngle(const ofDrawRecord& line, const ofVec3f& centre) {
    return std::atan2(line.points[1].y - centre.y, line.points[1].x - centre.x);
}

TEST_F(FilterTween, RotationThenSpreadThenRing) {
    ofApp& app = h.app();
    h.out.clear();
    h.step(1, 16667);   // latches the decade, collects it, starts the rotation
    ASSERT_TRUE(app.filter.levels[0].isReady);
    ASSERT_EQ(app.filter.levels[0].selectedCount, 40);
    EXPECT_TRUE(app.filter.isFirstFilterTweenStarted);
    EXPECT_EQ(h.out.countLine("final numSelectedDecade = 40"), 1);
    EXPECT_EQ(h.out.countLine("firstFilteredAngle = " + ofToString(ofRadToDeg((float)app.filter.satAngles[0]))), 1);
    // Object 0 starts where the unfiltered view showed it.
    EXPECT_NEAR(app.filter.levels[0].selectedAngles[0], app.filter.satAngles[0], 1e-6);
    const double spacing = app.filter.angleIncrementation;

    h.step(1, 500000);   // half way: all objects turned by the same amount
    const double t = app.filter.levels[0].selectedAngles[0];
    EXPECT_GT(t, app.filter.satAngles[0]);
    EXPECT_LT(t, 4.712389);
    for (int j = 1; j < 40; ++j) EXPECT_NEAR(app.filter.levels[0].selectedAngles[(size_t)j], j * spacing + t, 1e-9);

    h.step(1, 500000);   // the rotation reaches its end in this frame's update of the tween ...
    EXPECT_NEAR(app.filter.levels[0].selectedAngles[0], 4.712389, 1e-6);
    EXPECT_FALSE(app.filter.isFirstFilterAnimationDone);
    EXPECT_FALSE(h.out.contains("Expand tween has begun."));

    h.clearRecords();
    h.step(1, 16667);   // ... and its completion is seen in the next one
    EXPECT_TRUE(app.filter.isFirstFilterAnimationDone);
    EXPECT_EQ(h.out.countLine("Expand tween has begun."), 1);
    EXPECT_DOUBLE_EQ(app.filter.angleIncrementation, TWO_PI / 41);

    h.step(1, 1000000);
    EXPECT_FALSE(app.filter.isThisFilterAnimationDone);
    EXPECT_FALSE(app.filter.levels[1].areAnglesBuilt);
    h.step(1, 16667);
    EXPECT_TRUE(app.filter.isThisFilterAnimationDone);
    EXPECT_TRUE(app.filter.levels[1].areAnglesBuilt);   // the ring is built in the first frame after the spread
    const float v = (float)(TWO_PI / 41);
    for (int j = 0; j < 40; ++j) EXPECT_NEAR(app.filter.levels[0].selectedAngles[(size_t)j], j * (double)v, 1e-9);

    h.step(3);
    EXPECT_EQ(h.out.countLine("isThisFilterAnimationDone = true."), 1);
    EXPECT_EQ(h.out.countLine("Expand tween has begun."), 1);
    int firstFilteredLines = 0;
    for (const auto& l : h.out.lines()) firstFilteredLines += startsWith(l, "firstFilteredAngle = ");
    EXPECT_EQ(firstFilteredLines, 1);
}

TEST_F(FilterTween, EveryObjectOfAFrameIsDrawnAtItsOwnAngle) {
    ofApp& app = h.app();
    h.step(1, 16667);
    h.step(1, 1000000);
    h.step(1, 16667);
    h.step(1, 1000000);
    h.step(1, 16667);
    ASSERT_TRUE(app.filter.isThisFilterAnimationDone);

    // Spread: object j at (j + 1) × spacing − π/2 on the screen, object 0 just right of the top.
    h.clearRecords();
    h.step(1, 16667);
    const ofVec3f centre = app.windowCenter;
    const float R = app.earthRadiusPx;
    std::vector<const ofDrawRecord*> objectLines;
    for (const ofDrawRecord* r : h.renderer().ofKind(ofDrawRecord::Line)) {
        const float d = r->points[0].distance(centre);
        if (std::fabs(d - R) < 0.01f && r->color == ofColor(app.palette[PaletteRole::Light], 128)) objectLines.push_back(r);
    }
    ASSERT_EQ(objectLines.size(), 40u);
    const double spacing = TWO_PI / 41;
    for (int j = 0; j < 40; ++j) {
        const double want = std::remainder((j + 1) * spacing - HALF_PI, TWO_PI);
        EXPECT_NEAR(lineAngle(*objectLines[(size_t)j], centre), want, 1e-4) << "object " << j;
    }
}

TEST_F(FilterTween, UnchoosingTheParentRestartsBothTweens) {
    ofApp& app = h.app();
    stepUntil(h, [&] { return app.filter.levels[1].areAnglesBuilt; });
    ASSERT_TRUE(drillTo(h, 1, "1995-001A"));
    h.out.clear();
    unchoose(h, 1);
    h.step(1, 16667);   // the launch-number block undoes the year level and draws nothing
    EXPECT_EQ(h.out.countLine("Year deselected."), 1);
    EXPECT_FALSE(app.filter.levels[1].isReady);
    EXPECT_DOUBLE_EQ(app.filter.angleIncrementation, TWO_PI / 40);
    EXPECT_TRUE(app.filter.levels[1].areAnglesBuilt) << "the year ring stays built";
    h.step(1, 16667);   // the year block rotates its objects again
    EXPECT_TRUE(app.filter.isFirstFilterTweenStarted);
    int firstFilteredLines = 0;
    for (const auto& l : h.out.lines()) firstFilteredLines += startsWith(l, "firstFilteredAngle = ");
    EXPECT_EQ(firstFilteredLines, 1);
}

}  // namespace
