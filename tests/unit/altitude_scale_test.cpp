// The altitude scale without a window: the cursor bearing, the ray and cross
// lines, and which callouts a zone shows for a given mouse distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AltitudeScale.h"
#include "ofMain.h"
#include "ofRecordingRenderer.h"

namespace {

TEST(AltitudeScaleBearing, ClockwiseFromStraightUp) {
    struct Case { float dx, dy; double angle; };
    const Case cases[] = {
        {0, -100, 0},                 // up
        {100, 0, HALF_PI},            // right
        {0, 100, OF_PI},              // down
        {-100, 0, 3 * HALF_PI},       // left
        {100, -100, OF_PI / 4},
        {100, 100, 3 * OF_PI / 4},
        {-100, 100, 5 * OF_PI / 4},
        {-100, -100, 7 * OF_PI / 4},
        {0, 0, HALF_PI},              // at the centre itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_NEAR(AltitudeScale::bearing(c.dx, c.dy), c.angle, 1e-6);
    }
    // Just left of straight up stays below 2pi.
    for (float dx : {-1e-3f, -1e-6f, -1e-30f}) {
        const float a = AltitudeScale::bearing(dx, -1000);
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, float(TWO_PI));
    }
}

class AltitudeScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_shared<ofRecordingRenderer>();
        ofSetRenderer(rec);
        ofResetGraphicsState();
        ofSetWindowSize(2001, 1201);   // odd sizes: the centre is halved as integers, (1000, 600)
        ASSERT_TRUE(label.load("DejaVu Sans", 10));
        ASSERT_TRUE(zone.load("DejaVu Sans", 24));
        scale.setup(label, zone, palette);
    }
    void mouseAt(float distance, ofVec3f direction) {
        ofSetMousePosition(int(std::lround(1000 + direction.x * distance)), int(std::lround(600 + direction.y * distance)));
        scale.update(R, k);
    }
    std::vector<std::string> draw(const std::string& name, float inner, float outer, bool moon) {
        rec->reset();
        scale.draw(name, inner, outer, moon);
        return rec->texts();
    }
    static double altitudeOf(const std::string& text) {
        const std::string tail = "km ALTITUDE";
        EXPECT_GT(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        return std::stod(text.substr(0, text.size() - tail.size()));
    }

    std::shared_ptr<ofRecordingRenderer> rec;
    ofTrueTypeFont label, zone;
    const Palette palette =
        Palette().with(PaletteRole::Highlight, ofColor(255, 0, 0)).with(PaletteRole::Accent, ofColor(0, 255, 0));
    AltitudeScale scale;
    float k = 18;
    float R = 6371.0f / 18;
};

TEST_F(AltitudeScaleTest, SetupAndUpdateState) {
    EXPECT_FLOAT_EQ(scale.cursorAngle, float(-OF_PI));
    mouseAt(100, {-1, 0, 0});
    EXPECT_EQ(scale.center, ofVec3f(1000, 600, 0));
    EXPECT_EQ(scale.mouseVector, ofVec3f(-100, 0, 0));
    EXPECT_NEAR(scale.cursorAngle, 3 * HALF_PI, 1e-6);
    EXPECT_FLOAT_EQ(scale.earthRadiusPx, R);
    EXPECT_FLOAT_EQ(scale.kmPerPx, k);
}

TEST_F(AltitudeScaleTest, RayAndCrossLinesPointAtTheMouse) {
    struct Case { ofVec3f direction; ofVec3f rayEnd; };
    const float W = 2000;
    const Case cases[] = {
        {{0, -1, 0}, {1000, 600 - W, 0}},
        {{1, 0, 0}, {1000 + W, 600, 0}},
        {{0, 1, 0}, {1000, 600 + W, 0}},
        {{-1, 0, 0}, {1000 - W, 600, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y);
        mouseAt(300, c.direction);
        draw("LEO", 400, 500, false);
        const auto lines = rec->ofKind(ofDrawRecord::Line);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NEAR(lines[2]->points[0].x, 1000, 1e-3);
        EXPECT_NEAR(lines[2]->points[0].y, 600, 1e-3);
        EXPECT_NEAR(lines[2]->points[1].x, c.rayEnd.x, 1e-2);
        EXPECT_NEAR(lines[2]->points[1].y, c.rayEnd.y, 1e-2);
        // The inner cross line is square to the ray, through the point 400 px along it.
        const ofVec3f mid = (lines[0]->points[0] + lines[0]->points[1]) / 2;
        EXPECT_NEAR(mid.x, 1000 + c.direction.x * 400, 1e-2);
        EXPECT_NEAR(mid.y, 600 + c.direction.y * 400, 1e-2);
        const ofVec3f along = lines[0]->points[1] - lines[0]->points[0];
        EXPECT_NEAR(along.x * c.direction.x + along.y * c.direction.y, 0, 1e-2);
        EXPECT_EQ(lines[2]->color, ofColor(102));
    }
}

TEST_F(AltitudeScaleTest, LowOrbitZoneWithTheMouseInside) {
    mouseAt(R + 100, {0, -1, 0});
    const auto texts = draw("LEO", R + 160 / k, R + 2000 / k, false);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "LEO");
    EXPECT_NEAR(altitudeOf(texts[1]), 160, 0.05);
    EXPECT_NEAR(altitudeOf(texts[2]), 2000, 0.05);
    EXPECT_NEAR(altitudeOf(texts[3]), 1800, 18);     // the mouse sits on whole pixels
}

