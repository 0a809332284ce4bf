// Mouse and keyboard routing of the application object: ring-hover bands, the
// back button's hover box and release, the menu's zoom bands, view buttons and
// mode copy, the order in which a release reaches the controls, releases that act
// where they happen, the main view without records, and the full-screen key.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "filter_fixture.h"

namespace {
using Flags = std::deque<bool>;

// Records built, main view at low orbit, rings set up; one frame drawn.
void prepareMainView(AppHarness& h, float km = 18) {
    h->isSatDataAllocated = true;
    h->phase = Phase::MainView;
    h->kmPerPx = km;
    h->arcs.setup();
    // Seven decade boundaries one radian apart, and their first ids.
    h->filter.levels[0].boundaryAngles = {0, 1, 2, 3, 4, 5, 6};
    h->filter.levels[0].itemIds = {"1950-001A", "1960-001A", "1970-001A", "1980-001A",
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
    h->controlMenu.lowBand = square(20, 300, 20);   // low
    h->controlMenu.mediumBand = square(50, 300, 20);   // medium
    h->controlMenu.highBand = square(80, 300, 20);   // high
}

int lineIndex(const std::vector<std::string>& lines, const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return (int)i;
    return -1;
}

// Frames of 50 ms until the menu's opening has ended and its contents are drawn.
void openMenu(AppHarness& h) {
    ASSERT_TRUE(h->controlMenu.isMenuOpen);
    ASSERT_TRUE(filter_fixture::stepUntil(h, [&] { return h->controlMenu.tweenOpenHeight.isCompleted(); }));
    h.step();
}

// The mouse moves to p and a frame is drawn, so everything drawn sees it there.
void hoverAt(AppHarness& h, const ofVec3f& p) {
    h.moveMouse((int)p.x, (int)p.y);
    h.step();
}

void releaseAt(AppHarness& h, const ofVec3f& p) { h.release((int)p.x, (int)p.y); }

// Points on the open menu's controls, where its last draw put them.
ofVec3f zoomBandPoint(AppHarness& h, int band) {   // 1 low, 2 medium, 3 high
    const ControlMenu& m = h->controlMenu;
    const ofVec3f c(15, m.zoomAreaBox.y + m.titleBox.height + 22.5f, 0);
    const float dx[4] = {0, 40, 100, 160};
    return c + ofVec3f(dx[band], 0, 0);
}
ofVec3f viewButtonPoint(AppHarness& h, bool apogee) {
    const ControlMenu& m = h->controlMenu;
    const float y0 = m.viewAreaBox.y + m.titleBox.height + 22.5f;
    return apogee ? ofVec3f(10 + 51 + 60, y0, 0) : ofVec3f(10 + 8 + 11, y0, 0);
}
ofVec3f togglePoint(AppHarness& h) {
    const ControlMenu& m = h->controlMenu;
    return {10 + m.menuWidth - 18 + 7, 10 + 10 + (m.titleBox.height - 14) / 2 + 7, 0};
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
        else h->filter.isSatSelected = true;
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
        h->filter.isSatSelected = true;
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
        h->filter.isSatSelected = true;
        h->backBtnRect.set(100, 50, 80, 20);
        h->wasBackBtnDrawn = true;
        h.out.clear();
        h.release(140, 60, c.button);
        EXPECT_TRUE(h->isReleased_backBtn);
        EXPECT_EQ(h->arcs.depth, 2);
        EXPECT_EQ(h->zoom.pendingRequest(), c.zoomsLow ? std::optional<Zoom>(Zoom::Low) : std::nullopt);
        EXPECT_EQ(h.out.countLine("isReleased_backBtn = 1"), 1);
    }
}

// While the step back is pending, further releases on the button do nothing:
// only one level is undone per step.
TEST(AppRelease, SecondBackReleaseWhileTheStepIsPendingIsIgnored) {
    AppHarness h;
    prepareMainView(h, 90);
    h->arcs.depth = 3;
    h->filter.isSatSelected = true;
    h->backBtnRect.set(100, 50, 80, 20);
    h->wasBackBtnDrawn = true;
    h.release(140, 60);
    h.release(140, 60);
    h.release(140, 60, 2);
    EXPECT_EQ(h->arcs.depth, 2);
    EXPECT_EQ(h.out.countLine("isReleased_backBtn = 1"), 1);

    // Once the step back has been taken, the button works again.
    h->isReleased_backBtn = false;
    h.release(140, 60);
    EXPECT_EQ(h->arcs.depth, 1);
}

// ---------------------------------------------------------------- menu

TEST(AppRelease, ZoomBands) {
    using Request = std::optional<Zoom>;
    struct Case {
        const char* name;
        int x, y;
        float km;
        Request request;
    };
    const Case cases[] = {
        {"low band", 30, 310, 570, Zoom::Low},
        {"medium band from closer", 60, 310, 18, Zoom::Medium},
        {"medium band from farther", 60, 310, 570, Zoom::Medium},
        {"medium band at exactly 90: nothing", 60, 310, 90, std::nullopt},
        {"medium band mid-tween below 90", 60, 310, 89.5f, Zoom::Medium},
        {"high band", 90, 310, 18, Zoom::High},
        {"outside every band", 200, 500, 18, std::nullopt},
        {"on the band's edge counts as outside", 20, 310, 570, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h);
        openMenu(h);
        placeBands(h);
        h->kmPerPx = c.km;
        h.release(c.x, c.y);
        EXPECT_EQ(h->zoom.pendingRequest(), c.request);
    }
}

// The real band outlines take a release only in a frame that drew them.
TEST(AppRelease, ZoomBandsTakeAReleaseOnlyWhileDrawn) {
    struct Case { const char* name; bool open; bool requested; };
    for (const Case& c : {Case{"drawn", true, true}, Case{"opening: not drawn yet", false, false}}) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h, 570);
        openMenu(h);
        const ofVec3f low = zoomBandPoint(h, 1);
        if (!c.open) {
            releaseAt(h, togglePoint(h));   // close, then open again: the outlines stay where they were
            ASSERT_FALSE(h->controlMenu.isMenuOpen);
            h.step();
            ASSERT_TRUE(filter_fixture::stepUntil(h, [&] { return h->controlMenu.tweenCloseWidth.isCompleted(); }));
            h.step();
            releaseAt(h, togglePoint(h));
            ASSERT_TRUE(h->controlMenu.isMenuOpen);
            h.step();
        }
        releaseAt(h, low);
        EXPECT_EQ(h->zoom.pendingRequest(), c.requested ? std::optional<Zoom>(Zoom::Low) : std::nullopt);
    }
}

