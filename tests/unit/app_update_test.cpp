// The application object without a window: its state after set-up, the frame
// update (zoom tween and zoom state, dot-grid scroll, selection count, the copy
// of the selected ring item's bounds), exit and window resizing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "app_harness.h"
#include "test_files.h"
#include "wait_until.h"

namespace {
using Flags = std::deque<bool>;

// Short aliases for the three zoom states, so the case tables below read as kLow, kMedium and
// kHigh.
constexpr Zoom kLow = Zoom::Low, kMedium = Zoom::Medium, kHigh = Zoom::High;
}  // namespace

// ---------------------------------------------------------------- set-up

TEST(AppSetup, StateBeforeTheFirstFrame) {
    // A harness built with default options runs set-up only and no update, so every value checked
    // here is what set-up leaves before the first frame.
    AppHarness h;
    ofApp& a = h.app();
    EXPECT_EQ(a.zoom.zoomState, kHigh);
    EXPECT_EQ(a.viewState, OrbitView::Apogee);
    EXPECT_FALSE(a.zoom.isPending());
    EXPECT_EQ(a.ringHovered, Flags(6, false));
    EXPECT_FLOAT_EQ(a.kmPerPx, 570);
    // 11.177193 is 6371 / 570, the same ratio StateOnlyAtExactLevels checks at other kmPerPx
    // values.
    EXPECT_FLOAT_EQ(a.earthRadiusPx, 11.177193f);
    EXPECT_FLOAT_EQ(a.frameTimeFactor, 1.0f);
    EXPECT_TRUE(a.filter.isUnfiltered);
    EXPECT_EQ(a.filter.filteredFirstObjIds, (std::array<std::string, 2>{"undefined", "undefined"}));
    EXPECT_EQ(a.filter.levels[0].itemIds, std::vector<std::string>(7, "undefined"));
    EXPECT_EQ(a.filter.levels[1].itemIds, std::vector<std::string>(11, "undefined"));
    EXPECT_EQ(a.filter.levels[0].boundaryAngles, std::vector<float>(7, 0.0f));
    // Ring 1 has 11 id slots, but its angle list is only reserved for 11 and left empty, which is
    // why its size and its capacity are checked separately.
    EXPECT_TRUE(a.filter.levels[1].boundaryAngles.empty());
    EXPECT_GE(a.filter.levels[1].boundaryAngles.capacity(), 11u);

    EXPECT_EQ(a.phase, Phase::FirstStart);
    EXPECT_FALSE(a.isSatDataAllocated);
    EXPECT_FALSE(a.areVarsInitiated);
    EXPECT_FALSE(a.zoom.isZoomTweenStarted);
    EXPECT_TRUE(a.zoom.tweenZoom.isCompleted());
    EXPECT_EQ(a.margin, 20);
    EXPECT_EQ(a.dotGrid.dotSpacing, 30);
    EXPECT_EQ(a.windowWidth, 0);   // refreshed by the first update

    const std::pair<PaletteRole, ofColor> roles[] = {
        {PaletteRole::Highlight, {204, 255, 0, 255}}, {PaletteRole::Accent, {37, 225, 220, 255}},
        {PaletteRole::Light, {204, 204, 204, 255}},   {PaletteRole::Mid, {102, 102, 102, 255}},
        {PaletteRole::Background, {50, 50, 50, 255}}};
    for (const auto& [role, colour] : roles) EXPECT_EQ(a.palette[role], colour) << (int)role;

    EXPECT_EQ(a.zones.zoneLabelEarthRadius, "AVERAGE EARTH RADIUS");
    EXPECT_EQ(a.zones.zoneLabelLeo, "LOW EARTH ORBIT");
    EXPECT_EQ(a.zones.zoneLabelMeo, "MEDIUM EARTH ORBIT");
    EXPECT_EQ(a.zones.zoneLabelHeo, "HIGH EARTH ORBIT");
    EXPECT_EQ(a.zones.zoneLabelMoonApogee, "AVERAGE MOON APOGEE");
    EXPECT_EQ(a.zones.zoneLabelMoonPerigee, "AVERAGE MOON PERIGEE");

    // The progress table starts as one row of underscores, and set-up says so.
    const std::string row(79, '_');
    EXPECT_EQ(a.progressTable.loadingProgressTxt_rows, std::vector<std::string>{row});
    EXPECT_EQ(h.out.countLine("loadingProgressTxt_rows[0] = " + row), 1);
    // The nine column starts pair with the nine column labels checked next.
    EXPECT_EQ(a.progressTable.progressColumnStarts, (std::vector<int>{1, 12, 23, 33, 41, 48, 57, 66, 75}));
    EXPECT_EQ(a.progressTable.progressColumnLabels.size(), 9u);
    EXPECT_EQ(a.progressTable.progressColumnLabels.front(), "% TOTAL");
    EXPECT_EQ(a.progressTable.progressColumnLabels.back(), "SPEED");

    // The dot-grid frame buffer takes the default harness window size, 1024 by 768.
    EXPECT_EQ(a.dotGrid.dotGridFbo.getWidth(), 1024);
    EXPECT_EQ(a.dotGrid.dotGridFbo.getHeight(), 768);
}