TEST_F(AltitudeScaleTest, CalloutsPointAlongTheRay) {
    // Tips of the zone, inner, outer and cursor callouts: 5 px beside their points, on
    // the side away from the mouse's half of the window.
    struct Case { ofVec3f direction; float tipSide; };
    for (const Case& c : {Case{{0, -1, 0}, 5}, Case{{1, 0, 0}, -5}, Case{{0, 1, 0}, 5}, Case{{-1, 0, 0}, 5}}) {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y);
        mouseAt(450, c.direction);
        draw("MEO", 400, 500, false);
        const auto outlines = rec->ofKind(ofDrawRecord::Polyline);
        ASSERT_EQ(outlines.size(), 4u);
        const float distances[3] = {450, 400, 500};
        for (int n = 0; n < 4; ++n) {
            const float d = n < 3 ? distances[n] : 450;
            const ofVec3f tip = outlines[n]->points[0];
            EXPECT_NEAR(tip.x, 1000 + c.direction.x * d + c.tipSide, 0.5);
            EXPECT_NEAR(tip.y, 600 + c.direction.y * d, 0.5);
        }
        EXPECT_EQ(outlines[3]->color, ofColor(255, 0, 0));   // the cursor's callout in the highlight
        EXPECT_EQ(outlines[0]->color, ofColor(102));
    }
}

TEST_F(AltitudeScaleTest, CalloutsShowOnlyStrictlyInsideAZone) {
    struct Case { const char* name; float inner, outer; bool moon; float mouse; size_t texts; };
    const Case cases[] = {
        {"inside", 400, 500, false, 450, 4},
        {"on the inner bound", 400, 500, false, 400, 1},
        {"on the outer bound", 400, 500, false, 500, 1},
        {"outside", 400, 500, false, 520, 1},
        {"zone with both bounds 0", 0, 0, false, 0, 1},
        {"moon line, mouse far inside", 800, 800, true, 450, 2},
        {"moon line, mouse 99 px inside", 800, 800, true, 701, 3},
        {"moon line, mouse 100 px inside", 800, 800, true, 700, 2},
        {"moon line, mouse 99 px outside", 800, 800, true, 899, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mouseAt(c.mouse, {1, 0, 0});
        const auto texts = draw(c.name, c.inner, c.outer, c.moon);
        EXPECT_EQ(texts.size(), c.texts);
        // The cursor's own altitude always comes last.
        ASSERT_FALSE(texts.empty());
        EXPECT_NEAR(altitudeOf(texts.back()), (c.mouse - R) * k, 0.01 * std::fabs((c.mouse - R) * k) + 0.01);
        if (c.moon) EXPECT_EQ(texts.front(), c.name);
    }
}

TEST_F(AltitudeScaleTest, EarthRadiusZoneShowsMinusTheRadiusAndZero) {
    mouseAt(100, {0, 1, 0});
    const auto texts = draw("EARTH", 0, R, false);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NEAR(altitudeOf(texts[1]), -6371, 0.05);
    EXPECT_NEAR(altitudeOf(texts[2]), 0, 1e-3);
}

TEST_F(AltitudeScaleTest, ZeroZoneCrossLinesPassThroughTheCentre) {
    mouseAt(250, {1, 0, 0});
    draw("none", 0, 0, false);
    const auto lines = rec->ofKind(ofDrawRecord::Line);
    ASSERT_EQ(lines.size(), 3u);
    for (int n = 0; n < 2; ++n) {
        const ofVec3f mid = (lines[n]->points[0] + lines[n]->points[1]) / 2;
        EXPECT_NEAR(mid.x, 1000, 1e-2);
        EXPECT_NEAR(mid.y, 600, 1e-2);
    }
    EXPECT_TRUE(ofGetDrawState().fill);   // ends with fill on
}

}  // namespace
