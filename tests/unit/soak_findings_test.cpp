// Faults the random-input soak found, each replayed as the shortest input sequence
// that shows it.
#include <gtest/gtest.h>

#include "Arcs.h"
#include "filter_fixture.h"
#include "ofRecordingRenderer.h"

using namespace filter_fixture;

namespace {

// The deepest ring holding a selected arc, -1 for none.
int deepestSelected(ofApp& app) {
    int deepest = -1;
    for (int L = 0; L < 6; ++L)
        for (bool b : app.arcs.arcSelected[(size_t)L])
            if (b) deepest = L;
    return deepest;
}

// A second release on "< GO BACK" right after the step back has run (the object is
// no longer selected, but no mouse move or update has cleared the button's hover
// yet) must not lower the rings' depth again: depth would then name a ring above
// the deepest selection, and every later click on the rings would be ignored.
TEST(SoakFindings, DoubleReleaseOnBackButtonStepsBackOnce) {
    AppHarness h;
    ofApp& app = h.app();
    loadCatalogue(app, generatedCatalogue());
    h.step();
    for (auto [L, id] : std::vector<std::pair<int, std::string>>{
             {0, "2025-002A"}, {1, "2025-002A"}, {2, "2025-002A"}, {3, "2025-002A"}, {4, "2025-002AB"},
             {5, "2025-002ABA"}})
        ASSERT_TRUE(drillTo(h, L, id)) << "ring " << L;
    ASSERT_TRUE(stepUntil(h, [&] { return app.filter.isSatSelected && app.isDataAllocated_TLE; }));
    h.step(2);

    const ofVec3f back = app.backBtnRect.getCenter();
    h.moveMouse((int)back.x, (int)back.y);
    ASSERT_TRUE(app.isBackBtnHovered);
    h.release((int)back.x, (int)back.y);
    ASSERT_TRUE(stepUntil(h, [&] { return !app.filter.isSatSelected; }, 400, 16));
    h.release((int)back.x, (int)back.y);   // the second click of a double click
    h.step(3);

    EXPECT_EQ(deepestSelected(app), 4);
    EXPECT_EQ(app.arcs.depth, deepestSelected(app));
    EXPECT_EQ(h.out.countLine("isReleased_backBtn = 1"), 1);
}

// "< GO BACK" from an object that a first-letter item of one object selected undoes
// that level for good, also when the mouse goes straight on to the control menu
// (which holds the rings' latches while it is hovered): the object is not selected
// again from the stale latch, and depth keeps naming the deepest selected ring.
TEST(SoakFindings, BackFromSingleObjectLetterItemStaysBack) {
    for (bool toMenu : {false, true}) {
        SCOPED_TRACE(toMenu ? "mouse on to the menu" : "mouse stays");
        AppHarness h;
        ofApp& app = h.app();
        loadCatalogue(app, generatedCatalogue());
        h.step();
        for (int L = 0; L < 3; ++L) ASSERT_TRUE(drillTo(h, L, "2025-002A")) << "ring " << L;
        ASSERT_TRUE(drillTo(h, 3, "2025-002B"));   // the letter B holds one object
        ASSERT_TRUE(stepUntil(h, [&] { return app.filter.isSatSelected && app.isDataAllocated_TLE; }));
        h.step(2);

        const ofVec3f back = app.backBtnRect.getCenter();
        h.moveMouse((int)back.x, (int)back.y);
        h.step();
        h.release((int)back.x, (int)back.y);
        h.out.clear();
        ASSERT_TRUE(stepUntil(h, [&] { return !app.filter.isSatSelected; }, 400, 16));
        if (toMenu) {
            const ofRectangle menu = app.controlMenu.menuBox;
            h.moveMouse((int)menu.getCenter().x, (int)menu.getCenter().y);
        }
        h.step(30);
        if (toMenu) ASSERT_TRUE(app.controlMenu.isMenuHovered);

        EXPECT_FALSE(app.filter.isSatSelected) << "the object was selected again after the step back";
        EXPECT_EQ(deepestSelected(app), 2);
        EXPECT_EQ(app.arcs.depth, 2);
        EXPECT_EQ(h.out.countLine("isSatSelected = 1"), 0);
    }
}

// A last year with only the decade's final few objects (a catalogue fetched in the
// first weeks of January) starts its item before the ring's end, not past it, so the
// item does not wrap round the whole ring; every year item stays at least 2 degrees wide.
TEST(SoakFindings, ShortLastYearStaysInsideTheYearRing) {
    std::vector<std::string> ids;
    for (int year = 2010; year <= 2026; ++year) {
        const int launches = year == 2026 ? 1 : 40;
        for (int n = 1; n <= launches; ++n) {
            char id[16];
            std::snprintf(id, sizeof id, "%04d-%03dA", year, n);
            ids.push_back(id);
        }
    }
    AppHarness h;
    ofApp& app = h.app();
    loadCatalogue(app, records(ids));
    h.step();
    ASSERT_TRUE(drillTo(h, 0, "2022-001A"));
    ASSERT_TRUE(ringBuilt(app, 1));
    const std::vector<float>& a = app.filter.levels[1].boundaryAngles;
    ASSERT_EQ(a.size(), 8u);   // 2020 .. 2026 and the end
    EXPECT_NEAR(ofRadToDeg(a.back()), 354, 1e-3);
    for (size_t k = 1; k < a.size(); ++k)
        EXPECT_GE(ofRadToDeg(a[k] - a[k - 1]), 2 - 1e-3) << "item " << k;
}

// The third-letter ring of a second-letter item with 24 pieces: the last object's stored
// angle (24/25 of a turn) lies past the ring's end at 344 degrees; its item starts before
// the end rather than wrapping round the ring.
TEST(SoakFindings, ManyThirdLettersStayInsideTheRing) {
    std::vector<std::string> ids = {"1999-025A", "1999-025B"};
    for (char c = 'A'; c <= 'Z'; ++c)
        if (c != 'I' && c != 'O') ids.push_back(std::string("1999-025AB") + c);
    ids.push_back("1999-025AC");
    ids.push_back("1999-026A");
    std::sort(ids.begin(), ids.end());
    AppHarness h;
    ofApp& app = h.app();
    loadCatalogue(app, records(ids));
    h.step();
    ASSERT_TRUE(drillTo(h, 0, "1999-025ABA"));
    ASSERT_TRUE(drillTo(h, 1, "1999-025ABA"));
    ASSERT_TRUE(drillTo(h, 2, "1999-025ABA"));
    ASSERT_TRUE(drillTo(h, 3, "1999-025ABA"));
    ASSERT_TRUE(drillTo(h, 4, "1999-025ABA"));
    ASSERT_TRUE(ringBuilt(app, 5));
    const std::vector<float>& a = app.filter.levels[5].boundaryAngles;
    ASSERT_EQ(a.size(), 25u);   // 24 items and the end
    EXPECT_NEAR(ofRadToDeg(a.back()), 344, 1e-3);
    for (size_t k = 1; k < a.size(); ++k)
        EXPECT_GE(ofRadToDeg(a[k] - a[k - 1]), 2 - 1e-3) << "item " << k;
}

// An item narrower than the 1-degree gap between arcs (the last year of a catalogue
// fetched in early January) keeps a thin arc of its own: it must not sweep the rest of
// the ring, where it would be hovered together with every other arc and one release
// would select two years at once.
TEST(SoakFindings, ArcNarrowerThanTheGapStaysNarrow) {
    auto rec = std::make_shared<ofRecordingRenderer>();
    ofSetRenderer(rec);
    ofResetGraphicsState();
    // Ring 1 (drawn turned by -90 degrees): a wide item, a 0.4-degree one, then a wide one;
    // and ring 0 with an item that runs on through 0 degrees.
    struct Case {
        int L;
        std::vector<float> deg;   // boundary angles
        float mouseDeg;           // where the mouse is, in the ring's own frame
        int expectHovered;        // the one arc under the mouse
    };
    const Case cases[] = {
        {1, {10, 200, 200.4f, 354}, 100, 1},
        {1, {10, 200, 200.4f, 354}, 200.1f, 2},
        {1, {10, 200, 200.4f, 354}, 300, 3},
        {0, {276, 350, 20, 265}, 5, 2},   // 350 -> 20 through 0 degrees
        {0, {276, 350, 20, 265}, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ring " + std::to_string(c.L) + " mouse at " + std::to_string(c.mouseDeg));
        Arcs arcs;
        std::cout.setstate(std::ios::failbit);
        arcs.setup();
        std::cout.clear();
        std::vector<float> angles;
        for (float d : c.deg) angles.push_back(ofDegToRad(d));
        arcs.setRingSize(c.L, (int)angles.size());
        const ofVec3f centre(512, 384, 0);
        const float R = 354, radius = R - 50 * c.L - 15;   // the middle of the ring's arcs
        // The screen angle of the mouse: ring L >= 1 is drawn turned by -90 degrees.
        const float screen = ofDegToRad(c.mouseDeg - (c.L >= 1 ? 90 : 0));
        const ofVec3f mouse(centre.x + radius * std::cos(screen), centre.y + radius * std::sin(screen), 0);
        arcs.update(centre, mouse, R, false);
        arcs.placeRing(c.L, angles);
        for (int i = 1; i < (int)angles.size(); ++i) {
            ofPushMatrix();
            ofTranslate(centre);
            if (c.L >= 1) ofRotate(-90);
            arcs.drawArc(c.L, i, Palette());
            ofPopMatrix();
        }
        for (int i = 1; i < (int)angles.size(); ++i)
            EXPECT_EQ(arcs.isArcHovered(c.L, i), i == c.expectHovered) << "arc " << i;
    }
}

// While the zoom tween shrinks the Earth the inner rings pass through the centre; a ring
// whose band reaches past the centre is not shown there, so no point hovers two of its
// arcs and one click cannot select two items.
TEST(SoakFindings, ShrunkenRingHoversNoArcAtTheCentre) {
    auto rec = std::make_shared<ofRecordingRenderer>();
    ofSetRenderer(rec);
    ofResetGraphicsState();
    const std::vector<float> angles = {ofDegToRad(12), ofDegToRad(100), ofDegToRad(200), ofDegToRad(349)};
    for (float R : {212.f, 230.f, 160.f}) {   // ring 4's band: -38..7, -20..25, -110..-65 around r0
        SCOPED_TRACE("Earth radius " + std::to_string(R));
        Arcs arcs;
        std::cout.setstate(std::ios::failbit);
        arcs.setup();
        std::cout.clear();
        arcs.setRingSize(4, (int)angles.size());
        const ofVec3f centre(512, 384, 0);
        int hovered = 0;
        for (const ofVec3f& mouse : {centre, centre + ofVec3f(2, 1, 0), centre + ofVec3f(-3, 2, 0)}) {
            arcs.update(centre, mouse, R, false);
            hovered = 0;
            arcs.placeRing(4, angles);
            for (int i = 1; i < (int)angles.size(); ++i) {
                ofPushMatrix();
                ofTranslate(centre);
                ofRotate(-90);
                arcs.drawArc(4, i, Palette());
                ofPopMatrix();
                hovered += arcs.isArcHovered(4, i);
            }
            EXPECT_LE(hovered, 1) << "mouse " << mouse.x << "," << mouse.y;
        }
    }
}

}  // namespace
