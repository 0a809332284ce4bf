// The filter rings widget without a window: hit tests against what is drawn,
// hover and selection latches, depth moves with their log lines, rings larger
// than the default slot counts, and releases after a ring was hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Arcs.h"
#include "ofMain.h"
#include "ofRecordingRenderer.h"

namespace {

// The program's palette with its highlight and accent replaced by pure red and green, so
// that a test can tell those roles from the greys.
const Palette testPalette =
    Palette().with(PaletteRole::Highlight, ofColor(255, 0, 0)).with(PaletteRole::Accent, ofColor(0, 255, 0));

// n equal items over most of the circle, as ofApp builds them (radians).
std::vector<float> evenAngles(int items, float start = 0.3f, float span = float(TWO_PI) - 0.6f) {
    std::vector<float> a;
    for (int k = 0; k <= items; ++k) a.push_back(start + span * float(k) / float(items));
    return a;
}

class ArcsTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_shared<ofRecordingRenderer>();
        ofSetRenderer(rec);
        ofResetGraphicsState();
        ofSetTimeSource(&clock);
        ofResetFrameClock();
        ofSetWindowSize(1400, 1300);
        for (auto& a : angles) a = evenAngles(6);
        setupQuietly();
    }
    void setupQuietly() {
        testing::internal::CaptureStdout();
        arcs.setup();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override { ofSetTimeSource(nullptr); }

    // One frame as ofApp runs it: tick, update, then every item of each listed ring,
    // drawn at the centre and, for rings 1-5, turned by -90 degrees.
    void frame(const ofVec3f& mouse, std::initializer_list<int> rings, bool locked = false) {
        clock.advanceMillis(16);
        ofFrameClockTick();
        arcs.update(center, mouse, R, locked);
        rec->reset();
        for (int L : rings) {
            arcs.placeRing(L, angles[L]);
            for (size_t i = 1; i < angles[L].size(); ++i) drawOne(L, int(i));
        }
    }
    // Draws arc i of ring L, placing the ring first (its hit test) if this frame has not.
    void drawOne(int L, int i) {
        if (!arcs.isRingOnScreen(L)) arcs.placeRing(L, angles[L]);
        ofPushMatrix();
        ofTranslate(center);
        if (L >= 1) ofRotate(-90);
        arcs.drawArc(L, i, testPalette);
        ofPopMatrix();
    }
    // The window point in the middle of arc i of ring L: ring 0's angles are screen
    // angles, rings 1-5 appear 90 degrees earlier.
    ofVec3f onArc(int L, int i) const {
        const double mid = (double(angles[L][i - 1]) + double(angles[L][i]) - ofDegToRad(1)) / 2 -
                           (L >= 1 ? HALF_PI : 0);
        const double r = int(R - (50 * L + 50)) + 35;
        return {float(center.x + r * std::cos(mid)), float(center.y + r * std::sin(mid)), 0};
    }
    std::string release() {
        testing::internal::CaptureStdout();
        arcs.mouseReleased();
        return testing::internal::GetCapturedStdout();
    }

    std::shared_ptr<ofRecordingRenderer> rec;
    ofManualClock clock;
    Arcs arcs;
    ofVec3f center{700, 650, 0};
    float R = 600;
    std::vector<float> angles[6];
    const ofVec3f away{5, 5, 0};   // a window corner, on no ring
};

TEST_F(ArcsTest, SetupSizesClearsAndLogs) {
    arcs.depth = 3;
    arcs.arcSelected[2][7] = true;
    arcs.levelHovered[1] = true;
    testing::internal::CaptureStdout();
    arcs.setup();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Arcs class has been setup.\n");
    EXPECT_EQ(arcs.depth, -1);
    const size_t slots[6] = {7, 11, 180, 180, 180, 180};
    for (int L = 0; L < 6; ++L) {
        EXPECT_EQ(arcs.arcHovered[L].size(), slots[L]);
        EXPECT_EQ(arcs.arcSelected[L].size(), slots[L]);
        for (bool f : arcs.arcHovered[L]) EXPECT_FALSE(f);
        for (bool f : arcs.arcSelected[L]) EXPECT_FALSE(f);
        EXPECT_FALSE(arcs.levelHovered[L]);
        EXPECT_FALSE(arcs.levelSelected[L]);
    }
}

