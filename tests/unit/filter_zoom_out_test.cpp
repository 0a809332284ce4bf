// Releases on the filter rings while the zoom tween shrinks the Earth on its way out of
// low orbit: the rings stay drawn and clickable until the zoom leaves the low-orbit
// level, so their radii pass through the centre. One release may change one ring item
// only, and the breadcrumb must agree with the filter once the zoom is back.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

#include "OverlayText.h"
#include "filter_fixture.h"

using namespace filter_fixture;

namespace {

// The 1990s chosen and their year ring shown, the mouse away from the Earth.
void chooseThe1990s(AppHarness& h) {
    loadCatalogue(h.app(), generatedCatalogue());
    h.moveMouse(1000, 20);
    h.step();
    ASSERT_TRUE(drillTo(h, 0, "1995-001A"));
    ASSERT_TRUE(ringBuilt(h.app(), 1));
    h.step(3);
}

// Frames of 1/60 s until the zoom tween toward high orbit has started.
void startZoomOut(AppHarness& h) {
    h->zoom.request(Zoom::High);
    ASSERT_TRUE(stepUntil(h, [&] { return h->zoom.isZoomTweenStarted; }, 10, 16));
}

bool isRingChange(const std::string& line) {
    return line.find(" clicked. ") != std::string::npos || line.find(" unclicked. ") != std::string::npos;
}

int ringChanges(const StdoutCapture& out) {
    int n = 0;
    for (const std::string& l : out.lines()) n += isRingChange(l);
    return n;
}

// The breadcrumb the last frame shows.
std::string drawnBreadcrumb(AppHarness& h) {
    for (const ofDrawRecord& r : h.renderer().shown())
        if (r.kind == ofDrawRecord::Text && r.text.rfind("SELECTION:", 0) == 0) return r.text;
    return "(none)";
}

// The breadcrumb that the filter's state calls for: its collected levels.
std::string breadcrumbOfTheFilter(ofApp& app) {
    const std::deque<bool> ready = {app.filter.levels[0].isReady, app.filter.levels[1].isReady,
                                    app.filter.levels[2].isReady, app.filter.levels[3].isReady,
                                    app.filter.levels[4].isReady, false};
    return OverlayText::breadcrumb(ready, app.filter.isSatSelected,
                                   app.filter.filteredFirstObjIds.empty() ? "" : app.filter.filteredFirstObjIds[0]);
}

}  // namespace

// Frame by frame through the tween: at no point of the Earth's disc are arcs of two rings
// under the mouse, and a release anywhere changes at most one ring item.
TEST(RingsDuringZoomOut, NoPointReachesTwoRings) {
    AppHarness h;
    chooseThe1990s(h);
    startZoomOut(h);
    const ofVec3f c = h->windowCenter;
    int frames = 0, framesWithRings = 0;
    while (h->zoom.isZoomTweenStarted && frames < 120) {
        h.step(1, 16667);
        ++frames;
        if (!h->wereFilterRingsDrawn) continue;
        ++framesWithRings;
        const float R = h->earthRadiusPx;
        int probe = 0;
        Arcs hover = h->arcs;   // the hover test rewrites every flag of the rings on screen
        for (float r = 0.5f; r < R; r += 2) {
            for (int deg = 0; deg < 360; deg += 2) {
                const float x = c.x + r * std::cos(ofDegToRad((float)deg));
                const float y = c.y + r * std::sin(ofDegToRad((float)deg));
                hover.updateHoverAt(x, y);
                int hovered = 0;
                for (int L = 0; L < Arcs::ringCount; ++L) {
                    if (!hover.isRingOnScreen(L)) continue;
                    for (size_t i = 1; i < hover.arcHovered[(size_t)L].size(); ++i)
                        hovered += hover.isArcHovered(L, (int)i);
                }
                ASSERT_LE(hovered, 1) << "frame " << frames << ", R " << R << ", point " << x << "," << y;
                // Every eighth point: the release itself, on a copy of the rings.
                if (hovered == 1 && probe++ % 8 == 0) {
                    Arcs copy = h->arcs;
                    h.out.clear();
                    copy.mouseReleased((int)std::lround(x), (int)std::lround(y));
                    ASSERT_LE(ringChanges(h.out), 1) << "frame " << frames << ", point " << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(framesWithRings, 40) << "the rings stay up for most of the tween";
    EXPECT_EQ(h->zoom.zoomState, Zoom::High);
}

// A release measured in a user's run: the 1990s chosen, a zoom to high orbit requested, one
// release at (537, 380) in frame 19 of the tween. Back at low orbit the breadcrumb and
// the filter agree.
TEST(RingsDuringZoomOut, ReleaseInFrame19ChangesOneRingAndTheBreadcrumbFollows) {
    AppHarness h;
    chooseThe1990s(h);
    startZoomOut(h);
    h.moveMouse(537, 380);   // the cursor waits there while the Earth shrinks
    h.step(19, 16667);
    ASSERT_TRUE(h->wereFilterRingsDrawn);
    h.out.clear();
    h.release(537, 380);
    EXPECT_LE(ringChanges(h.out), 1) << h.out.text();

    ASSERT_TRUE(stepUntil(h, [&] { return !h->zoom.isZoomTweenStarted && h->zoom.zoomState == Zoom::High; }, 200, 16));
    h->zoom.request(Zoom::Low);
    ASSERT_TRUE(stepUntil(h, [&] { return !h->zoom.isZoomTweenStarted && h->zoom.zoomState == Zoom::Low; }, 200, 16));
    h.step(10);
    h.clearRecords();
    h.step();
    EXPECT_EQ(drawnBreadcrumb(h), breadcrumbOfTheFilter(h.app()));
    EXPECT_EQ(h->filter.isUnfiltered, !h->filter.levels[0].isReady);
}