// A data folder without one of its fonts draws blank labels; set-up names the missing
// font file and the script that puts the fonts there, once for each missing family.
TEST(AppSetup, AMissingFontIsNamedWithTheWayToPrepareIt) {
    // Each round links files out of this folder, so the test skips when the folder is absent or
    // lacks DINEng.otf.
    const std::string prepared = defaultTestDataRoot();
    if (prepared.empty() || !std::ifstream(prepared + "/DINEng.otf").good())
        GTEST_SKIP() << "fonts not prepared (scripts/prepare-data.sh)";
    const std::vector<std::string> families = {"DINLig", "DINBla", "DINEng"};
    const std::vector<std::string> files = {"DINLig.ttf", "DINBla.ttf", "DINEng.otf"};
    // missing runs one past the last family. Rounds 0 to 2 each drop one font, and the last round
    // drops none and expects no message at all.
    for (size_t missing = 0; missing <= families.size(); ++missing) {
        SCOPED_TRACE(missing < families.size() ? families[missing] : "none missing");
        const TempFolder fonts;   // removed however this round ends
        const std::string root = fonts.path();
        // Every font except the missing one is linked into the temporary folder, so the harness
        // sees a data folder that differs from the prepared one by exactly one file.
        for (size_t i = 0; i < files.size(); ++i)
            if (i != missing) ASSERT_EQ(symlink((prepared + "/" + files[i]).c_str(), (root + "/" + files[i]).c_str()), 0);
        AppHarness::Options o;
        o.dataRoot = root;
        // Stderr is captured around a harness that is built and destroyed inside its own braces,
        // so everything it writes during this round lands in errors.
        testing::internal::CaptureStderr();
        { AppHarness h(o); }
        const std::string errors = testing::internal::GetCapturedStderr();
        for (size_t i = 0; i < families.size(); ++i) {
            const std::string line = "The font file " + families[i] + ".ttf (or " + families[i] +
                                     ".otf) is missing from the data folder ";
            const size_t at = errors.find(line);
            EXPECT_EQ(at != std::string::npos, i == missing) << errors;
            if (at == std::string::npos) continue;
            // rest runs from the message to its newline, so the script hint has to be on the same
            // line as the font name.
            const std::string rest = errors.substr(at, errors.find('\n', at) - at);
            EXPECT_NE(rest.find("run scripts/prepare-data.sh"), std::string::npos) << rest;
            // Searching again from one past the first hit catches a second copy of the same
            // message.
            EXPECT_EQ(errors.find(line, at + 1), std::string::npos) << "said more than once";
        }
    }
}

// Width / 30 + 1 columns, one every 30 pixels, even when the width divides evenly.
TEST(AppSetup, DotColumnsCoverTheWindow) {
    struct Case { int width; size_t columns; float lastX; };
    // 1024 / 30 = 34, plus one gives 35 columns ending at 34 × 30 = 1020. 1440 / 30 = 48, plus one
    // gives 49 columns ending at 1440, the window edge itself. 29 / 30 = 0, plus one leaves a
    // single column at 0.
    for (const Case& c : {Case{1024, 35, 1020}, Case{1440, 49, 1440}, Case{29, 1, 0}}) {
        SCOPED_TRACE(c.width);
        AppHarness::Options o;
        o.width = c.width;
        AppHarness h(o);
        ASSERT_EQ(h->dotGrid.dotColumns.size(), c.columns);
        for (size_t i = 0; i < c.columns; ++i) {
            ASSERT_NE(h->dotGrid.dotColumns[i], nullptr);
            EXPECT_EQ(h->dotGrid.dotColumns[i]->x, 30.0f * i);
        }
        EXPECT_EQ(h->dotGrid.dotColumns.back()->x, c.lastX);
    }
}