TEST(AppRelease, ViewButtonsAndModeCopy) {
    struct Case { const char* name; int where; bool zoneInfo; OrbitView view; };   // where: 1 apogee, 2 perigee, 0 neither
    const Case cases[] = {
        {"apogee", 1, false, OrbitView::Apogee},
        {"perigee", 2, true, OrbitView::Perigee},
        {"neither: unchanged (both stays both)", 0, true, OrbitView::Both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h);
        openMenu(h);
        h->viewState = OrbitView::Both;
        h->controlMenu.isZoneInfoModeOn = c.zoneInfo;
        releaseAt(h, c.where == 0 ? ofVec3f(600, 600, 0) : viewButtonPoint(h, c.where == 1));
        EXPECT_EQ(h->viewState, c.view);
        EXPECT_EQ(h->isAltitudeDataShown, c.zoneInfo);
    }
}

// A closed menu, or one its own handler closes in this release, offers nothing; "+"
// opens it and hands the mode on, but its bands are not drawn yet.
TEST(AppRelease, ClosedMenuIsNotEvaluated) {
    struct Case { const char* name; bool startOpen; bool onToggle; bool openAfter, modeCopied; };
    const Case cases[] = {
        {"closed, released where a band was", false, false, false, false},
        {"closed, \"+\" over a band's old place", false, true, true, true},
        {"open, \"-\" over a band", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h);
        openMenu(h);
        if (!c.startOpen) {
            releaseAt(h, togglePoint(h));
            ASSERT_FALSE(h->controlMenu.isMenuOpen);
            h.step();
            ASSERT_TRUE(filter_fixture::stepUntil(h, [&] { return h->controlMenu.tweenCloseWidth.isCompleted(); }));
            h.step();
        }
        // The low band's stand-in lies under the toggle.
        const ofVec3f toggle = togglePoint(h);
        placeBands(h);
        h->controlMenu.lowBand = square(toggle.x - 5, toggle.y - 5, 10);
        h->controlMenu.isZoneInfoModeOn = true;
        h->viewState = OrbitView::Perigee;
        h->kmPerPx = 570;
        releaseAt(h, c.onToggle ? toggle : ofVec3f(60, 310, 0));   // the medium band's stand-in
        EXPECT_EQ(h->controlMenu.isMenuOpen, c.openAfter);
        EXPECT_FALSE(h->zoom.isPending());
        EXPECT_EQ(h->viewState, OrbitView::Perigee);
        EXPECT_EQ(h->isAltitudeDataShown, c.modeCopied);
    }
}

