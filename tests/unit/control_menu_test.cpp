// Control menu: open/close tweens, the capture read-out, releases, and the ZOOM,
// VIEW and MODE selectors, drawn into a recording renderer.
#include <gtest/gtest.h>

#include "kit_scene_test.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

#include "ControlMenu.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"
#include "ofUtils.h"

namespace {

const Palette kPalette;   // the program's own colours
constexpr Zoom kLow = Zoom::Low, kMedium = Zoom::Medium, kHigh = Zoom::High;
constexpr OrbitView kApogee = OrbitView::Apogee, kPerigee = OrbitView::Perigee, kBoth = OrbitView::Both;

class ControlMenuTest : public KitSceneTest {
protected:
    void SetUp() override {
        beginScene(1024, 768, 1000, 700);
        ofTrueTypeFont label, menuFont;
        label.load("DejaVu Sans", 10);
        menuFont.load("DejaVu Sans", 24);
        oldCout = std::cout.rdbuf(log.rdbuf());
        menu.setup(label, menuFont, kPalette);
    }
    void TearDown() override {
        std::cout.rdbuf(oldCout);
        KitSceneTest::TearDown();
    }

    void frame(Zoom zoom = kHigh, OrbitView view = kApogee, bool mainView = true, uint64_t micros = 16'667) {
        clock.micros += micros;
        ofFrameClockTick();
        renderer->reset();
        menu.update(mainView);
        menu.draw(zoom, view);
    }
    // Plays the opening (or closing) until both tweens are done.
    void settle(Zoom zoom = kHigh, OrbitView view = kApogee) {
        for (int i = 0; i < 40; ++i) frame(zoom, view);
    }
    // Puts the mouse at (x, y) and plays two frames, so the hover is current in both.
    void hover(float x, float y, Zoom zoom = kHigh, OrbitView view = kApogee) {
        ofSetMousePosition((int)x, (int)y);
        frame(zoom, view);
        frame(zoom, view);
    }
    const ofDrawRecord* text(const std::string& s) const {
        for (const auto& r : renderer->records)
            if (r.kind == ofDrawRecord::Text && r.text == s) return &r;
        return nullptr;
    }
    ofVec3f toggleCentre() const {
        const float T = menu.titleBox.height;
        return {10 + menu.menuWidth - 18 + 7, 10 + 10 + (T - 14) / 2 + 7};
    }
    // A release on "-" / "+" where the last layout put it.
    void releaseOnToggle() {
        const ofVec3f t = toggleCentre();
        ofSetMousePosition((int)t.x, (int)t.y);
        menu.mouseReleased((int)t.x, (int)t.y);
    }
    // Centre of the ZOOM picture.
    ofVec3f zoomCentre() const { return {15, menu.zoomAreaBox.y + menu.titleBox.height + 22.5f}; }
    ofColor active() const { return ofColor(kPalette[PaletteRole::Mid], (int)menu.currentPulseAlpha); }
    ofColor hoverColour() const { return ofColor(kPalette[PaletteRole::Light], (int)menu.currentPulseAlpha); }