// The mouse on the largest piece of an arc's drawn fill must hover that arc, on
// every ring, so the hit test and the drawing agree about the -90 degree turn.
TEST_F(ArcsTest, HitTestFindsTheArcWhereItIsDrawn) {
    for (int L = 0; L < 6; ++L) {
        SCOPED_TRACE(L);
        setupQuietly();
        frame(away, {});
        drawOne(L, 2);
        const auto tris = rec->ofKind(ofDrawRecord::Triangles);
        ASSERT_EQ(tris.size(), 1u);
        ofVec3f best;
        float bestArea = 0;
        const auto& p = tris[0]->points;
        for (size_t t = 0; t + 2 < p.size(); t += 3) {
            const float area = std::fabs((p[t + 1].x - p[t].x) * (p[t + 2].y - p[t].y) -
                                         (p[t + 2].x - p[t].x) * (p[t + 1].y - p[t].y)) / 2;
            if (area > bestArea) {
                bestArea = area;
                best = (p[t] + p[t + 1] + p[t + 2]) / 3;
            }
        }
        frame(best, {L});
        EXPECT_TRUE(arcs.arcHovered[L][2]);
        EXPECT_FALSE(arcs.arcHovered[L][1]);
        EXPECT_FALSE(arcs.arcHovered[L][3]);
        // The same point mirrored through the centre lies on no arc of this item.
        frame(center * 2 - best, {L});
        EXPECT_FALSE(arcs.arcHovered[L][2]);
        // And the geometric middle of the band agrees with the drawn piece.
        frame(onArc(L, 2), {L});
        EXPECT_TRUE(arcs.arcHovered[L][2]);
    }
}

// An item's fill ends 1 degree before the next item begins; an item of 1 degree or less,
// which that gap would turn inside out, shows its first half.
TEST_F(ArcsTest, FillLeavesAOneDegreeGapOrHalfANarrowItem) {
    struct Case { float spanDeg, drawnDeg; };
    for (const Case& c : {Case{10, 9}, Case{2, 1}, Case{1.5f, 0.5f}, Case{1, 0.5f}, Case{0.6f, 0.3f}}) {
        SCOPED_TRACE(c.spanDeg);
        const float a0 = ofDegToRad(100);
        angles[0] = {a0, a0 + ofDegToRad(c.spanDeg), a0 + ofDegToRad(c.spanDeg + 30)};
        frame(away, {});
        drawOne(0, 1);
        const auto tris = rec->ofKind(ofDrawRecord::Triangles);
        ASSERT_EQ(tris.size(), 1u);
        // The fill's extent in screen angle (degrees), from the points on the band.
        float lo = 1e9f, hi = -1e9f;
        for (const ofVec3f& p : tris[0]->points) {
            if (p.distance(center) < 1) continue;   // the path's start at the centre
            const float a = ofRadToDeg(std::atan2(p.y - center.y, p.x - center.x));
            lo = std::min(lo, a);
            hi = std::max(hi, a);
        }
        EXPECT_NEAR(lo, 100, 1e-2);
        EXPECT_NEAR(hi - lo, c.drawnDeg, 1e-2);
    }
}

// The fill covers only the band: no sliver reaches toward the centre, where it
// would light stray pixels inside the rings.
TEST_F(ArcsTest, FillStaysInsideTheBand) {
    angles[2] = evenAngles(260, 0.0f, float(TWO_PI));
    angles[0] = evenAngles(8);
    for (int L : {0, 2}) {
        SCOPED_TRACE(L);
        frame(away, {L});
        const float r0 = float(int(R - (50 * L + 50)));
        const auto tris = rec->ofKind(ofDrawRecord::Triangles);
        ASSERT_EQ(tris.size(), angles[L].size() - 1);
        for (const auto* t : tris) {
            for (const ofVec3f& p : t->points) {
                const float r = p.distance(center);
                ASSERT_GT(r, r0 + 25 - 0.5f);
                ASSERT_LT(r, r0 + 45 + 0.5f);
            }
        }
    }
}