TEST(AppSetup, ResizeChangesNothingButSaysSo) {
    AppHarness h;
    // The window is resized before the handler is called. The column count, frame buffer and font
    // size checked below still match the 1024 by 768 set-up, and 384 is half of 768.
    ofSetWindowSize(800, 600);
    h->windowResized(800, 600);
    EXPECT_EQ(h.out.countLine("window resized..."), 1);
    EXPECT_EQ(h->dotGrid.dotColumns.size(), 35u);
    EXPECT_EQ(h->dotGrid.dotGridFbo.getWidth(), 1024);
    EXPECT_EQ(h->dotGrid.dotGridFbo.getHeight(), 768);
    EXPECT_EQ(h->fontDinBlaHalfHeight.getSize(), 384);
}

// ---------------------------------------------------------------- exit

TEST(AppExit, DeletesOwnedObjectsEmptiesTheVectorsAndSaysGoodbye) {
    // One round has no cards and one has three heap cards, so exit is checked both with only the
    // set-up columns to delete and with cards as well.
    for (int cards : {0, 3}) {
        SCOPED_TRACE(cards);
        AppHarness h;
        for (int k = 0; k < cards; ++k) h->satInfo.push_back(new SatInfoCard());
        // Output is cleared after set-up, so the text compared below is only what exit writes.
        h.out.clear();
        h.exitApp();
        // The sanitizer build reports a leak if a column or card was not deleted, and a
        // double free if anything reached them through the vectors again.
        EXPECT_TRUE(h->dotGrid.dotColumns.empty());
        EXPECT_TRUE(h->satInfo.empty());
        EXPECT_EQ(h.out.text(), "\nExiting.");
    }
}

TEST(AppExit, NullEntriesAreSkipped) {
    AppHarness h;
    // Null entries sit on both sides of a real card in satInfo, and a null is appended after the
    // real dot columns. Exit must pass over them and still empty both vectors.
    h->satInfo = {nullptr, new SatInfoCard(), nullptr};
    h->dotGrid.dotColumns.push_back(nullptr);
    h.exitApp();
    EXPECT_TRUE(h->satInfo.empty());
    EXPECT_TRUE(h->dotGrid.dotColumns.empty());
}

// ---------------------------------------------------------------- per-frame inputs

TEST(AppUpdate, FrameInputs) {
    struct Case { uint64_t frameMicros; float factor; };
    // The frame times are one, two and half a 60 Hz frame: 33333 / 16667 ≈ 2.0 and 8333 / 16667 ≈
    // 0.5, checked to within 1e-3.
    for (const Case& c : {Case{16667, 1.0f}, Case{33333, 2.0f}, Case{8333, 0.5f}}) {
        SCOPED_TRACE(c.frameMicros);
        AppHarness h;
        ofSetMousePosition(321, 123);
        // Two steps are taken so the second frame's time differs from the first by c.frameMicros.
        // The mouse position, window size and centre are read during these updates.
        h.step(2, c.frameMicros);
        EXPECT_NEAR(h->frameTimeFactor, c.factor, 1e-3);
        // kmPerPx stays at 570 because no zoom is requested, so maxMouseSpeed is 0.05 × 570 =
        // 28.5.
        EXPECT_FLOAT_EQ(h->maxMouseSpeed, 0.05f * 570);
        EXPECT_EQ(h->windowWidth, 1024);
        EXPECT_EQ(h->windowHeight, 768);
        EXPECT_EQ(h->windowCenter, ofVec3f(512, 384, 0));
        EXPECT_EQ(h->mousePos, ofVec3f(321, 123, 0));
    }
}

TEST(AppUpdate, StartScreenHandsOverOnlyAfterItsFade) {
    struct Case { bool go, cancel, fadeOutOnce, fadeRunning, mainView; };
    // Only the first two rows reach the main view. Each needs a released GO or CANCEL, fadeOutOnce
    // set and no fade tween running, and each other row lacks exactly one of these.
    const Case cases[] = {
        {true, false, true, false, true},   {false, true, true, false, true},  {true, false, false, false, false},
        {false, false, true, false, false}, {true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.go << c.cancel << c.fadeOutOnce << c.fadeRunning);
        AppHarness h;
        h->startScreen.isGoBtnReleased = c.go;
        h->startScreen.isCancelBtnReleased = c.cancel;
        h->startScreen.fadeOutOnce = c.fadeOutOnce;
        // setParameters starts a fade from 255 to 0 over 250, so the tween is still running during
        // the single update that follows.
        if (c.fadeRunning)
            h->startScreen.tweenFadeOut.setParameters(9, h->startScreen.easingLinear, ofxTween::easeOut, 255, 0,
                                                      250, 0);
        h->update();
        EXPECT_EQ(h->phase, c.mainView ? Phase::MainView : Phase::FirstStart);
    }
}