TEST(AppRelease, BeforeTheRecordsExistOnlyTheStartScreenListens) {
    AppHarness h;
    h.step();
    placeBands(h);
    h->backBtnRect.set(20, 300, 20, 20);
    h->viewState = OrbitView::Perigee;
    h->startScreen.isDataLoaded = true;
    h->startScreen.isFirstRun = true;
    h.release(30, 310);
    EXPECT_FALSE(h->zoom.isPending());
    EXPECT_EQ(h->viewState, OrbitView::Perigee);
    EXPECT_FALSE(h->isReleased_backBtn);
    EXPECT_FALSE(h->startScreen.isGoBtnReleased);
    h.release(512, 384);   // GO, at the window centre
    EXPECT_TRUE(h->startScreen.isGoBtnReleased);
}

TEST(AppRelease, StartScreenListensOnlyWhileShown) {
    for (int mainView : {0, 1}) {
        SCOPED_TRACE(mainView);
        AppHarness h;
        prepareMainView(h);
        h->phase = mainView ? Phase::MainView : Phase::StartAgain;
        h->startScreen.isDataLoaded = true;
        h->startScreen.isFirstRun = true;
        h->startScreen.goRadius = 100;
        h.release(512, 384);
        EXPECT_EQ(h->startScreen.isGoBtnReleased, mainView == 0);
    }
}

// ---------------------------------------------------------------- rings

namespace {
// Decade arc 3 (2 to 3 rad), 15 px inside the rim at low orbit.
ofVec3f decadeArc3Point() {
    const float R = 6371.0f / 18, a = 2.5f, d = R - 15;
    return {(float)std::lround(512 + d * std::cos(a)), (float)std::lround(384 + d * std::sin(a)), 0};
}

// Puts the mouse on decade arc 3 and runs a frame; the ring is hit-tested again directly,
// so the test does not depend on how the frame shows the rings.
void hoverDecadeArc3(AppHarness& h) {
    hoverAt(h, decadeArc3Point());
    h->arcs.placeRing(0, h->filter.levels[0].boundaryAngles);
}
}  // namespace

TEST(AppRelease, RingsTakeAReleaseWhenShown) {
    AppHarness h;
    prepareMainView(h);
    hoverDecadeArc3(h);
    ASSERT_TRUE(h->wereFilterRingsDrawn);
    ASSERT_TRUE(h->arcs.arcHovered[0][3]);
    h.out.clear();
    releaseAt(h, decadeArc3Point());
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
        h->filter.isSatSelected = c.satSelected;
        h->phase = c.mainView ? Phase::MainView : Phase::StartAgain;
        h.step();   // a frame without the rings
        ASSERT_TRUE(h->arcs.arcHovered[0][3]);   // stale
        releaseAt(h, decadeArc3Point());
        EXPECT_FALSE(h->arcs.arcSelected[0][3]);
        EXPECT_EQ(h->arcs.depth, -1);
    }
}

// One release passes the rings, the menu, the cards, the back button and (off the
// main view) the start screen, in that order. Stand-ins put RELOAD DATA and the back
// button where the ring arc is, so that one release reaches all of them.
TEST(AppRelease, OrderOfTheControls) {
    AppHarness h;
    prepareMainView(h);
    openMenu(h);
    const ofVec3f p = decadeArc3Point();
    hoverDecadeArc3(h);
    h->controlMenu.reloadBtnBox.set(p.x - 10, p.y - 10, 20, 20);
    h.out.clear();
    releaseAt(h, p);
    const auto lines = h.out.lines();
    const int rings = lineIndex(lines, "Decade clicked. 3");
    const int menu = lineIndex(lines, "isReloadDataBtnReleased = 1");
    ASSERT_GE(rings, 0);
    ASSERT_GE(menu, 0);
    EXPECT_LT(rings, menu);

    // The frame that hands over to the start screen still drew the selected object's
    // back button: a release there reaches it, then the start screen.
    h->phase = Phase::StartAgain;
    h->filter.isSatSelected = true;
    h->backBtnRect.set(p.x - 10, p.y - 10, 20, 20);
    h->wasBackBtnDrawn = true;
    h->startScreen.isDataLoaded = true;
    h->startScreen.isFirstRun = true;
    h->startScreen.goRadius = 400;
    h.out.clear();
    releaseAt(h, p);
    const auto lines2 = h.out.lines();
    const int back2 = lineIndex(lines2, "isReleased_backBtn = 1");
    const int go = lineIndex(lines2, "go button pressed");
    ASSERT_GE(back2, 0);
    ASSERT_GE(go, 0);
    EXPECT_LT(back2, go);
}

