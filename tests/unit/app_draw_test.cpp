// The frame drawing's own layers through the recording renderer: the background,
// the start-screen backdrop, the orbit-zone discs and Moon circles, the dot grid
// behind a selected object, the reload hand-off and the cursor cross.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "app_harness.h"

namespace {
constexpr float kCx = 512, kCy = 384;

// Filled circles centred on the window centre, in the order drawn.
std::vector<const ofDrawRecord*> centredCircles(const ofRecordingRenderer& r, bool filled) {
    std::vector<const ofDrawRecord*> out;
    for (const ofDrawRecord* c : circlesOf(r))
        if (c->fill == filled && std::abs(c->points[0].x - kCx) < 1e-3f && std::abs(c->points[0].y - kCy) < 1e-3f)
            out.push_back(c);
    return out;
}

float radiusOf(const ofDrawRecord* c) { return c->points[1].x / 2; }

// Main view shown, nothing loaded: only this file's layers and the overlays that do
// not need records draw.
void showMainView(AppHarness& h) {
    h->phase = Phase::MainView;
}

// The dot grid's buffer drawn into the window.
std::vector<const ofDrawRecord*> dotGridQuads(AppHarness& h) {
    std::vector<const ofDrawRecord*> out;
    const unsigned texture = h->dotGrid.dotGridFbo.getTexture().getTextureData().textureID;
    for (const ofDrawRecord* q : h.renderer().ofKind(ofDrawRecord::TexturedQuad))
        if (q->texture == texture && q->target == 0) out.push_back(q);
    return out;
}
}  // namespace

TEST(AppDraw, EveryFrameStartsWithTheBackground) {
    for (int mainView : {0, 1}) {
        SCOPED_TRACE(mainView);
        AppHarness h;
        if (mainView) showMainView(h);
        h.clearRecords();   // set-up cleared the dot-grid buffer
        h.step();
        ASSERT_FALSE(h.renderer().records.empty());
        const ofDrawRecord& first = h.renderer().records.front();
        EXPECT_EQ(first.kind, ofDrawRecord::Clear);
        EXPECT_EQ(first.color, ofColor(50, 50, 50, 255));
    }
}

TEST(AppDraw, StartScreenBackdropCoversTheWindow) {
    AppHarness h;
    h.step();
    const auto rects = h.renderer().ofKind(ofDrawRecord::Rectangle);
    ASSERT_FALSE(rects.empty());
    const ofDrawRecord* r = rects.front();
    EXPECT_EQ(r->color, ofColor(204, 204, 204, 255));
    EXPECT_TRUE(r->fill);
    EXPECT_EQ(r->points[0], ofVec3f(0, 0, 0));
    EXPECT_EQ(r->points[1], ofVec3f(1024, 768, 0));
    // No orbit-zone disc on the start screen.
    for (const ofDrawRecord* c : centredCircles(h.renderer(), true)) EXPECT_NE(c->color, ofColor(102, 102, 102, 50));
}

// At high orbit (570 km per pixel) the discs are the zones' outer radii around the Earth.
TEST(AppDraw, OrbitZoneDiscsAtHighOrbit) {
    AppHarness h;
    showMainView(h);
    h.step();
    const float R = 6371.0f / 570;
    const std::vector<float> expected{R + 35786.0f / 570, R + 2000.0f / 570, R + 160.0f / 570, R};
    const auto discs = centredCircles(h.renderer(), true);
    ASSERT_GE(discs.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(radiusOf(discs[k]), expected[k], 1e-3);
        EXPECT_EQ(discs[k]->color, ofColor(102, 102, 102, 50));
    }
    EXPECT_NEAR(radiusOf(discs[0]), 73.96, 0.01);
}

