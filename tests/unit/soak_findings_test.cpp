// Faults the random-input soak found, each replayed as the shortest input sequence
// that shows it.
#include <gtest/gtest.h>

#include "filter_fixture.h"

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
    ASSERT_TRUE(stepUntil(h, [&] { return app.isSatSelected && app.isDataAllocated_TLE; }));
    h.step(2);

    const ofVec3f back = app.backBtnRect.getCenter();
    h.moveMouse((int)back.x, (int)back.y);
    ASSERT_TRUE(app.isBackBtnHovered);
    h.release((int)back.x, (int)back.y);
    ASSERT_TRUE(stepUntil(h, [&] { return !app.isSatSelected; }, 400, 16));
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
        ASSERT_TRUE(stepUntil(h, [&] { return app.isSatSelected && app.isDataAllocated_TLE; }));
        h.step(2);

        const ofVec3f back = app.backBtnRect.getCenter();
        h.moveMouse((int)back.x, (int)back.y);
        h.step();
        h.release((int)back.x, (int)back.y);
        h.out.clear();
        ASSERT_TRUE(stepUntil(h, [&] { return !app.isSatSelected; }, 400, 16));
        if (toMenu) {
            const ofRectangle menu = app.controlMenu.rects[1];
            h.moveMouse((int)menu.getCenter().x, (int)menu.getCenter().y);
        }
        h.step(30);
        if (toMenu) ASSERT_TRUE(app.controlMenu.isMenuHovered);

        EXPECT_FALSE(app.isSatSelected) << "the object was selected again after the step back";
        EXPECT_EQ(deepestSelected(app), 2);
        EXPECT_EQ(app.arcs.depth, 2);
        EXPECT_EQ(h.out.countLine("isSatSelected = 1"), 0);
    }
}

}  // namespace
