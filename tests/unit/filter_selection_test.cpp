// Single selection: offset counts over designators with missing piece letters, the
// third-letter ring, one-object selections on the upper rings and the back button.
#include <gtest/gtest.h>

#include "filter_fixture.h"

using namespace filter_fixture;

namespace {

// Around the launch 1998-067 with the letters A, AA, AB, ABA and B.
std::vector<Record> missingLetters() {
    return records({"1990-001A", "1998-001A", "1998-066A", "1998-067A", "1998-067AA", "1998-067AB",
                    "1998-067ABA", "1998-067B", "1998-068A", "1998-068B", "1999-001A", "2000-001A"});
}

class FilterSelection : public ::testing::Test {
protected:
    void SetUp() override { loadCatalogue(h.app(), missingLetters()); h.step(); }
    void drillToLaunch() {
        ASSERT_TRUE(drillTo(h, 0, "1998-067A"));
        ASSERT_TRUE(drillTo(h, 1, "1998-067A"));
        ASSERT_TRUE(drillTo(h, 2, "1998-067A"));
    }
    // The release of "< GO BACK" as the input handler leaves it.
    void releaseBack() {
        h->isReleased_backBtn = true;
        h->arcs.depth -= 1;
    }
    AppHarness h;
};

TEST_F(FilterSelection, OffsetCountsWithMissingLetters) {
    ofApp& app = h.app();
    drillToLaunch();
    EXPECT_EQ(app.filter.levels[2].objectsBefore, 3);
    EXPECT_EQ(app.filter.levels[2].selectedCount, 5);
    EXPECT_EQ(app.filter.levels[3].itemIds, (std::vector<std::string>{"1998-067A", "1998-067B", "1998-068A"}));

    ASSERT_TRUE(drillTo(h, 3, "1998-067A"));
    EXPECT_EQ(app.filter.levels[3].objectsBefore, 3);
    EXPECT_EQ(app.filter.levels[3].selectedCount, 4);
    // The empty second letter sorts first and has an item of its own.
    EXPECT_EQ(app.filter.levels[4].itemIds,
              (std::vector<std::string>{"1998-067A", "1998-067AA", "1998-067AB", "1998-067B"}));
    EXPECT_EQ(app.filter.levels[4].boundaryAngles.size(), 4u);

    ASSERT_TRUE(drillTo(h, 4, "1998-067AB"));
    EXPECT_EQ(app.filter.levels[4].objectsBefore, 5);
    EXPECT_EQ(app.filter.levels[4].selectedCount, 2);
    EXPECT_EQ(app.filter.levels[5].itemIds, (std::vector<std::string>{"1998-067AB", "1998-067ABA", "1998-067B"}));
    EXPECT_EQ(app.filter.levels[5].boundaryAngles.size(), 3u);
    EXPECT_NEAR(ofRadToDeg(app.filter.levels[5].boundaryAngles[0]), 17, 1e-3);
    EXPECT_NEAR(ofRadToDeg(app.filter.levels[5].boundaryAngles[2]), 344, 1e-3);
    // The second item starts at the stored angle of its first object.
    EXPECT_FLOAT_EQ(app.filter.levels[5].boundaryAngles[1], (float)app.filter.levels[4].selectedAngles[1]);

    // Choosing the item without a third letter selects that designator alone.
    h.out.clear();
    ASSERT_TRUE(drillTo(h, 5, "1998-067AB"));
    // The single selection counts in the frame of the choice and shows the object from the next.
    EXPECT_TRUE(app.filter.levels[5].isOffsetCounted);
    EXPECT_EQ(app.filter.levels[5].objectsBefore, 5);
    EXPECT_FALSE(app.isDataAllocated_TLE);
    h.step();
    EXPECT_TRUE(app.isDataAllocated_TLE);
    EXPECT_EQ(h.out.countLine("sats[numSatsBeforeSelectedLetID_3 + 1].objID = 1998-067ABA"), 1);
}

TEST_F(FilterSelection, RingFiveChooseStepBackChooseAnother) {
    ofApp& app = h.app();
    drillToLaunch();
    ASSERT_TRUE(drillTo(h, 3, "1998-067A"));
    ASSERT_TRUE(drillTo(h, 4, "1998-067AB"));
    ASSERT_TRUE(drillTo(h, 5, "1998-067AB"));
    h.step(2);
    ASSERT_EQ(app.filter.levels[5].objectsBefore, 5);

    h.out.clear();
    releaseBack();
    h.step();
    EXPECT_FALSE(app.filter.isSatSelected);
    EXPECT_EQ(h.out.countLine("Sat deselected."), 1);
    EXPECT_EQ(h.out.countLine("LetID_2 deselected."), 0) << "a ring-5 step back keeps level 4";
    EXPECT_TRUE(app.filter.levels[5].areAnglesBuilt) << "ring 5 stays built";
    h.step();

    ASSERT_TRUE(drillTo(h, 5, "1998-067ABA"));
    h.step(2);
    EXPECT_EQ(app.filter.levels[5].objectsBefore, 6) << "the second choice counts afresh";
}

TEST_F(FilterSelection, LastRecordOfTheCatalogueHasNoRecordAfterIt) {
    AppHarness last;
    loadCatalogue(last.app(), records({"1998-001A", "1998-067A", "1998-067AB", "1998-067ABA"}));
    last.step();
    ASSERT_TRUE(drillTo(last, 0, "1998-067A"));
    ASSERT_TRUE(drillTo(last, 1, "1998-067A"));
    ASSERT_TRUE(drillTo(last, 2, "1998-067A"));
    ASSERT_TRUE(drillTo(last, 3, "1998-067A"));
    ASSERT_TRUE(drillTo(last, 4, "1998-067AB"));
    ASSERT_TRUE(drillTo(last, 5, "1998-067ABA"));
    last.step(2);
    EXPECT_EQ(last->filter.levels[5].objectsBefore, 3);
    EXPECT_EQ(last.out.countLine("sats[numSatsBeforeSelectedLetID_3 + 1].objID = none"), 1);
}

TEST_F(FilterSelection, BackButtonAfterAOneObjectLaunch) {
    ofApp& app = h.app();
    ASSERT_TRUE(drillTo(h, 0, "1998-066A"));
    ASSERT_TRUE(drillTo(h, 1, "1998-066A"));
    ASSERT_TRUE(drillTo(h, 2, "1998-066A"));
    ASSERT_TRUE(app.filter.isSatSelected);
    h.step(2);
    EXPECT_EQ(app.filter.levels[2].objectsBefore, 2);

    // At the medium zoom the step back waits for the zoom back to low orbit.
    app.kmPerPx = 90;
    h.step();
    ASSERT_EQ(app.zoom.zoomState, Zoom::Medium);
    h.out.clear();
    releaseBack();
    app.zoom.request(Zoom::Low);
    h.step(1, 500000);   // the zoom tween starts
    EXPECT_TRUE(app.filter.isSatSelected);
    EXPECT_EQ(h.out.countLine("Sat deselected."), 0);

    h.step(1, 1000000);   // the zoom tween reaches low orbit; update unclicks the launch item
    ASSERT_EQ(app.zoom.zoomState, Zoom::Low);
    const auto lines = h.out.lines();
    const auto numId = std::find(lines.begin(), lines.end(), "NumID deselected.");
    const auto sat = std::find(lines.begin(), lines.end(), "Sat deselected.");
    ASSERT_NE(numId, lines.end());
    ASSERT_NE(sat, lines.end());
    EXPECT_LT(numId, sat);
    EXPECT_FALSE(app.filter.isSatSelected);
    EXPECT_FALSE(app.isReleased_backBtn);
    EXPECT_FALSE(app.filter.levels[2].isReady);
    EXPECT_TRUE(app.filter.levels[1].isReady);

    // The next frame the launch-number block rotates the year's objects again.
    h.out.clear();
    h.step();
    EXPECT_FALSE(app.arcs.levelSelected[2]);
    EXPECT_TRUE(app.filter.isFirstFilterTweenStarted);
    EXPECT_FALSE(h.out.contains("deselected."));
}

// The frame that makes the selection turns the globe, whose turn tilts the orbit, by the
// selected rule (its dead zone and speed) as every later frame does.
TEST_F(FilterSelection, TheSelectionsFirstFrameTurnsTheGlobeAsTheNext) {
    ofApp& app = h.app();
    ASSERT_TRUE(drillTo(h, 0, "1998-066A"));
    ASSERT_TRUE(drillTo(h, 1, "1998-066A"));
    h.moveMouse(1000, 300);
    ASSERT_GE(choose(h, 2, "1998-066A"), 1);
    ASSERT_TRUE(stepUntil(h, [&] { return app.filter.isSatSelected; }, 400, 17));
    const float firstSpin = app.earthGlobe.spinSpeedX;
    EXPECT_TRUE(app.earthGlobe.isMouseRightOfDeadZone);
    h.step(1, 17000);
    ASSERT_TRUE(app.filter.isSatSelected);
    EXPECT_FLOAT_EQ(firstSpin, app.earthGlobe.spinSpeedX);
}

TEST_F(FilterSelection, EmptySelectionDrawsAndLogsNothing) {
    // A chosen item whose bounds hold no record: nothing to rotate, spread or build.
    ofApp& app = h.app();
    app.arcs.levelSelected[0] = true;
    app.filter.filteredFirstObjIds = {"2050-001A", "2060-001A"};
    app.runUnfilteredBlock();
    ASSERT_TRUE(app.filter.levels[0].isReady);
    EXPECT_EQ(app.filter.levels[0].selectedCount, 0);
    h.out.clear();
    h.clearRecords();
    for (int frame = 0; frame < 3; ++frame) {
        app.runFilterLevels();
        app.drawFilterLevels(app.filter.framePasses);
    }
    EXPECT_EQ(h.out.text(), "");
    EXPECT_TRUE(h.renderer().records.empty());
    EXPECT_FALSE(app.filter.isFirstFilterTweenStarted);
    EXPECT_FALSE(app.filter.levels[1].areAnglesBuilt);
}

}  // namespace