// ---------------------------------------------------------------- releases act where they happen

// A ring arc takes a release where it happens, even when no frame saw the mouse there,
// and an arc hovered in the last frame takes none from elsewhere.
TEST(AppRelease, RingsActWhereTheReleaseHappens) {
    const ofVec3f arc3 = decadeArc3Point();
    // Decade arc 4 (3 to 4 rad) where it runs under the open menu's hover region.
    const float d = 6371.0f / 18 - 15;
    const ofVec3f underMenu((float)std::lround(512 + d * std::cos(3.5f)), (float)std::lround(384 + d * std::sin(3.5f)),
                            0);
    struct Case { const char* name; ofVec3f frameMouse, releaseAt; int selected; };
    const Case cases[] = {
        {"arc under the release, mouse elsewhere in the last frame", {900, 700, 0}, arc3, 3},
        {"arc hovered in the last frame, released outside the Earth", arc3, {900, 700, 0}, -1},
        {"arc hovered in the last frame, released at the centre", arc3, {512, 384, 0}, -1},
        {"arc under the menu, which locks the rings", {900, 700, 0}, underMenu, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h);
        openMenu(h);
        hoverAt(h, c.frameMouse);
        h.out.clear();
        releaseAt(h, c.releaseAt);
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(h->arcs.arcSelected[0][(size_t)i], i == c.selected) << "arc " << i;
        EXPECT_EQ(h->arcs.depth, c.selected > 0 ? 0 : -1);
    }
}

namespace {
// A catalogue drilled down to one object, its card and "< GO BACK" shown, the mouse away.
void selectOneObject(AppHarness& h) {
    using namespace filter_fixture;
    ofApp& app = h.app();
    loadCatalogue(app, generatedCatalogue());
    h.moveMouse(900, 700);
    h.step();
    for (int L = 0; L < 3; ++L) ASSERT_TRUE(drillTo(h, L, "2025-002A")) << "ring " << L;
    ASSERT_TRUE(drillTo(h, 3, "2025-002B"));   // the letter B holds one object
    ASSERT_TRUE(stepUntil(h, [&] { return app.filter.isSatSelected && app.isDataAllocated_TLE; }));
    h.step(2);
}
}  // namespace