// The update that first sees a request resets the download state, once per request. The
// download step runs in that same update, after the reset: without auth.json (none in the
// harness's folder) the download's thread ends it, which a later update says, and no
// update resets or fails again. With the main view shown the step is not due and the
// request stays.
TEST(AppUpdate, DownloadStateIsResetOncePerRequest) {
    const std::string failed = "Download failed: auth.json needs an \"email\" and a \"password\".";
    // With isStepDue false the app is put in the main view first. With it true the app stays at
    // first start, where the download step runs.
    for (const bool isStepDue : {false, true}) {
        SCOPED_TRACE(isStepDue ? "the step runs" : "main view: no step");
        AppHarness h;
        if (!isStepDue) h->phase = Phase::MainView;
        h->startScreen.isDownloadRequested = true;
        h->update();
        // waitUntil keeps calling update until the request flag drops, giving the download thread
        // up to 60 seconds to end. The extra update afterwards is the one that reports the
        // failure.
        if (isStepDue)
            ASSERT_TRUE(waitUntil(
                [&] {
                    h->update();
                    return !h->startScreen.isDownloadRequested;
                },
                std::chrono::seconds(60)));
        h->update();
        // This holds in both rounds: one request prints the reset line once, whether or not the
        // step runs afterwards.
        EXPECT_EQ(h.out.countLine("resetupDownloadVarsOnce = 1"), 1);
        EXPECT_EQ(h->startScreen.isDownloadRequested, !isStepDue);
        EXPECT_EQ(h->resetupDownloadVarsOnce, !isStepDue);
        EXPECT_EQ(h.out.countLine(failed), isStepDue ? 1 : 0) << h.out.text();
        if (isStepDue) {
            const std::vector<std::string> lines = h.out.lines();
            // The reset line must appear before the failure line, so the reset comes before the
            // step within the same update.
            const auto reset = std::find(lines.begin(), lines.end(), "resetupDownloadVarsOnce = 1");
            EXPECT_LT(reset - lines.begin(), std::find(lines.begin(), lines.end(), failed) - lines.begin());
        }
    }
}

// ---------------------------------------------------------------- zoom

namespace {
// Frames until the zoom is idle again (no tween, no request), with kmPerPx and the
// state after every frame.
struct ZoomTrace {
    // kmPerPx after each frame, in frame order.
    std::vector<float> km;
    // zoomState after each frame, aligned with km.
    std::vector<Zoom> state;
    // Frames run, counting the one on which isPending first turns false.
    int frames = 0;
};

// Advances the harness clock by 16667 µs, one 60 Hz frame, before each update. It stops right
// after the first frame that leaves the zoom idle or after maxFrames (400) frames, so a zoom that
// never settles shows up as 400 frames.
ZoomTrace runZoom(AppHarness& h, int maxFrames = 400) {
    ZoomTrace t;
    for (int f = 0; f < maxFrames; ++f) {
        h.clock().micros += 16667;
        h->update();
        t.km.push_back(h->kmPerPx);
        t.state.push_back(h->zoom.zoomState);
        ++t.frames;
        if (!h->zoom.isPending()) break;
    }
    return t;
}

// Uses exact float equality, so a value a hair off a level, such as 18.0001, does not count as a
// level.
bool isLevel(float km) { return km == 18.0f || km == 90.0f || km == 570.0f; }
}  // namespace