    ControlMenu menu;
    std::ostringstream log;
    std::streambuf* oldCout = nullptr;
};

TEST_F(ControlMenuTest, OpeningNarrowsThenGrowsAndShowsContentsAfter500Ms) {
    const float H = menu.originalTitleBoxHeight;
    const float closedWidth = menu.titleBox.width + 50;
    EXPECT_EQ(log.str(), "originalTitleBoxHeight = " + ofToString(H) + "\n");
    EXPECT_FLOAT_EQ(menu.menuWidth, 228);
    EXPECT_FLOAT_EQ(menu.menuHeight, H);

    frame();
    EXPECT_FLOAT_EQ(menu.menuWidth, closedWidth);   // the width pair starts from the closed width
    EXPECT_FLOAT_EQ(menu.menuHeight, H);            // height untouched while the width eases
    frame(kHigh, kApogee, true, 250'000);
    EXPECT_FLOAT_EQ(menu.menuWidth, 228);
    EXPECT_FLOAT_EQ(menu.menuHeight, 0);            // the height restarts at 0
    EXPECT_EQ(text("ZOOM:"), nullptr);
    frame(kHigh, kApogee, true, 250'000);
    EXPECT_FLOAT_EQ(menu.menuHeight, 210);
    EXPECT_NE(text("ZOOM:"), nullptr);
    EXPECT_NE(text("RELOAD DATA"), nullptr);
    EXPECT_FLOAT_EQ(menu.menuBox.width, 228);
}

TEST_F(ControlMenuTest, ToggleClosesToTitleWidthAndShowsTheCaptureDate) {
    menu.initTimerVars();
    settle();
    const ofVec3f t = toggleCentre();
    hover(t.x, t.y);
    ASSERT_TRUE(menu.isToggleBtnHovered);
    menu.mouseReleased((int)t.x, (int)t.y);
    EXPECT_FALSE(menu.isMenuOpen);
    frame();
    EXPECT_FLOAT_EQ(menu.menuHeight, 210);
    EXPECT_FLOAT_EQ(menu.menuWidth, 228);
    settle();
    EXPECT_FLOAT_EQ(menu.menuHeight, 0);
    EXPECT_FLOAT_EQ(menu.menuWidth, menu.titleBox.width + 50);
    EXPECT_EQ(text("ZOOM:"), nullptr);
    EXPECT_NE(text(menu.captureTimestamp.substr(0, 10)), nullptr);
    EXPECT_NE(text("+"), nullptr);
}

TEST_F(ControlMenuTest, ToggleTwiceWithin250MsJumpsToTheOtherPairsStart) {
    settle();
    releaseOnToggle();   // close
    frame();
    frame(kHigh, kApogee, true, 100'000);
    ASSERT_LT(menu.menuHeight, 210);
    releaseOnToggle();   // open again mid-way
    frame();
    EXPECT_FLOAT_EQ(menu.menuWidth, menu.titleBox.width + 50);
}

struct ReadoutCase {
    uint64_t seconds;
    int hours, minutes, secs;
};

TEST_F(ControlMenuTest, ReadoutCountsHoursMinutesSecondsSinceCapture) {
    // Start the timer after 60 days of running: past what 32 bits of milliseconds hold.
    clock.micros += 60ull * 86400 * 1'000'000;
    menu.initTimerVars();
    const uint64_t start = clock.micros;
    EXPECT_NE(log.str().find("areTimerVarsInitiated = 1\n"), std::string::npos);
    settle();
    const ReadoutCase cases[] = {{59, 0, 0, 59}, {3600, 1, 0, 0}, {3725, 1, 2, 5}, {100 * 3600 + 61, 100, 1, 1}};
    for (const ReadoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s");
        clock.micros = start + c.seconds * 1'000'000 - 16'667;
        frame();
        EXPECT_EQ(menu.hoursAgo, c.hours);
        EXPECT_EQ(menu.minutesAgo, c.minutes);
        EXPECT_EQ(menu.secondsAgo, c.secs);
    }

    // 3725 s reads "1 HR 2 MIN 5 SEC AGO", left to right, numbers in the bitmap font.
    clock.micros = start + 3725ull * 1'000'000 - 16'667;
    frame();
    const std::vector<std::string> expected = {"1", "HR", "2", "MIN", "5", "SEC AGO"};
    const float rowTop = menu.captureTimeBox.y + 40 - 30;
    std::vector<std::pair<float, std::string>> row;
    for (const auto& r : renderer->records)
        if (r.kind == ofDrawRecord::Text && r.points[0].y > rowTop && r.points[0].y < rowTop + 40 &&
            std::find(expected.begin(), expected.end(), r.text) != expected.end())
            row.emplace_back(r.points[0].x, r.text);
    std::sort(row.begin(), row.end());
    std::vector<std::string> order;
    for (const auto& e : row) order.push_back(e.second);
    EXPECT_EQ(order, expected);
    ASSERT_NE(text("1"), nullptr);
    EXPECT_FLOAT_EQ(text("1")->points[0].x, 10);
}

TEST_F(ControlMenuTest, ReadoutStaysCurrentWhileClosed) {
    menu.initTimerVars();
    settle();
    releaseOnToggle();
    for (int i = 0; i < 5; ++i) frame(kHigh, kApogee, true, 60'000'000);   // five minutes closed
    releaseOnToggle();
    settle();
    EXPECT_EQ(menu.minutesAgo, 5);
    EXPECT_NE(text("5"), nullptr);
}

// A release acts where it happens, as if the mouse had moved there first: a control under
// the cursor takes it even when no draw saw the mouse there, and a hover the last draw
// left behind fires nothing once the release comes from elsewhere.
TEST_F(ControlMenuTest, ReleasesActWhereTheyHappen) {
    menu.initTimerVars();
    settle();   // drawn with the mouse far from the menu
    const ofVec3f zone = menu.zoneInfoBtnBox.getCenter(), frameBtn = menu.timeframeBtnBox.getCenter();
    const ofVec3f reload = menu.reloadBtnBox.getCenter(), empty(600, 600, 0);
    auto releaseAt = [&](const ofVec3f& p) {
        ofSetMousePosition((int)p.x, (int)p.y);
        menu.mouseReleased((int)p.x, (int)p.y);
    };

    releaseAt(zone);
    EXPECT_TRUE(menu.isZoneInfoModeOn);
    releaseAt(zone);   // already selected: no change
    EXPECT_TRUE(menu.isZoneInfoModeOn);
    releaseAt(frameBtn);
    EXPECT_FALSE(menu.isZoneInfoModeOn);

    log.str("");
    releaseAt(reload);
    EXPECT_TRUE(menu.isReloadDataBtnReleased);
    EXPECT_FALSE(menu.isReloadDataBtnHovered);
    EXPECT_EQ(log.str(), "isReloadDataBtnReleased = 1\n");
    menu.isReloadDataBtnReleased = false;

    // Hovered in the last draw, released over empty space: nothing.
    hover(reload.x, reload.y);
    ASSERT_TRUE(menu.isReloadDataBtnHovered);
    hover(zone.x, zone.y);
    ASSERT_TRUE(menu.isZoneInfoBtnHovered);
    releaseAt(empty);
    EXPECT_FALSE(menu.isReloadDataBtnReleased);
    EXPECT_FALSE(menu.isZoneInfoModeOn);
    EXPECT_FALSE(menu.isZoneInfoBtnHovered);
    EXPECT_FALSE(menu.isMenuHovered);

    // The view buttons' hover follows the release too; ofApp reads it right after.
    const float y0 = menu.viewAreaBox.y + menu.titleBox.height + 22.5f;
    releaseAt({10 + 51 + 60, y0, 0});
    EXPECT_TRUE(menu.isApogeeBtnHovered);
    EXPECT_FALSE(menu.isPerigeeBtnHovered);
    releaseAt({10 + 8 + 11, y0, 0});
    EXPECT_FALSE(menu.isApogeeBtnHovered);
    EXPECT_TRUE(menu.isPerigeeBtnHovered);

    // "-" under the cursor closes the menu, and that release does nothing else.
    ofSetMousePosition(1000, 700);
    frame();
    releaseAt(toggleCentre());
    EXPECT_FALSE(menu.isMenuOpen);
    settle();
    // Closed: where RELOAD DATA was is empty space now.
    releaseAt(reload);
    EXPECT_FALSE(menu.isReloadDataBtnReleased);
    // "+" opens it again; the contents take no release until they are drawn.
    releaseAt(toggleCentre());
    EXPECT_TRUE(menu.isMenuOpen);
    frame();
    releaseAt(zone);
    EXPECT_FALSE(menu.isZoneInfoModeOn);
    settle();
    releaseAt(zone);
    EXPECT_TRUE(menu.isZoneInfoModeOn);
}

TEST_F(ControlMenuTest, StartScreenFramesClearTheMenuHover) {
    settle();
    const ofVec3f reload = menu.reloadBtnBox.getCenter();
    hover(reload.x, reload.y);
    ASSERT_TRUE(menu.isReloadDataBtnHovered);
    ofSetMousePosition(100, 100);
    menu.update(true);
    ASSERT_TRUE(menu.isMenuHovered);
    menu.update(false);   // the start screen: the menu is not drawn
    EXPECT_FALSE(menu.isMenuHovered);
    EXPECT_FALSE(menu.isReloadDataBtnHovered);
    // Not drawn, so not there: a release where RELOAD DATA was does nothing.
    ofSetMousePosition((int)reload.x, (int)reload.y);
    menu.mouseReleased((int)reload.x, (int)reload.y);
    EXPECT_FALSE(menu.isReloadDataBtnReleased);
    // Nor in a later frame that no update showed: the menu is on screen only in the frame
    // whose update laid it out for the main view.
    menu.update(true);
    clock.micros += 16'667;
    ofFrameClockTick();
    menu.mouseReleased((int)reload.x, (int)reload.y);
    EXPECT_FALSE(menu.isReloadDataBtnReleased);
}

TEST_F(ControlMenuTest, HoverRegionReachesBelowTheBoxEdgesIncluded) {
    settle();
    const ofRectangle box = menu.menuBox;   // (10, 10, 228, 210)
    const struct {
        int x, y;
        bool hovered;
    } cases[] = {{5, 5, true}, {4, 100, false}, {243, 100, true}, {244, 100, false},
                 {100, 220 + 156, true}, {100, 220 + 157, false}, {100, 4, false}};
    ASSERT_FLOAT_EQ(box.getMaxY(), 220);
    for (const auto& c : cases) {
        ofSetMousePosition(c.x, c.y);
        menu.update(true);
        EXPECT_EQ(menu.isMenuHovered, c.hovered) << c.x << "," << c.y;
    }
}

struct BandCase {
    const char* name;
    float dx, dy;
    int band;   // 1 low, 2 medium, 3 high, 0 none
};

TEST_F(ControlMenuTest, BandOutlinesHitTestFollowTheirShapes) {
    // Before the menu was ever fully open, no band takes a release.
    const ofPolyline* const bands[4] = {nullptr, &menu.lowBand, &menu.mediumBand, &menu.highBand};
    for (int b = 1; b <= 3; ++b) EXPECT_FALSE(bands[b]->inside(100, 60));
    settle();
    const ofVec3f c = zoomCentre();
    const BandCase cases[] = {
        {"planet", 3, 0, 0},         {"left of the axis", -3, 0, 0}, {"low", 40, 0, 1},
        {"low, upper half", 30, -6, 1}, {"medium", 100, 0, 2},        {"medium, above low", 70, 9, 2},
        {"high", 160, 0, 3},         {"high, lower half", 150, 8, 3}, {"beyond", 200, 0, 0},
        {"above the picture", 40, -20, 0},
    };
    for (const BandCase& k : cases) {
        SCOPED_TRACE(k.name);
        for (int b = 1; b <= 3; ++b) EXPECT_EQ(bands[b]->inside(c.x + k.dx, c.y + k.dy), b == k.band) << b;
        hover(c.x + k.dx, c.y + k.dy);
        EXPECT_EQ(menu.isLeoBandHovered, k.band == 1);
        EXPECT_EQ(menu.isMeoBandHovered, k.band == 2);
        EXPECT_EQ(menu.isHeoBandHovered, k.band == 3);
    }
    // The outlines keep their shape while the menu is closed.
    const size_t points = menu.mediumBand.size();
    releaseOnToggle();
    settle();
    EXPECT_EQ(menu.mediumBand.size(), points);
    EXPECT_TRUE(menu.mediumBand.inside(c.x + 100, c.y));
}

struct ZoomCase {
    float kmPerPx;
    Zoom zoom;
    const char* name;
    float maxX;   // right end of the filled band
};

TEST_F(ControlMenuTest, ActiveZoomIsFilledAndNamedAt18_90_570KmPerPx) {
    settle();
    const ofVec3f c = zoomCentre();
    const ZoomCase cases[] = {
        {18, kLow, " LOW EARTH ORBIT", c.x + 75},
        {90, kMedium, " MEDIUM EARTH ORBIT", c.x + 132.5f},
        {570, kHigh, " HIGH EARTH ORBIT", c.x + 190},
    };
    for (const ZoomCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.kmPerPx << " km/px");
        ofSetMousePosition(1000, 700);
        frame(k.zoom, kBoth);   // the both-view: no view button is active
        float maxX = 0;
        int fills = 0;
        for (const auto* r : renderer->ofKind(ofDrawRecord::Triangles)) {
            if (r->color != active()) continue;
            ++fills;
            for (const ofVec3f& p : r->points) maxX = std::max(maxX, p.x);
        }
        for (const char* n : {" LOW EARTH ORBIT", " MEDIUM EARTH ORBIT", " HIGH EARTH ORBIT"})
            EXPECT_EQ(text(n) != nullptr, k.name && std::string(n) == k.name) << n;
        EXPECT_EQ(fills, 1);
        EXPECT_NEAR(maxX, k.maxX, 0.01);
        const ofDrawRecord* name = text(k.name);
        EXPECT_FLOAT_EQ(name->points[0].x, 55);
    }
}

TEST_F(ControlMenuTest, HoveredBandNameWinsOverTheActiveZoom) {
    settle(kHigh);
    const ofVec3f c = zoomCentre();
    hover(c.x + 40, c.y, kHigh);
    EXPECT_NE(text(" LOW EARTH ORBIT"), nullptr);
    EXPECT_EQ(text(" HIGH EARTH ORBIT"), nullptr);
    int hoverFills = 0;
    for (const auto* r : renderer->ofKind(ofDrawRecord::Triangles)) hoverFills += r->color == hoverColour();
    EXPECT_EQ(hoverFills, 1);
}

struct ViewCase {
    const char* what;
    OrbitView view;
    int hovered;   // 0 none, 1 APOGEE, 2 PERIGEE
    const char* name;
};

TEST_F(ControlMenuTest, ViewNameFollowsTheHoveredButton) {
    settle();
    const float y0 = menu.viewAreaBox.y + menu.titleBox.height + 22.5f;
    const ofVec3f apogee(10 + 51 + 60, y0), perigee(10 + 8 + 11, y0), away(1000, 700);
    const ViewCase cases[] = {
        {"apogee view", kApogee, 0, "APOGEE"},
        {"apogee view, PERIGEE hovered", kApogee, 2, "PERIGEE"},
        {"perigee view", kPerigee, 0, "PERIGEE"},
        {"perigee view, APOGEE hovered", kPerigee, 1, "APOGEE"},
        {"both, PERIGEE hovered", kBoth, 2, "APOGEE & PERIGEE"},
        {"both", kBoth, 0, "APOGEE & PERIGEE"},
    };
    for (const ViewCase& k : cases) {
        SCOPED_TRACE(k.what);
        const ofVec3f& m = k.hovered == 1 ? apogee : k.hovered == 2 ? perigee : away;
        hover(m.x, m.y, kHigh, k.view);
        EXPECT_EQ(menu.isApogeeBtnHovered, k.hovered == 1);
        EXPECT_EQ(menu.isPerigeeBtnHovered, k.hovered == 2);
        for (const char* n : {"APOGEE", "PERIGEE", "APOGEE & PERIGEE"})
            EXPECT_EQ(text(n) != nullptr, std::string(n) == k.name) << n;
        int activeFills = 0;
        for (const auto* r : renderer->ofKind(ofDrawRecord::Triangles)) activeFills += r->color == active();
        // The high band is active; in the both-view no button is active.
        EXPECT_EQ(activeFills, 1 + ((k.view == kApogee && k.hovered != 1) || (k.view == kPerigee && k.hovered != 2)));
    }
}

struct ModeCase {
    const char* what;
    bool zoneInfoOn;
    int mouse;   // 0 away, 1 upper toggle centre, 2 lower toggle centre, 3 upper box's outer corner
    bool upperDot, lowerDot;
    bool upperHover, lowerHover;
    bool zoneFlag;
};

TEST_F(ControlMenuTest, ModeDotsAndTheirSquareHitBoxes) {
    settle();
    const ofRectangle r6 = menu.zoneInfoBtnBox, r7 = menu.timeframeBtnBox;
    const ofVec3f where[4] = {{1000, 700}, r6.getCenter(), r7.getCenter(), {r6.x + 1, r6.y + 1}};
    const ModeCase cases[] = {
        {"zone info, away", true, 0, true, false, false, false, false},
        {"timeframe, away", false, 0, false, true, false, false, false},
        {"zone info, its toggle hovered", true, 1, true, false, true, false, true},
        {"timeframe, zone toggle hovered", false, 1, true, true, true, false, true},
        {"zone info, timeframe hovered", true, 2, true, true, false, true, false},
        {"corner outside the rounded shape", false, 3, false, true, false, false, true},
    };
    for (const ModeCase& k : cases) {
        SCOPED_TRACE(k.what);
        menu.isZoneInfoModeOn = k.zoneInfoOn;
        hover(where[k.mouse].x, where[k.mouse].y);
        const ofDrawRecord *upper = nullptr, *lower = nullptr;
        for (const auto* r : renderer->ofKind(ofDrawRecord::Ellipse)) {
            if (r->points[1].x != 10) continue;   // radius 5
            if (r->points[0] == r6.getCenter()) upper = r;
            if (r->points[0] == r7.getCenter()) lower = r;
        }
        EXPECT_EQ(upper != nullptr, k.upperDot);
        EXPECT_EQ(lower != nullptr, k.lowerDot);
        if (upper) {
            EXPECT_EQ(upper->color, k.upperHover ? hoverColour() : active());
        }
        if (lower) {
            EXPECT_EQ(lower->color, k.lowerHover ? hoverColour() : active());
        }
        EXPECT_EQ(menu.isZoneInfoBtnHovered, k.zoneFlag);
    }
    // The corner switches the mode although no hover dot showed.
    menu.isZoneInfoModeOn = false;
    hover(where[3].x, where[3].y);
    menu.mouseReleased((int)where[3].x, (int)where[3].y);
    EXPECT_TRUE(menu.isZoneInfoModeOn);
}

TEST_F(ControlMenuTest, FrameRateBarAlongTheBottom) {
    menu.drawFps(1024, 768, 20);
    auto rects = renderer->ofKind(ofDrawRecord::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->color, ofColor(kPalette[PaletteRole::Mid], 150));
    EXPECT_FLOAT_EQ(rects[0]->points[0].y, 748);
    EXPECT_FLOAT_EQ(rects[0]->points[1].x, 1024);
    const ofDrawRecord* fps = text("FPS");
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->points[0], ofVec3f(54, 761, 3));
}

}  // namespace
