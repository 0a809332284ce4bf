// Mouse and keyboard routing of the application object: ring-hover bands, the
// back button's hover box and release, the menu's zoom bands, view buttons and
// mode copy, the order in which a release reaches the controls, and the
// full-screen key.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "app_harness.h"

namespace {
using Flags = std::deque<bool>;

// Records built, main view at low orbit, rings set up; one frame drawn.
void prepareMainView(AppHarness& h, float km = 18) {
    h->isSatDataAllocated = true;
    h->isMainViewActive = 1;
    h->isStartScreenActive = false;
    h->kmPerPx = km;
    h->arcs.setup();
    // Seven decade boundaries one radian apart, and their first ids.
    h->decadeAngles = {0, 1, 2, 3, 4, 5, 6};
    h->firstObjIdDecades = {"1950-001A", "1960-001A", "1970-001A", "1980-001A",
                            "1990-001A", "2000-001A", "2010-001AAA"};
    ofSetMousePosition(900, 700);   // away from the menu
    h.step();
}

// The window point at distance d from the centre, straight above it.
void moveToDistance(AppHarness& h, int d) { h.moveMouse(512, 384 - d); }

ofPolyline square(float x, float y, float size) {
    ofPolyline p;
    p.addVertex(x, y);
    p.addVertex(x + size, y);
    p.addVertex(x + size, y + size);
    p.addVertex(x, y + size);
    p.setClosed(true);
    return p;
}

// Stand-ins for the band outlines the open menu's draw leaves behind.
void placeBands(AppHarness& h) {
    h->controlMenu.polylines[1] = square(20, 300, 20);   // low
    h->controlMenu.polylines[2] = square(50, 300, 20);   // medium
    h->controlMenu.polylines[3] = square(80, 300, 20);   // high
}

int lineIndex(const std::vector<std::string>& lines, const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return (int)i;
    return -1;
}
}  // namespace

// ---------------------------------------------------------------- keys

TEST(AppKeys, LowerCaseFTogglesFullScreen) {
    struct Case { int key; bool toggles; };
    for (const Case& c : {Case{102, true}, Case{70, false}, Case{'g', false}, Case{27, false}}) {
        SCOPED_TRACE(c.key);
        AppHarness h;
        ofSetFullscreen(false);
        h.pressKey(c.key);
        EXPECT_EQ(ofIsFullscreen(), c.toggles);
        h.pressKey(c.key);
        EXPECT_FALSE(ofIsFullscreen());
    }
}

// ---------------------------------------------------------------- moves

TEST(AppMouseMove, RingUnderTheMouseFollowsTheDistanceBands) {
    struct Case {
        const char* name;
        int selectedRings;   // rings 0 .. selectedRings - 1 have a selection
        int start;           // ring flagged before the move, -1 none
        int offset;          // distance below the Earth's rim R = 350
        int expected;        // flagged ring after the move, -1 none
    };
    const Case cases[] = {
        {"at the rim: none", 0, 0, 0, -1},
        {"outside the Earth: none", 0, 0, -40, -1},
        {"just inside the rim: ring 0", 0, -1, 1, 0},
        {"at R - 50: still ring 0", 0, -1, 50, 0},
        {"at R - 51 with nothing selected: unchanged", 0, 0, 51, 0},
        {"year band once a decade is chosen", 1, -1, 70, 1},
        {"launch band needs a selected year: unchanged", 1, 1, 120, 1},
        {"ring 4", 4, -1, 210, 4},
        {"ring 5", 5, -1, 260, 5},
        {"past ring 5: unchanged", 5, 3, 320, 3},
        {"back out to ring 0", 5, 4, 10, 0},
        {"centre of the Earth: unchanged", 5, 2, 350, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h);
        h->earthRadiusPx = 350;
        for (int L = 0; L < 6; ++L) {
            h->arcs.levelSelected[(size_t)L] = L < c.selectedRings;
            h->ringHovered[(size_t)L] = L == c.start;
        }
        moveToDistance(h, 350 - c.offset);
        for (int L = 0; L < 6; ++L) EXPECT_EQ(h->ringHovered[(size_t)L], L == c.expected) << "ring " << L;
    }
}