TEST(AppZoom, RequestsTweenToTheirLevel) {
    struct Case {
        const char* name;
        float from;
        std::vector<Zoom> requests;   // made one after another before the next frame
        float to;
        Zoom state;
    };
    // The "already shown" row still runs a full tween, so it falls under the same 61 to 63 frame
    // bound. In rows with several requests, only the last one made before the frame sets where the
    // zoom ends.
    const Case cases[] = {
        {"low from high", 570, {kLow}, 18, kLow},
        {"medium from low", 18, {kMedium}, 90, kMedium},
        {"medium from high", 570, {kMedium}, 90, kMedium},
        {"high from medium", 90, {kHigh}, 570, kHigh},
        {"the level already shown", 570, {kHigh}, 570, kHigh},
        {"the last of several wins: low", 90, {kHigh, kMedium, kLow}, 18, kLow},
        {"the last of several wins: high", 18, {kLow, kMedium, kHigh}, 570, kHigh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        h->kmPerPx = c.from;
        h->update();   // the state follows the starting level
        const Zoom before = h->zoom.zoomState;
        for (Zoom r : c.requests) h->zoom.request(r);
        ZoomTrace t = runZoom(h);

        EXPECT_EQ(h->kmPerPx, c.to);
        EXPECT_EQ(h->zoom.zoomState, c.state);
        EXPECT_FALSE(h->zoom.isPending());
        EXPECT_FALSE(h->zoom.isZoomTweenStarted);
        // One second at 60 frames per second, plus the frame that starts the tween
        // and the one that clears the requests.
        EXPECT_GE(t.frames, 61);
        EXPECT_LE(t.frames, 63);
        // The state changes only on the frames where the zoom sits exactly on a level.
        Zoom expected = before;
        for (size_t f = 0; f < t.km.size(); ++f) {
            if (t.km[f] == 18.0f) expected = kLow;
            if (t.km[f] == 90.0f) expected = kMedium;
            if (t.km[f] == 570.0f) expected = kHigh;
            ASSERT_EQ(t.state[f], expected) << "frame " << f << " km " << t.km[f];
        }
    }
}

TEST(AppZoom, TweenEasesBetweenLevelsWithoutLandingOnOne) {
    AppHarness h;
    // The zoom runs from the set-up level of 570 toward 18.
    h->zoom.request(kLow);
    ZoomTrace t = runZoom(h);
    int between = 0;
    // The last two frames are left out, so the monotonic check and the count of in-between frames
    // use frames 0 to size − 3 only.
    for (size_t f = 0; f + 2 < t.km.size(); ++f) {
        EXPECT_LE(t.km[f + 1], t.km[f]);   // monotonic toward low orbit
        if (!isLevel(t.km[f])) ++between;
    }
    EXPECT_GT(between, 50);
    // Ease in and out: slow near both ends, fastest in the middle.
    const size_t mid = t.km.size() / 2;
    // Compares the drop from frame 1 to frame 2 with the drop into the middle frame. With easing
    // in and out, the early drop is the smaller one.
    EXPECT_LT(t.km[1] - t.km[2], t.km[mid - 1] - t.km[mid]);
}

TEST(AppZoom, StateOnlyAtExactLevels) {
    struct Case { float km; Zoom before; Zoom after; };
    // Each row starts in a state other than the one its exact level gives. The first three rows
    // therefore show a change, while the near misses, 300 and 0.5 keep the state they started
    // with.
    const Case cases[] = {
        {18, kHigh, kLow},           {90, kLow, kMedium},           {570, kMedium, kHigh},
        {18.0001f, kHigh, kHigh},    {89.9999f, kLow, kLow},        {569.99f, kMedium, kMedium},
        {300, kLow, kLow},           {0.5f, kHigh, kHigh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.km);
        AppHarness h;
        h->kmPerPx = c.km;
        h->zoom.zoomState = c.before;
        h->update();
        EXPECT_EQ(h->zoom.zoomState, c.after);
        EXPECT_EQ(h->kmPerPx, c.km);   // no request: nothing moves
        // The radius follows kmPerPx on every update, with or without a request: 6371 / 18 ≈ 353.9
        // at low orbit.
        EXPECT_FLOAT_EQ(h->earthRadiusPx, 6371.0f / c.km);
    }
}

// A request made while a tween runs is served once that tween has ended; of several,
// the last one made decides where the zoom ends.
TEST(AppZoom, RequestDuringATweenIsServedAfterIt) {
    struct Case {
        const char* name;
        Zoom first;                  // made at the start
        std::vector<Zoom> during;    // made one after another during its tween
        float end;
        Zoom state;
    };
    const Case cases[] = {
        {"medium while going low", kLow, {kMedium}, 90, kMedium},
        {"high while going low (the reload hand-off)", kLow, {kHigh}, 570, kHigh},
        {"low while going high", kHigh, {kLow}, 18, kLow},
        {"the same level again", kLow, {kLow}, 18, kLow},
        {"medium, then high while going low", kLow, {kMedium, kHigh}, 570, kHigh},
        {"high, then medium while going low", kLow, {kHigh, kMedium}, 90, kMedium},
        {"medium, then low while going high", kHigh, {kMedium, kLow}, 18, kLow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        // 30 steps fall inside the first tween's 61 or so frames, so isZoomTweenStarted must be
        // true when the later requests come.
        h->zoom.request(c.first);
        for (int f = 0; f < 30; ++f) h.step();
        ASSERT_TRUE(h->zoom.isZoomTweenStarted);
        // The later requests are spaced five steps apart, all still inside the first tween.
        for (Zoom r : c.during) {
            h->zoom.request(r);
            h.step(5);
        }
        runZoom(h);
        EXPECT_EQ(h->kmPerPx, c.end);
        EXPECT_EQ(h->zoom.zoomState, c.state);
        EXPECT_FALSE(h->zoom.isPending());
    }
}

// ---------------------------------------------------------------- dot-grid scroll

TEST(AppUpdate, DotGridScroll) {
    struct Case {
        const char* name;
        int mouseX;
        float startX;
        bool drawn;
        float endX;   // after one update
        bool scrolledLeft, scrolledRight;
    };
    // The grid scrolls 3 px per update, away from the side the mouse is on. In the wrap rows,
    // −1022 − 3 passes −1024, one window width, and 1022 + 3 passes 1024. Both land on 0 rather
    // than carrying the remainder.
    const Case cases[] = {
        {"mouse at the right edge moves the grid left", 1024, 0, true, -3, true, false},
        {"mouse at the left edge moves it right", 0, 0, true, 3, false, true},
        {"inside the dead zone it stays", 512, 10, true, 10, false, false},
        {"just inside the dead zone's edge", 512 + 44, 10, true, 10, false, false},
        {"not drawn yet: no scroll", 1024, 0, false, 0, false, false},
        {"wraps at one window width to the left", 1024, -1022, true, 0, true, false},
        {"wraps at one window width to the right", 0, 1022, true, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        h->kmPerPx = 18;   // low orbit: Earth radius 353.9 px, dead zone 44.2 px
        h->earthRadiusPx = 6371.0f / 18;
        // The main view with one object selected holds in every row, so the rows differ only in
        // mouse position, start position and whether the grid has been drawn.
        h->phase = Phase::MainView;
        h->filter.isSatSelected = true;
        h->dotGrid.isDotGridDrawn = c.drawn;
        h->dotGrid.dotGridPos.x = c.startX;
        // Height 300 is fixed. Of the x values, 1024 and 0 are the window edges, 512 is its
        // centre, and 512 + 44 sits just short of the 44.2 px dead-zone edge.
        ofSetMousePosition(c.mouseX, 300);
        h->update();
        EXPECT_NEAR(h->dotGrid.dotGridPos.x, c.endX, 1e-3);
        EXPECT_EQ(h->dotGrid.dotGridPos.y, 0);
        EXPECT_EQ(h->dotGrid.isDotGridScrolledLeft, c.scrolledLeft);
        EXPECT_EQ(h->dotGrid.isDotGridScrolledRight, c.scrolledRight);
    }
}

TEST(AppUpdate, ScrollSpeedIsTheSameAtEveryZoom) {
    for (float km : {18.0f, 90.0f, 570.0f}) {
        SCOPED_TRACE(km);
        AppHarness h;
        h->kmPerPx = km;
        h->phase = Phase::MainView;
        h->filter.isSatSelected = true;
        h->dotGrid.isDotGridDrawn = true;
        // Two updates at the right edge give −6 at every kmPerPx, 3 px each, so the scroll step
        // does not scale with the zoom.
        ofSetMousePosition(1024, 300);
        h->update();
        h->update();
        EXPECT_NEAR(h->dotGrid.dotGridPos.x, -6, 1e-3);
    }
}

// ---------------------------------------------------------------- selection

namespace {
// Records built and the rings set up, at the low-orbit zoom.
void prepareRings(AppHarness& h) {
    // isSatDataAllocated and numResults_SATCAT make the records count as built, so the selection
    // count is 1234 when no level is ready.
    h->isSatDataAllocated = true;
    h->numResults_SATCAT = 1234;
    h->kmPerPx = 18;
    h->zoom.zoomState = kLow;
    // arcs.setup() sizes the arcSelected flag lists that the selection tests write into.
    h->arcs.setup();
    ofSetMousePosition(900, 700);   // away from the menu, which locks the rings
}

std::vector<std::string> idList(int n, const std::string& prefix) {
    std::vector<std::string> v;
    // Ids count up from 100: idList(3, "d") gives d100, d101 and d102, so item i of a list is the
    // prefix followed by 100 + i.
    for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(100 + i));
    return v;
}
}  // namespace

TEST(AppSelection, CountFollowsTheDeepestReadyLevel) {
    struct Case { const char* name; int level; int count; bool unfiltered; };
    // level: -1 none, 0..4 the selected item of rings 0..4 ready, 5 one object.
    const Case cases[] = {
        {"nothing ready", -1, 1234, true}, {"decade", 0, 500, false}, {"year", 1, 60, false},
        {"launch number", 2, 7, false},    {"first letter", 3, 4, false}, {"second letter", 4, 2, false},
        {"one object", 5, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareRings(h);
        // Each ring gets a distinct count, so each row shows which ring's count was taken.
        h->filter.levels[0].selectedCount = 500, h->filter.levels[1].selectedCount = 60, h->filter.levels[2].selectedCount = 7;
        h->filter.levels[3].selectedCount = 4, h->filter.levels[4].selectedCount = 2;
        // The ready flags are listed in depth order, ending with isSatSelected for the
        // single-object level. Filling indexes 0 to level also marks every shallower level ready.
        bool* ready[] = {&h->filter.levels[0].isReady, &h->filter.levels[1].isReady, &h->filter.levels[2].isReady,
                         &h->filter.levels[3].isReady, &h->filter.levels[4].isReady, &h->filter.isSatSelected};
        for (int k = 0; k <= c.level; ++k) *ready[k] = true;
        h->update();
        EXPECT_EQ(h->filter.selectionCount, c.count);
        EXPECT_EQ(h->filter.isUnfiltered, c.unfiltered);
    }
}

TEST(AppSelection, NothingCountedBeforeTheRecordsExist) {
    // Without prepareRings, isSatDataAllocated stays false, so a ready ring with a count of 9
    // still leaves selectionCount at 0.
    AppHarness h;
    h->filter.levels[0].isReady = true;
    h->filter.levels[0].selectedCount = 9;
    h->update();
    EXPECT_EQ(h->filter.selectionCount, 0);
}

// The bounds of the selected item of the deepest selected ring go to filteredFirstObjIds.
TEST(AppSelection, BoundsCopy) {
    struct Case {
        const char* name;
        int ring;           // ring whose arcs are selected
        int angles, ids;    // list lengths of that ring
        int flags;          // its flag list length (-1: as set up)
        std::vector<int> selected;
        std::string first, next;   // expected, "undefined" when nothing is copied
    };
    // Selected item i copies ids i − 1 and i, so item 3 gives d102 and d103. A copy happens only
    // when i is at least 1, below both the angle and id list lengths, and not past 2999. The flag
    // list length only limits which flags the test can set, as the five-flag row with item 4
    // shows. With two selected items the later one wins: 12 gives d111 and d112.
    const Case cases[] = {
        {"decade item 3", 0, 7, 7, -1, {3}, "d102", "d103"},
        {"year item 10, the last", 1, 11, 11, -1, {10}, "d109", "d110"},
        {"a later selected item wins", 2, 40, 40, -1, {5, 12}, "d111", "d112"},
        {"item past the angle list is ignored", 2, 5, 40, -1, {5}, "undefined", "undefined"},
        {"ids shorter than the angles: stop at the ids", 2, 40, 5, -1, {5}, "undefined", "undefined"},
        {"ids shorter by one: last item ignored", 3, 8, 7, -1, {7}, "undefined", "undefined"},
        {"ids shorter, earlier item still copied", 3, 8, 7, -1, {6, 7}, "d105", "d106"},
        {"flags shorter than the lists", 1, 20, 20, 5, {4}, "d103", "d104"},
        {"a ring larger than its set-up slots", 2, 260, 260, 260, {250}, "d349", "d350"},
        {"item 0 is never an item", 0, 7, 7, -1, {0}, "undefined", "undefined"},
        {"past index 2999 nothing is read", 5, 3005, 3005, 3005, {3001}, "undefined", "undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareRings(h);
        std::vector<float>* angleLists[] = {&h->filter.levels[0].boundaryAngles, &h->filter.levels[1].boundaryAngles, &h->filter.levels[2].boundaryAngles,
                                            &h->filter.levels[3].boundaryAngles, &h->filter.levels[4].boundaryAngles, &h->filter.levels[5].boundaryAngles};
        std::vector<std::string>* idLists[] = {&h->filter.levels[0].itemIds, &h->filter.levels[1].itemIds, &h->filter.levels[2].itemIds,
                                               &h->filter.levels[3].itemIds, &h->filter.levels[4].itemIds,
                                               &h->filter.levels[5].itemIds};
        // The chosen ring gets an angle list of 0.5 values and an id list of the row's lengths.
        // Every other ring keeps what set-up gave it.
        angleLists[c.ring]->assign((size_t)c.angles, 0.5f);
        *idLists[c.ring] = idList(c.ids, "d");
        auto& flags = h->arcs.arcSelected[(size_t)c.ring];
        // −1 keeps the set-up flag list. Any other length replaces it with that many false flags,
        // and a selected index past its end is not set.
        if (c.flags >= 0) flags.assign((size_t)c.flags, false);
        for (int i : c.selected)
            if ((size_t)i < flags.size()) flags[(size_t)i] = true;
        h->update();
        // The ring must be latched as selected even in rows where nothing is copied. An
        // "undefined" result therefore means the bounds were refused, not that the ring was
        // skipped.
        ASSERT_TRUE(h->arcs.levelSelected[(size_t)c.ring]);
        EXPECT_EQ(h->filter.filteredFirstObjIds, (std::array<std::string, 2>{c.first, c.next}));
    }
}

TEST(AppSelection, BoundsComeFromTheDeepestSelectedRing) {
    AppHarness h;
    prepareRings(h);
    // Ring 0 keeps its set-up angles, 7 zeros. Ring 1's set-up angle list is empty, so it is given
    // 11 entries here.
    h->filter.levels[0].itemIds = idList(7, "d");
    h->filter.levels[1].boundaryAngles.assign(11, 0.1f);
    h->filter.levels[1].itemIds = idList(11, "y");
    h->arcs.arcSelected[0][2] = true;
    h->arcs.arcSelected[1][4] = true;
    h->update();
    // Ring 1's item 4 gives y103 and y104. Ring 0's item 2, which would give d101 and d102, is
    // passed over.
    EXPECT_EQ(h->filter.filteredFirstObjIds, (std::array<std::string, 2>{"y103", "y104"}));
}

TEST(AppSelection, BoundsUntouchedAwayFromLowOrbitOrWithOneObject) {
    struct Case { const char* name; float km; bool satSelected; };
    // The orbit rows change only kmPerPx while zoomState stays kLow from prepareRings. The last
    // row stays at 18 but has one object selected.
    for (const Case& c : {Case{"medium orbit", 90, false}, Case{"high orbit", 570, false},
                          Case{"one object selected", 18, true}}) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareRings(h);
        h->kmPerPx = c.km;
        h->filter.isSatSelected = c.satSelected;
        h->filter.levels[0].itemIds = idList(7, "d");
        h->arcs.arcSelected[0][2] = true;
        h->update();
        EXPECT_EQ(h->filter.filteredFirstObjIds, (std::array<std::string, 2>{"undefined", "undefined"}));
        EXPECT_FALSE(h->arcs.levelSelected[0]);   // the rings were not updated
    }
}

// The release of "< GO BACK" clears the deepest ring's selected arcs at low orbit only.
TEST(AppSelection, BackButtonClearsTheDeepestRingsSelection) {
    struct Case { const char* name; float km; bool cleared; };
    for (const Case& c : {Case{"low orbit", 18, true}, Case{"medium orbit", 90, false}}) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        prepareRings(h);
        h->arcs.arcSelected[0][2] = true;
        h->arcs.arcSelected[1][4] = true;
        h->update();   // latch both rings
        ASSERT_TRUE(h->arcs.levelSelected[1]);
        // The zoom changes only after both rings are latched, so the back-button release is the
        // only other change in the second update.
        h->kmPerPx = c.km;
        h->isReleased_backBtn = true;
        h.out.clear();
        h->update();
        EXPECT_EQ(h->arcs.arcSelected[1][4], !c.cleared);
        EXPECT_TRUE(h->arcs.arcSelected[0][2]);
        // The deepest latched ring is ring 1 with item 4, and the message names it as "year 4".
        EXPECT_EQ(h.out.countLine("Go back button pressed, year 4 unclicked."), c.cleared ? 1 : 0);
        EXPECT_TRUE(h->isReleased_backBtn);   // the single-selection block clears it
    }
}

TEST(AppUpdate, BackButtonHoverIsDroppedWithoutASelection) {
    AppHarness h;
    // With no selection, two updates drop the hover, and the message is printed once, not again on
    // the second update.
    h->isBackBtnHovered = true;
    h->update();
    h->update();
    EXPECT_FALSE(h->isBackBtnHovered);
    EXPECT_EQ(h.out.countLine("Go back button not hovering anymore."), 1);
}