TEST(AppRelease, BackButtonActsWhereTheReleaseHappens) {
    struct Case { const char* name; bool restOnButton, hoverButton, reloadFirst; bool steps; };
    const Case cases[] = {
        {"shown under a resting cursor", true, false, false, true},
        {"hovered, released elsewhere", false, true, false, false},
        {"gone with the main view after RELOAD DATA", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        selectOneObject(h);
        const ofVec3f back = h->backBtnRect.getCenter();
        if (c.restOnButton) {
            ofSetMousePosition((int)back.x, (int)back.y);   // the cursor is there; no move event came
            h.step();
        }
        if (c.hoverButton) {
            hoverAt(h, back);
            ASSERT_TRUE(h->isBackBtnHovered);
        }
        ofVec3f at = c.restOnButton ? back : ofVec3f(900, 700, 0);
        if (c.reloadFirst) {
            h->controlMenu.isReloadDataBtnReleased = true;
            h.step(2);   // the hand-off, then the start screen; the object stays selected
            ASSERT_EQ(h->phase, Phase::StartAgain);
            ASSERT_TRUE(h->filter.isSatSelected);
            hoverAt(h, back);
            at = back;
        }
        h.out.clear();
        releaseAt(h, at);
        EXPECT_EQ(h->isReleased_backBtn, c.steps);
        EXPECT_EQ(h.out.countLine("isReleased_backBtn = 1"), c.steps ? 1 : 0);
        // The step back, then the first frame without the selection: the button the
        // mouse was on is said to be left.
        h.step(2);
        EXPECT_EQ(h->filter.isSatSelected, !c.steps);
        EXPECT_EQ(h.out.countLine("Go back button not hovering anymore."), c.steps ? 1 : 0);
    }
}

TEST(AppRelease, MenuActsWhereTheReleaseHappens) {
    struct Case { const char* name; bool hoverReloadFirst; bool atReload; bool reloads; };
    const Case cases[] = {
        {"RELOAD DATA under a resting cursor", false, true, true},
        {"RELOAD DATA hovered, released over empty space", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h);
        openMenu(h);
        const ofVec3f reload = h->controlMenu.reloadBtnBox.getCenter();
        if (c.hoverReloadFirst) {
            hoverAt(h, reload);
            ASSERT_TRUE(h->controlMenu.isReloadDataBtnHovered);
        }
        h.out.clear();
        releaseAt(h, c.atReload ? reload : ofVec3f(600, 600, 0));
        EXPECT_EQ(h.out.countLine("isReloadDataBtnReleased = 1"), c.reloads ? 1 : 0);
        h.step();
        EXPECT_EQ(h->phase, c.reloads ? Phase::StartAgain : Phase::MainView);
    }
}

// ---------------------------------------------------------------- no records

// A catalogue answer with no entry gives a main view without records; its controls
// still work: RELOAD DATA, the menu's toggle, zoom bands and view buttons.
TEST(AppRelease, MainViewWithoutRecordsKeepsItsControls) {
    enum What { Reload, Toggle, LowBand, Perigee };
    for (What what : {Reload, Toggle, LowBand, Perigee}) {
        SCOPED_TRACE((int)what);
        AppHarness h;
        h->setUpLoadedData(CatalogueRecords(), ElementSetRecords());
        h.step();
        hoverAt(h, {512, 384, 0});   // GO
        h.release(512, 384);
        ASSERT_TRUE(filter_fixture::stepUntil(h, [&] { return h->phase == Phase::MainView; }));
        h.step(2);
        ASSERT_FALSE(h->isSatDataAllocated) << "the record pass found nothing";
        openMenu(h);

        const ofVec3f at = what == Reload    ? h->controlMenu.reloadBtnBox.getCenter()
                           : what == Toggle  ? togglePoint(h)
                           : what == LowBand ? zoomBandPoint(h, 1)
                                             : viewButtonPoint(h, false);
        hoverAt(h, at);
        h.out.clear();
        releaseAt(h, at);
        switch (what) {
        case Reload:
            EXPECT_EQ(h.out.countLine("isReloadDataBtnReleased = 1"), 1);
            h.step();
            EXPECT_EQ(h->phase, Phase::StartAgain);
            break;
        case Toggle: EXPECT_FALSE(h->controlMenu.isMenuOpen); break;
        case LowBand: EXPECT_EQ(h->zoom.pendingRequest(), Zoom::Low); break;
        case Perigee: EXPECT_EQ(h->viewState, OrbitView::Perigee); break;
        }
    }
}

// ---------------------------------------------------------------- zoom requests during a tween

// Zoom bands clicked while a tween runs: the user's last choice is where the zoom ends.
TEST(AppRelease, LastZoomChoiceDuringATweenWins) {
    struct Case { const char* name; std::vector<int> bands; float end; Zoom state; };
    const Case cases[] = {
        {"medium, then high", {2, 3}, 570, Zoom::High},
        {"high, then medium", {3, 2}, 90, Zoom::Medium},
        {"high, then low again", {3, 1}, 18, Zoom::Low},
        {"medium", {2}, 90, Zoom::Medium},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareMainView(h, 570);
        openMenu(h);
        auto click = [&](int band) {
            const ofVec3f p = zoomBandPoint(h, band);
            hoverAt(h, p);
            releaseAt(h, p);
        };
        click(1);   // from high to low orbit
        h.step(10);
        ASSERT_TRUE(h->zoom.isZoomTweenStarted);
        for (int band : c.bands) {
            click(band);
            h.step(5);
        }
        ASSERT_TRUE(filter_fixture::stepUntil(h, [&] { return !h->zoom.isPending(); }, 400, 16));
        EXPECT_EQ(h->kmPerPx, c.end);
        EXPECT_EQ(h->zoom.zoomState, c.state);
    }
}