TEST(AppMouseMove, NoRingHoverWithoutRecordsOrWithASelectedObject) {
    for (int variant : {0, 1}) {
        SCOPED_TRACE(variant);
        AppHarness h;
        prepareMainView(h);
        if (variant == 0) h->isSatDataAllocated = false;
        else h->isSatSelected = true;
        h->earthRadiusPx = 300;
        moveToDistance(h, 280);
        EXPECT_EQ(h->ringHovered, Flags(6, false));
    }
}

// The back button's box grown by 5 pixels, with strict comparisons.
TEST(AppMouseMove, BackButtonHoverBox) {
    struct Case { int x, y; bool hovered; };
    // Box (100, 50) to (180, 70): hover region 95 < x < 185, 45 < y < 75.
    const Case cases[] = {
        {140, 60, true},  {96, 60, true},   {95, 60, false}, {184, 60, true}, {185, 60, false},
        {140, 46, true},  {140, 45, false}, {140, 74, true}, {140, 75, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        AppHarness h;
        prepareMainView(h);
        h->isSatSelected = true;
        h->backBtnRect.set(100, 50, 80, 20);
        h->ringHovered[2] = true;
        h.moveMouse(c.x, c.y);
        EXPECT_EQ(h->isBackBtnHovered, c.hovered);
        EXPECT_TRUE(h->ringHovered[2]);   // ring flags keep their values meanwhile
    }
}

TEST(AppMouseMove, LeavingTheSelectionDropsTheBackButtonHover) {
    AppHarness h;
    prepareMainView(h);
    h->isBackBtnHovered = true;
    h.moveMouse(10, 10);
    h.moveMouse(12, 10);
    EXPECT_FALSE(h->isBackBtnHovered);
    EXPECT_EQ(h.out.countLine("Go back button NOT hovering anymore."), 1);
}

// ---------------------------------------------------------------- back button release

TEST(AppRelease, BackButtonStepsBackOneLevel) {
    struct Case { const char* name; float km; int button; bool zoomsLow; };
    const Case cases[] = {
        {"low orbit, left button", 18, 0, false},
        {"medium orbit asks for low orbit", 90, 0, true},
        {"high orbit asks for low orbit", 570, 0, true},
        {"right button acts alike", 90, 1, true},
        {"middle button acts alike", 18, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h, c.km);
        h->arcs.depth = 3;
        h->isBackBtnHovered = true;
        h.out.clear();
        h.release(10, 10, c.button);
        EXPECT_TRUE(h->isReleased_backBtn);
        EXPECT_EQ(h->arcs.depth, 2);
        EXPECT_EQ(h->zoomRequest[0], c.zoomsLow);
        EXPECT_EQ(h.out.countLine("isReleased_backBtn = 1"), 1);
    }
}

// While the step back is pending, further releases on the button do nothing:
// only one level is undone per step.
TEST(AppRelease, SecondBackReleaseWhileTheStepIsPendingIsIgnored) {
    AppHarness h;
    prepareMainView(h, 90);
    h->arcs.depth = 3;
    h->isBackBtnHovered = true;
    h.release(10, 10);
    h.release(10, 10);
    h.release(10, 10, 2);
    EXPECT_EQ(h->arcs.depth, 2);
    EXPECT_EQ(h.out.countLine("isReleased_backBtn = 1"), 1);

    // Once the step back has been taken, the button works again.
    h->isReleased_backBtn = false;
    h.release(10, 10);
    EXPECT_EQ(h->arcs.depth, 1);
}

// ---------------------------------------------------------------- menu

TEST(AppRelease, ZoomBands) {
    struct Case {
        const char* name;
        int x, y;
        float km;
        Flags requests;
    };
    const Case cases[] = {
        {"low band", 30, 310, 570, {true, false, false, false}},
        {"medium band from closer", 60, 310, 18, {false, true, false, false}},
        {"medium band from farther", 60, 310, 570, {false, false, true, false}},
        {"medium band at exactly 90: nothing", 60, 310, 90, {false, false, false, false}},
        {"medium band mid-tween below 90", 60, 310, 89.5f, {false, true, false, false}},
        {"high band", 90, 310, 18, {false, false, false, true}},
        {"outside every band", 200, 500, 18, {false, false, false, false}},
        {"on the band's edge counts as outside", 20, 310, 570, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h);
        placeBands(h);
        h->kmPerPx = c.km;
        h.release(c.x, c.y);
        EXPECT_EQ(h->zoomRequest, c.requests);
    }
}

TEST(AppRelease, ViewButtonsAndModeCopy) {
    struct Case { const char* name; bool apogee, perigee, zoneInfo; Flags view; };
    const Case cases[] = {
        {"apogee", true, false, false, {true, false, false}},
        {"perigee", false, true, true, {false, true, false}},
        {"apogee wins", true, true, false, {true, false, false}},
        {"neither: unchanged (both stays both)", false, false, true, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h);
        h->viewState = {false, false, true};
        h->controlMenu.isApogeeBtnHovered = c.apogee;
        h->controlMenu.isPerigeeBtnHovered = c.perigee;
        h->controlMenu.isZoneInfoModeOn = c.zoneInfo;
        h.release(600, 600);
        EXPECT_EQ(h->viewState, c.view);
        EXPECT_EQ(h->isAltitudeDataShown, c.zoneInfo);
    }
}

// A closed menu, or one its own handler closes in this release, offers nothing.
TEST(AppRelease, ClosedMenuIsNotEvaluated) {
    for (bool closesNow : {false, true}) {
        SCOPED_TRACE(closesNow);
        AppHarness h;
        prepareMainView(h);
        placeBands(h);
        if (closesNow) h->controlMenu.isToggleBtnHovered = true;
        else h->controlMenu.isMenuOpen = false;
        h->controlMenu.isApogeeBtnHovered = true;
        h->controlMenu.isZoneInfoModeOn = true;
        h->viewState = {false, true, false};
        h->kmPerPx = 570;
        h.release(30, 310);
        EXPECT_FALSE(h->controlMenu.isMenuOpen);
        EXPECT_EQ(h->zoomRequest, Flags(4, false));
        EXPECT_EQ(h->viewState, (Flags{false, true, false}));
        EXPECT_FALSE(h->isAltitudeDataShown);
    }
}

TEST(AppRelease, BeforeTheRecordsExistOnlyTheStartScreenListens) {
    AppHarness h;
    h.step();
    placeBands(h);
    h->isBackBtnHovered = true;
    h->controlMenu.isApogeeBtnHovered = true;
    h->viewState = {false, true, false};
    h->startScreen.isDataLoaded = true;
    h->startScreen.isFirstRun = true;
    h->startScreen.isGoBtnHovered = true;
    h.release(30, 310);
    EXPECT_EQ(h->zoomRequest, Flags(4, false));
    EXPECT_EQ(h->viewState, (Flags{false, true, false}));
    EXPECT_FALSE(h->isReleased_backBtn);
    EXPECT_TRUE(h->startScreen.isGoBtnReleased);
}

TEST(AppRelease, StartScreenListensOnlyWhileShown) {
    for (int mainView : {0, 1}) {
        SCOPED_TRACE(mainView);
        AppHarness h;
        prepareMainView(h);
        h->isMainViewActive = mainView;
        h->startScreen.isDataLoaded = true;
        h->startScreen.isFirstRun = true;
        h->startScreen.isGoBtnHovered = true;
        h.release(512, 384);
        EXPECT_EQ(h->startScreen.isGoBtnReleased, mainView == 0);
    }
}

// ---------------------------------------------------------------- rings

namespace {
// Puts the mouse on decade arc 3 (2 to 3 rad, 20 px inside the rim at low orbit) and
// draws a frame; the arc is hit-tested again directly, so the test does not depend on
// how the ring layer is drawn.
void hoverDecadeArc3(AppHarness& h) {
    const float R = 6371.0f / 18, a = 2.5f, d = R - 15;
    const int x = (int)std::lround(512 + d * std::cos(a)), y = (int)std::lround(384 + d * std::sin(a));
    h.moveMouse(x, y);
    h.step();
    h->arcs.drawArc(0, h->decadeAngles, 3, h->palette);
}
}  // namespace

TEST(AppRelease, RingsTakeAReleaseWhenShown) {
    AppHarness h;
    prepareMainView(h);
    hoverDecadeArc3(h);
    ASSERT_TRUE(h->wereFilterRingsDrawn);
    ASSERT_TRUE(h->arcs.arcHovered[0][3]);
    h.out.clear();
    h.release(0, 0);
    EXPECT_TRUE(h->arcs.arcSelected[0][3]);
    EXPECT_EQ(h->arcs.depth, 0);
    EXPECT_EQ(h.out.countLine("Decade clicked. 3"), 1);
}

// Rings that the last frame did not show keep stale hover flags; a release must not act on them.
TEST(AppRelease, HiddenRingsIgnoreAReleaseDespiteStaleHoverFlags) {
    struct Case { const char* name; bool zoneInfo, satSelected; int mainView; };
    const Case cases[] = {
        {"zone-info mode hides the rings", true, false, 1},
        {"an object is selected", false, true, 1},
        {"back on the start screen", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h);
        hoverDecadeArc3(h);
        ASSERT_TRUE(h->arcs.arcHovered[0][3]);
        h->isAltitudeDataShown = c.zoneInfo;
        h->isSatSelected = c.satSelected;
        h->isMainViewActive = c.mainView;
        h.step();   // a frame without the rings
        ASSERT_TRUE(h->arcs.arcHovered[0][3]);   // stale
        h.release(0, 0);
        EXPECT_FALSE(h->arcs.arcSelected[0][3]);
        EXPECT_EQ(h->arcs.depth, -1);
    }
}

// One release passes the rings, the menu, the cards, the back button and (off the
// main view) the start screen, in that order.
TEST(AppRelease, OrderOfTheControls) {
    AppHarness h;
    prepareMainView(h);
    hoverDecadeArc3(h);
    h->controlMenu.isReloadDataBtnHovered = true;
    h->isBackBtnHovered = true;
    h.out.clear();
    h.release(0, 0);
    const auto lines = h.out.lines();
    const int rings = lineIndex(lines, "Decade clicked. 3");
    const int menu = lineIndex(lines, "isReloadDataBtnReleased = 1");
    const int back = lineIndex(lines, "isReleased_backBtn = 1");
    ASSERT_GE(rings, 0);
    ASSERT_GE(menu, 0);
    ASSERT_GE(back, 0);
    EXPECT_LT(rings, menu);
    EXPECT_LT(menu, back);
    // The rings went one level deeper and the back button one level up again.
    EXPECT_EQ(h->arcs.depth, -1);

    // Off the main view the start screen comes last.
    h->isMainViewActive = 0;
    h->isReleased_backBtn = false;
    h->isBackBtnHovered = true;
    h->startScreen.isDataLoaded = true;
    h->startScreen.isFirstRun = true;
    h->startScreen.isGoBtnHovered = true;
    h.out.clear();
    h.release(0, 0);
    const auto lines2 = h.out.lines();
    const int back2 = lineIndex(lines2, "isReleased_backBtn = 1");
    const int go = lineIndex(lines2, "go button pressed");
    ASSERT_GE(back2, 0);
    ASSERT_GE(go, 0);
    EXPECT_LT(back2, go);
}