TEST_F(ArcsTest, RingZeroUsesTheRawMouseVectorOtherRingsTheTurnedOne) {
    // One item from -0.2 to 0.2 rad: on ring 0 at the right of the centre, on rings
    // 1-5 (drawn turned by -90 degrees) at the top of the screen.
    struct Case { int L; ofVec3f direction; bool hovered; };
    const Case cases[] = {
        {0, {1, 0, 0}, true},  {0, {0, -1, 0}, false}, {2, {0, -1, 0}, true}, {2, {1, 0, 0}, false},
        {1, {0, -1, 0}, true}, {5, {0, -1, 0}, true},  {5, {0, 1, 0}, false}, {3, {-1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ring " << c.L << " dir " << c.direction.x << "," << c.direction.y);
        setupQuietly();
        angles[c.L] = {-0.2f, 0.2f};
        const float r = float(int(R - (50 * c.L + 50)) + 35);
        frame(center + c.direction * r, {c.L});
        EXPECT_EQ(arcs.arcHovered[c.L][1], c.hovered);
    }
}

TEST_F(ArcsTest, FillFollowsRingAndArcState) {
    struct Case { const char* name; bool ringSelected, arcSelected, mouseOn; int depth; bool drawn; ofColor fill; };
    const int pulse = 123;
    const Case cases[] = {
        {"free ring, hovered", false, false, true, -1, true, ofColor(204, 204, 204, pulse)},
        {"free ring, not hovered", false, false, false, -1, true, ofColor(102, 102, 102, pulse)},
        {"deepest selection", true, true, true, 1, true, ofColor(102, 102, 102, pulse)},
        {"selection above a deeper one", true, true, false, 3, true, ofColor(102, 102, 102, 255)},
        {"unselected arc of a selected ring", true, false, true, 1, false, ofColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setupQuietly();
        const int L = 1, i = 4;
        arcs.update(center, c.mouseOn ? onArc(L, i) : away, R, false);
        arcs.currentPulseAlpha = 123.7f;
        arcs.levelSelected[L] = c.ringSelected;
        arcs.arcSelected[L][i] = c.arcSelected;
        arcs.depth = c.depth;
        rec->reset();
        drawOne(L, i);
        const auto tris = rec->ofKind(ofDrawRecord::Triangles);
        ASSERT_EQ(tris.size(), c.drawn ? 1u : 0u);
        if (c.drawn) EXPECT_EQ(tris[0]->color, c.fill);
        // An arc left undrawn offers nothing to the mouse.
        EXPECT_EQ(arcs.arcHovered[L][i], c.drawn && c.mouseOn);
    }
}

TEST_F(ArcsTest, HoverLatchFollowsWithOneFrameDelayAndClearsBetweenArcs) {
    struct Step { int mouseArc; bool levelHovered; int index; };
    // Latch state right after each frame's update (the draw of the previous frame decides).
    const Step steps[] = {
        {2, false, 0},   // first frame: nothing drawn yet
        {2, true, 2},    // arc 2 was hovered
        {3, true, 2},    // still arc 2 from the last draw; this draw moves to 3
        {3, false, 2},   // arc 2 no longer hovered: cleared for one frame
        {0, true, 3},    // set again on arc 3; the mouse leaves
        {0, false, 3},
    };
    for (size_t s = 0; s < std::size(steps); ++s) {
        SCOPED_TRACE(s);
        frame(steps[s].mouseArc ? onArc(0, steps[s].mouseArc) : away, {0});
        EXPECT_EQ(arcs.levelHovered[0], steps[s].levelHovered);
        EXPECT_EQ(arcs.hoveredArcIndex[0], steps[s].index);
    }
}

TEST_F(ArcsTest, LatchTakesTheHighestSetIndex) {
    arcs.arcHovered[2][5] = arcs.arcHovered[2][9] = true;
    arcs.arcSelected[4][1] = arcs.arcSelected[4][170] = true;
    arcs.update(center, away, R, false);
    EXPECT_TRUE(arcs.levelHovered[2]);
    EXPECT_EQ(arcs.hoveredArcIndex[2], 9);
    EXPECT_TRUE(arcs.levelSelected[4]);
    EXPECT_EQ(arcs.selectedArcIndex[4], 170);
}

TEST_F(ArcsTest, LockedMouseHoversNothingAndFreezesLatches) {
    frame(onArc(0, 2), {0});
    frame(onArc(0, 2), {0});
    ASSERT_TRUE(arcs.levelHovered[0]);
    frame(onArc(0, 2), {0}, true);
    EXPECT_FALSE(arcs.arcHovered[0][2]);
    EXPECT_TRUE(arcs.levelHovered[0]);          // kept while locked
    frame(onArc(0, 2), {0}, true);
    EXPECT_TRUE(arcs.levelHovered[0]);
    EXPECT_EQ(release(), "");                   // nothing hovered: a release does nothing
    frame(onArc(0, 2), {0});                    // first unlocked frame brings it up to date
    EXPECT_FALSE(arcs.levelHovered[0]);
    EXPECT_TRUE(arcs.arcHovered[0][2]);
}

TEST_F(ArcsTest, ReleaseTogglesDecadeAndMovesDepth) {
    frame(onArc(0, 3), {0});
    EXPECT_EQ(release(), "Decade clicked. 3\n");
    EXPECT_EQ(arcs.depth, 0);
    EXPECT_TRUE(arcs.arcSelected[0][3]);
    frame(onArc(0, 3), {0});
    EXPECT_TRUE(arcs.levelSelected[0]);
    EXPECT_EQ(release(), "Decade unclicked. 3\n");
    EXPECT_EQ(arcs.depth, -1);
    EXPECT_FALSE(arcs.arcSelected[0][3]);
}

TEST_F(ArcsTest, DrillDownAndBackLogsEveryRing) {
    struct Step { int L; const char* log; int depth; };
    const Step down[] = {
        {0, "Decade clicked. 2\n", 0},      {1, "Year clicked. 2\n", 1},        {2, "Number ID clicked. 2\n", 2},
        {3, "Letter ID 1 clicked. 2\n", 3}, {4, "Letter ID 2 clicked. 2\n", 4}, {5, "Letter ID 3 clicked. 2\n", 5},
    };
    std::vector<int> shown;
    auto frameShowing = [&](const ofVec3f& mouse) {
        clock.advanceMillis(16);
        ofFrameClockTick();
        arcs.update(center, mouse, R, false);
        for (int L : shown)
            for (size_t i = 1; i < angles[L].size(); ++i) drawOne(L, int(i));
    };
    for (const Step& s : down) {
        SCOPED_TRACE(s.log);
        shown.push_back(s.L);
        frameShowing(onArc(s.L, 2));
        EXPECT_EQ(release(), s.log);
        EXPECT_EQ(arcs.depth, s.depth);
    }
    // A shallower ring's selected arc does not react while a deeper ring is selected.
    frameShowing(onArc(1, 2));
    frameShowing(onArc(1, 2));
    EXPECT_TRUE(arcs.arcHovered[1][2]);
    EXPECT_EQ(release(), "");
    EXPECT_EQ(arcs.depth, 5);
    // Unwinding: only the deepest ring's selected arc unselects.
    for (int L = 5; L >= 0; --L) {
        SCOPED_TRACE(L);
        frameShowing(onArc(L, 2));
        EXPECT_EQ(release(), std::string(Arcs::ringWord(L)) + " unclicked. 2\n");
        EXPECT_EQ(arcs.depth, L - 1);
        shown.pop_back();
    }
}

TEST_F(ArcsTest, OtherArcsOfASelectedRingNeitherShowNorReact) {
    frame(onArc(0, 3), {0});
    ASSERT_EQ(release(), "Decade clicked. 3\n");
    frame(onArc(0, 5), {0});
    frame(onArc(0, 5), {0});
    EXPECT_EQ(rec->ofKind(ofDrawRecord::Triangles).size(), 1u);   // only the selected arc
    EXPECT_FALSE(arcs.arcHovered[0][5]);
    EXPECT_EQ(release(), "");
    EXPECT_EQ(arcs.depth, 0);
}

// A ring hides (zone-info mode, a selected object, another zoom) while an arc of it
// is hovered: its flags stay as they were, but a release must not act on them.
TEST_F(ArcsTest, ReleaseIgnoresHoverFlagsOfRingsNotDrawnThisFrame) {
    struct Case { const char* name; bool update; bool drawRingZero; };
    const Case cases[] = {
        {"update without rings (zone-info mode)", true, false},
        {"only ring 0 drawn", true, true},
        {"no update, no rings (object selected)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setupQuietly();
        frame(onArc(0, 2), {0});
        ASSERT_EQ(release(), "Decade clicked. 2\n");
        frame(onArc(1, 4), {0, 1});
        ASSERT_TRUE(arcs.arcHovered[1][4]);
        clock.advanceMillis(16);
        ofFrameClockTick();
        if (c.update) arcs.update(center, onArc(1, 4), R, false);
        if (c.drawRingZero)
            for (int i = 1; i <= 6; ++i) drawOne(0, i);
        EXPECT_TRUE(arcs.arcHovered[1][4]);   // kept, as the ring drawing relies on
        EXPECT_EQ(release(), "");
        EXPECT_EQ(arcs.depth, 0);
        EXPECT_FALSE(arcs.arcSelected[1][4]);
        // Shown again, the ring reacts as before.
        frame(onArc(1, 4), {0, 1});
        EXPECT_EQ(release(), "Year clicked. 4\n");
        EXPECT_EQ(arcs.depth, 1);
    }
}

TEST_F(ArcsTest, RingsLargerThanTheDefaultSlotsGrow) {
    struct Case { int L; int items; int pick; const char* log; };
    const Case cases[] = {
        {0, 8, 8, "Decade clicked. 8\n"},          // eight launch decades, 1950s to 2020s
        {1, 10, 10, "Year clicked. 10\n"},         // a full decade uses year arcs 1 to 10
        {2, 260, 259, "Number ID clicked. 259\n"}, // a recent year's launch numbers
        {3, 200, 200, "Letter ID 1 clicked. 200\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        setupQuietly();
        for (int L = 0; L < c.L; ++L) {   // the rings above get a selection, as a drill-down would
            arcs.arcSelected[L][1] = true;
            arcs.levelSelected[L] = true;
        }
        arcs.depth = c.L - 1;
        angles[c.L] = evenAngles(c.items, 0.0f, float(TWO_PI));
        arcs.setRingSize(c.L, int(angles[c.L].size()));
        ASSERT_GE(arcs.arcSelected[c.L].size(), angles[c.L].size());
        EXPECT_FALSE(arcs.arcSelected[c.L][c.items]);   // readable before the first draw
        frame(onArc(c.L, c.pick), {c.L});
        EXPECT_TRUE(arcs.arcHovered[c.L][c.pick]);
        EXPECT_EQ(release(), c.log);
        EXPECT_TRUE(arcs.isArcSelected(c.L, c.pick));
        frame(onArc(c.L, c.pick), {c.L});
        EXPECT_TRUE(arcs.levelSelected[c.L]);
        EXPECT_EQ(arcs.selectedArcIndex[c.L], c.pick);
    }
}

TEST_F(ArcsTest, DrawGrowsARingNobodySized) {
    angles[2] = evenAngles(300, 0.0f, float(TWO_PI));
    frame(onArc(2, 299), {2});
    EXPECT_GE(arcs.arcHovered[2].size(), 301u);
    EXPECT_TRUE(arcs.arcHovered[2][299]);
    // A grown ring keeps its size through a new set-up, with every flag cleared.
    setupQuietly();
    EXPECT_GE(arcs.arcHovered[2].size(), 301u);
    EXPECT_FALSE(arcs.arcHovered[2][299]);
}

TEST_F(ArcsTest, RebuiltSmallerRingDropsFlagsOfVanishedArcs) {
    angles[2] = evenAngles(250, 0.0f, float(TWO_PI));
    frame(onArc(2, 240), {2});
    ASSERT_TRUE(arcs.arcHovered[2][240]);
    // The ring is hidden and rebuilt for another year with 40 items.
    arcs.setRingSize(2, 41);
    EXPECT_FALSE(arcs.arcHovered[2][240]);
    arcs.update(center, away, R, false);
    EXPECT_FALSE(arcs.levelHovered[2]);
}

TEST_F(ArcsTest, OutOfRangeRequestsAreIgnored) {
    EXPECT_FALSE(arcs.isArcHovered(-1, 0));
    EXPECT_FALSE(arcs.isArcHovered(6, 0));
    EXPECT_FALSE(arcs.isArcSelected(2, 100000));
    EXPECT_FALSE(arcs.isArcSelected(2, -3));
    arcs.update(center, away, R, false);   // an Earth large enough to show every ring
    rec->reset();
    arcs.placeRing(0, angles[0]);
    arcs.placeRing(6, angles[0]);                                      // no such ring
    arcs.placeRing(2, {});
    arcs.drawArc(0, 0, testPalette);                                   // item 0 does not exist
    arcs.drawArc(0, int(angles[0].size()), testPalette);               // past the last item
    arcs.drawArc(6, 1, testPalette);                                   // no such ring
    arcs.drawArc(2, 1, testPalette);                                   // placed without arcs
    arcs.drawArc(3, 1, testPalette);                                   // not placed this frame
    arcs.placeRing(1, angles[1]);
    arcs.drawArc(1, 1, Palette());                                     // the one arc that exists
    EXPECT_EQ(rec->ofKind(ofDrawRecord::Triangles).size(), 1u);
    arcs.setRingSize(7, 10);
    arcs.setRingSize(1, -5);
    Arcs fresh;   // before set-up: no queues, nothing to act on
    fresh.update(center, away, R, false);
    fresh.mouseReleased();
    EXPECT_EQ(fresh.levelHovered.size(), 6u);
}


// While the zoom tween shrinks the Earth, a ring's radii pass through the centre. A ring
// whose inner radius is at or below 0 is neither drawn nor hit: straddling the centre it
// would overlap its own arcs there, and with both radii negative it would be drawn
// mirrored through the centre, over the band of the ring outside it.
TEST_F(ArcsTest, RingWithItsInnerRadiusAtOrBelowZeroIsNeitherDrawnNorHit) {
    struct Case { int L; float R; bool shown; };   // inner radius int(R - 50(L + 1)) + 25
    const Case cases[] = {
        {1, 200, true},    // inner 125
        {1, 76, true},     // inner 1
        {1, 75, false},    // inner 0
        {1, 60, false},    // inner -15, outer 5: across the centre
        {1, 40, false},    // inner -35, outer -15: mirrored
        {0, 10, false},    // inner -15, outer 5
        {0, 1, false},     // inner -24, outer -4
        {3, 160, false},   // inner -15
        {5, 250, false},   // inner -25, outer -5
        {5, 276, true},    // inner 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ring " << c.L << ", R " << c.R);
        setupQuietly();
        for (int L = 0; L < c.L; ++L) arcs.levelSelected[L] = true;   // the rings above chose an item
        R = c.R;
        for (int i = 1; i <= 6; ++i) {
            // onArc lies in the middle of the band, at a negative radius where the band is
            // mirrored: exactly where a mirrored arc would be drawn.
            frame(onArc(c.L, i), {c.L});
            EXPECT_EQ(rec->ofKind(ofDrawRecord::Triangles).size(), c.shown ? 6u : 0u);
            EXPECT_EQ(arcs.arcHovered[c.L][i], c.shown) << "arc " << i;
            EXPECT_EQ(release(), c.shown ? std::string(Arcs::ringWord(c.L)) + " clicked. " + std::to_string(i) + "\n"
                                         : std::string());
            arcs.arcSelected[c.L][i] = false;
            arcs.depth = c.L - 1;
        }
    }
}

// A release acts where it happens: the arcs drawn in this frame are hit-tested at the
// release's own position, whatever the mouse was when the frame was drawn.
TEST_F(ArcsTest, ReleaseAtAPositionHitTestsThere) {
    struct Case { const char* name; ofVec3f frameMouse, releaseAt; bool drawRing; bool locked; const char* log; };
    const Case cases[] = {
        {"arc under the release, mouse elsewhere in the frame", away, onArc(0, 3), true, false, "Decade clicked. 3\n"},
        {"arc hovered in the frame, released away", onArc(0, 3), away, true, false, ""},
        {"released on another arc than the hovered one", onArc(0, 3), onArc(0, 5), true, false, "Decade clicked. 5\n"},
        {"ring not drawn in this frame", away, onArc(0, 3), false, false, ""},
        {"locked by the menu", away, onArc(0, 3), true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setupQuietly();
        frame(c.frameMouse, {0});
        if (!c.drawRing) {
            clock.advanceMillis(16);
            ofFrameClockTick();
            arcs.update(center, c.frameMouse, R, false);
        }
        arcs.isLocked = c.locked;
        testing::internal::CaptureStdout();
        arcs.mouseReleased(int(std::lround(c.releaseAt.x)), int(std::lround(c.releaseAt.y)));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
    }
}

}  // namespace