TEST(AppDraw, MoonCirclesFollowTheView) {
    struct Case { const char* name; OrbitView view; bool satSelected; std::vector<float> radii; };
    const float R = 6371.0f / 570, apogee = R + 405400.0f / 570, perigee = R + 363396.0f / 570;
    const Case cases[] = {
        {"apogee", OrbitView::Apogee, false, {apogee}},
        {"perigee", OrbitView::Perigee, false, {perigee}},
        {"both", OrbitView::Both, false, {apogee, perigee}},
        {"an object selected", OrbitView::Both, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        showMainView(h);
        h->viewState = c.view;
        h->filter.isSatSelected = c.satSelected;
        h.step();
        std::vector<float> radii;
        for (const ofDrawRecord* o : centredCircles(h.renderer(), false))
            if (o->color == ofColor(50, 50, 50, 255)) radii.push_back(radiusOf(o));
        ASSERT_EQ(radii.size(), c.radii.size());
        for (size_t k = 0; k < radii.size(); ++k) EXPECT_NEAR(radii[k], c.radii[k], 1e-2);
    }
    EXPECT_NEAR(apogee, 722.4, 0.1);
}

TEST(AppDraw, CursorCrossIsTheLastThingDrawn) {
    for (int mainView : {0, 1}) {
        SCOPED_TRACE(mainView);
        AppHarness h;
        if (mainView) showMainView(h);
        ofSetMousePosition(300, 200);
        h.step();
        const auto& rec = h.renderer().records;
        ASSERT_GE(rec.size(), 3u);
        const ofDrawRecord& l1 = rec[rec.size() - 3];
        const ofDrawRecord& l2 = rec[rec.size() - 2];
        const ofDrawRecord& ring = rec.back();
        const ofColor red(255, 50, 50, 255);
        ASSERT_EQ(l1.kind, ofDrawRecord::Line);
        ASSERT_EQ(l2.kind, ofDrawRecord::Line);
        ASSERT_EQ(ring.kind, ofDrawRecord::Ellipse);
        EXPECT_EQ(l1.color, red);
        EXPECT_EQ(l2.color, red);
        EXPECT_EQ(ring.color, red);
        EXPECT_NEAR(l1.points[0].x, 295, 1e-3);
        EXPECT_NEAR(l1.points[0].y, 195, 1e-3);
        EXPECT_NEAR(l1.points[1].x, 305, 1e-3);
        EXPECT_NEAR(l1.points[1].y, 205, 1e-3);
        EXPECT_NEAR(l2.points[0].x, 305, 1e-3);
        EXPECT_NEAR(l2.points[0].y, 195, 1e-3);
        EXPECT_NEAR(l2.points[1].x, 295, 1e-3);
        EXPECT_NEAR(l2.points[1].y, 205, 1e-3);
        EXPECT_FALSE(ring.fill);
        EXPECT_NEAR(ring.points[0].x, 300, 1e-3);
        EXPECT_NEAR(ring.points[0].y, 200, 1e-3);
        EXPECT_NEAR(ring.points[1].x, 14, 1e-3);
    }
}

// The grid is rendered into its buffer in the first frame of a selection and shown
// from the second; scrolled, a copy fills the gap.
TEST(AppDraw, DotGridBehindASelectedObject) {
    struct Case { const char* name; bool right, left; std::vector<float> xs; };
    const Case cases[] = {
        {"not scrolled", false, false, {40}},
        {"scrolled right once", true, false, {40, 40 - 1024}},
        {"scrolled left once", false, true, {40, 40 + 1024}},
        {"both", true, true, {40, 40 - 1024, 40 + 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        showMainView(h);
        h->filter.isSatSelected = true;
        ofSetMousePosition(512, 384);   // inside the dead zone: no scroll
        h.step();
        EXPECT_TRUE(h->dotGrid.isDotGridDrawn);
        EXPECT_TRUE(dotGridQuads(h).empty());

        h->dotGrid.dotGridPos.x = 40;
        h->dotGrid.isDotGridScrolledRight = c.right;
        h->dotGrid.isDotGridScrolledLeft = c.left;
        h.clearRecords();
        h.step();
        // Each copy shown in the buffer's rows of dots (the lean view), the first from its top row.
        const auto quads = dotGridQuads(h);
        const size_t bands = h->dotGrid.dotRows.size();
        ASSERT_GT(bands, 0u);
        ASSERT_EQ(quads.size(), c.xs.size() * bands);
        for (size_t k = 0; k < quads.size(); ++k) {
            EXPECT_NEAR(quads[k]->points[0].x, c.xs[k / bands], 1e-3);
            EXPECT_EQ(quads[k]->color, ofColor(102, 102, 102, 255));
        }
        for (size_t k = 0; k < c.xs.size(); ++k) EXPECT_NEAR(quads[k * bands]->points[0].y, 0, 1e-3);

        // Deselected: the next selection renders the buffer again.
        h->filter.isSatSelected = false;
        h.step();
        EXPECT_FALSE(h->dotGrid.isDotGridDrawn);
    }
}

// "RELOAD DATA": the frame of the release still shows the main view; the start
// screen follows, and the zoom goes back to high orbit even if a tween was running.
TEST(AppDraw, ReloadHandsBackToTheStartScreen) {
    struct Case { const char* name; bool tweenRunning; };
    for (const Case& c : {Case{"idle zoom", false}, Case{"during a zoom to low orbit", true}}) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        showMainView(h);
        h->kmPerPx = 90;
        if (c.tweenRunning) {
            h->zoom.request(Zoom::Low);
            h.step(20);
            ASSERT_TRUE(h->zoom.isZoomTweenStarted);
        } else {
            h.step();
        }
        h->controlMenu.isReloadDataBtnReleased = true;
        h.clearRecords();
        h.step();
        EXPECT_EQ(h->phase, Phase::StartAgain);
        EXPECT_FALSE(h->controlMenu.isReloadDataBtnReleased);
        EXPECT_EQ(h->zoom.pendingRequest(), Zoom::High);
        EXPECT_FALSE(centredCircles(h.renderer(), true).empty());   // still the main view

        h.clearRecords();
        h.step();
        const auto rects = h.renderer().ofKind(ofDrawRecord::Rectangle);
        ASSERT_FALSE(rects.empty());
        EXPECT_EQ(rects.front()->color, ofColor(204, 204, 204, 255));   // the start screen's backdrop

        h.step(150);
        EXPECT_EQ(h->kmPerPx, 570);
        EXPECT_EQ(h->zoom.zoomState, Zoom::High);
        EXPECT_FALSE(h->zoom.isPending());
        EXPECT_EQ(h->phase, Phase::StartAgain);
    }
}

// The ring layer's gate, and that a release reaches the rings only after a frame that drew them.
TEST(AppDraw, FilterRingGate) {
    struct Case { const char* name; bool data, sat, zoneInfo; float km; int mainView; bool shown; };
    const Case cases[] = {
        {"low orbit, records, nothing selected", true, false, false, 18, 1, true},
        {"no records yet", false, false, false, 18, 1, false},
        {"an object selected", true, true, false, 18, 1, false},
        {"zone-info mode", true, false, true, 18, 1, false},
        {"medium orbit", true, false, false, 90, 1, false},
        {"start screen", true, false, false, 18, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        h->phase = c.mainView ? Phase::MainView : Phase::StartAgain;
        h->isSatDataAllocated = c.data;
        h->filter.isSatSelected = c.sat;
        h->isAltitudeDataShown = c.zoneInfo;
        h->kmPerPx = c.km;
        h->arcs.setup();
        ofSetMousePosition(900, 700);
        h.step();
        EXPECT_EQ(h->wereFilterRingsDrawn, c.shown);
    }
}
