// Deselection of each level and the reset of the whole filter: exactly the listed
// members change.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "filter_fixture.h"

using namespace filter_fixture;

namespace {

// Every member the filter levels own, by name, so a test can set them all and see
// which ones an operation touched.
struct FilterState {
    // Each map pairs a name, spelled as the test cases spell it, with a pointer into one of the
    // filter's levels. The pointers are only as valid as the ofApp given to the constructor, so a
    // FilterState must not outlive its AppHarness.
    std::map<std::string, bool*> flags;
    std::map<std::string, int*> counters;
    std::map<std::string, std::vector<double>*> objectAngles;
    std::map<std::string, std::vector<float>*> ringAngles;
    std::map<std::string, std::vector<std::string>*> ids;

    // Only addresses are taken here; nothing is read or written. Level 0 has no isOffsetCounted,
    // areIdsBuilt or areAnglesBuilt entry, and level 5 has no isReady or selectedCount entry, so
    // those members are never dirtied or checked.
    explicit FilterState(ofApp& a) {
        flags = {{"isSelectedDecadeAllocated", &a.filter.levels[0].isReady},
                 {"isSelectedYearAllocated", &a.filter.levels[1].isReady},
                 {"isSelectedNumIdAllocated", &a.filter.levels[2].isReady},
                 {"isSelectedLetIdAllocated_1", &a.filter.levels[3].isReady},
                 {"isSelectedLetIdAllocated_2", &a.filter.levels[4].isReady},
                 {"isNumSatsBeforeSelectedYearAllocated", &a.filter.levels[1].isOffsetCounted},
                 {"isNumSatsBeforeSelectedNumIdAllocated", &a.filter.levels[2].isOffsetCounted},
                 {"isNumSatsBeforeSelectedLetIdAllocated_1", &a.filter.levels[3].isOffsetCounted},
                 {"isNumSatsBeforeSelectedLetIdAllocated_2", &a.filter.levels[4].isOffsetCounted},
                 {"isNumSatsBeforeSelectedLetIdAllocated_3", &a.filter.levels[5].isOffsetCounted},
                 {"areYearAnglesAllocated", &a.filter.levels[1].areAnglesBuilt},
                 {"areNumIdsAllocated", &a.filter.levels[2].areIdsBuilt},
                 {"areLetIdsAllocated_1", &a.filter.levels[3].areIdsBuilt},
                 {"areLetIdsAllocated_2", &a.filter.levels[4].areIdsBuilt},
                 {"areLetIdsAllocated_3", &a.filter.levels[5].areIdsBuilt},
                 {"areNumIdAnglesAllocated", &a.filter.levels[2].areAnglesBuilt},
                 {"areLetIdAnglesAllocated_1", &a.filter.levels[3].areAnglesBuilt},
                 {"areLetIdAnglesAllocated_2", &a.filter.levels[4].areAnglesBuilt},
                 {"areLetIdAnglesAllocated_3", &a.filter.levels[5].areAnglesBuilt},
                 {"isThisFilterAnimationDone", &a.filter.isThisFilterAnimationDone},
                 {"isFirstFilterAnimationDone", &a.filter.isFirstFilterAnimationDone},
                 {"isFirstFilterTweenStarted", &a.filter.isFirstFilterTweenStarted},
                 {"isExpandTweenStarted", &a.filter.isExpandTweenStarted},
                 {"isSatSelected", &a.filter.isSatSelected},
                 {"isHoverCounted", &a.filter.isHoverCounted},
                 {"isUnfiltered", &a.filter.isUnfiltered}};
        // hoverCount is the one counter that lies outside the levels; the reset test expects it to
        // keep its dirty value.
        counters = {{"numSelectedDecade", &a.filter.levels[0].selectedCount},
                    {"numSelectedYear", &a.filter.levels[1].selectedCount},
                    {"numSelectedNumID", &a.filter.levels[2].selectedCount},
                    {"numSelectedLetID_1", &a.filter.levels[3].selectedCount},
                    {"numSelectedLetID_2", &a.filter.levels[4].selectedCount},
                    {"numSatsBeforeSelectedDecade", &a.filter.levels[0].objectsBefore},
                    {"numSatsBeforeSelectedYear", &a.filter.levels[1].objectsBefore},
                    {"numSatsBeforeSelectedNumID", &a.filter.levels[2].objectsBefore},
                    {"numSatsBeforeSelectedLetID_1", &a.filter.levels[3].objectsBefore},
                    {"numSatsBeforeSelectedLetID_2", &a.filter.levels[4].objectsBefore},
                    {"numSatsBeforeSelectedLetID_3", &a.filter.levels[5].objectsBefore},
                    {"decadeCounter", &a.filter.levels[0].itemCount},
                    {"yearCounter", &a.filter.levels[1].itemCount},
                    {"numIdCounter", &a.filter.levels[2].itemCount},
                    {"letIdCounter_1", &a.filter.levels[3].itemCount},
                    {"letIdCounter_2", &a.filter.levels[4].itemCount},
                    {"letIdCounter_3", &a.filter.levels[5].itemCount},
                    {"hoverCount", &a.filter.hoverCount}};
        // Object angles hold doubles and ring angles hold floats, so they sit in separate maps and
        // changed() compares each against a vector of its own element type.
        objectAngles = {{"decadeSatAngles", &a.filter.levels[0].selectedAngles},   {"yearSatAngles", &a.filter.levels[1].selectedAngles},
                        {"numIdSatAngles", &a.filter.levels[2].selectedAngles},     {"letIdSatAngles_1", &a.filter.levels[3].selectedAngles},
                        {"letIdSatAngles_2", &a.filter.levels[4].selectedAngles}, {"letIdSatAngles_3", &a.filter.levels[5].selectedAngles}};
        ringAngles = {{"decadeAngles", &a.filter.levels[0].boundaryAngles},   {"yearAngles", &a.filter.levels[1].boundaryAngles},
                      {"numIdAngles", &a.filter.levels[2].boundaryAngles},     {"letIdAngles_1", &a.filter.levels[3].boundaryAngles},
                      {"letIdAngles_2", &a.filter.levels[4].boundaryAngles}, {"letIdAngles_3", &a.filter.levels[5].boundaryAngles}};
        ids = {{"firstObjIdDecades", &a.filter.levels[0].itemIds},   {"firstObjIdYears", &a.filter.levels[1].itemIds},
               {"firstObjIdNumIds", &a.filter.levels[2].itemIds},     {"firstObjIdLetIds_1", &a.filter.levels[3].itemIds},
               {"firstObjIdLetIds_2", &a.filter.levels[4].itemIds}, {"firstObjIdLetIds_3", &a.filter.levels[5].itemIds}};
    }

    // Gives every member a value that no operation under test leaves behind: true, 5, three 0.5s,
    // or three copies of one id. Any clearing, resizing or rewriting then shows up in changed().
    void dirty() {
        for (auto& f : flags) *f.second = true;
        for (auto& c : counters) *c.second = 5;
        for (auto& l : objectAngles) l.second->assign(3, 0.5);
        for (auto& l : ringAngles) l.second->assign(3, 0.5f);
        for (auto& l : ids) l.second->assign(3, "1998-067A");
    }

    // The names whose value differs from the dirty state.
    std::set<std::string> changed() const {
        // A flag counts only when it is false, so an operation that sets a flag true goes unseen.
        // A counter counts when it is not 5. For example, deselectLevel(0) leaving yearCounter at
        // 0 puts "yearCounter" in the set.
        std::set<std::string> out;
        for (auto& f : flags)
            if (!*f.second) out.insert(f.first);
        for (auto& c : counters)
            if (*c.second != 5) out.insert(c.first);
        for (auto& l : objectAngles)
            if (*l.second != std::vector<double>(3, 0.5)) out.insert(l.first);
        for (auto& l : ringAngles)
            if (*l.second != std::vector<float>(3, 0.5f)) out.insert(l.first);
        for (auto& l : ids)
            if (*l.second != std::vector<std::string>(3, "1998-067A")) out.insert(l.first);
        return out;
    }
};

// Every deselection clears these animation flags whatever the level, so they are added to each
// case's list rather than repeated in it.
const std::set<std::string> kTweenFlags = {"isThisFilterAnimationDone", "isFirstFilterAnimationDone",
                                          "isFirstFilterTweenStarted", "isExpandTweenStarted"};

// Deselecting one level must clear that level's selection and the ring built below it, and nothing
// deeper.
TEST(FilterDeselect, EachLevelClearsExactlyItsMembers) {
    struct Case {
        int level;
        std::set<std::string> cleared;
        int divisor;   // of 2π for angleIncrementation: 100 records, 5 in the decade
        const char* line;
    };
    // For levels 1 to 4 the case lists the level's own selection members and the next level's ring
    // members. For example, level 1 clears the year selection and the launch-number ring with its
    // ids and counts.
    const Case cases[] = {
        {0,
         {"isSelectedDecadeAllocated", "isNumSatsBeforeSelectedYearAllocated", "areYearAnglesAllocated",
          "decadeSatAngles", "yearSatAngles", "yearAngles", "numSelectedDecade", "numSatsBeforeSelectedDecade",
          "yearCounter", "numSatsBeforeSelectedYear", "firstObjIdYears"},
         100, "Decade deselected."},
        {1,
         {"isSelectedYearAllocated", "isNumSatsBeforeSelectedYearAllocated", "areNumIdsAllocated",
          "isNumSatsBeforeSelectedNumIdAllocated", "areNumIdAnglesAllocated", "yearSatAngles", "numIdSatAngles",
          "numIdAngles", "firstObjIdNumIds", "numSelectedYear", "numSatsBeforeSelectedYear", "numIdCounter",
          "numSatsBeforeSelectedNumID"},
         5, "Year deselected."},
        {2,
         {"isSelectedNumIdAllocated", "isNumSatsBeforeSelectedNumIdAllocated", "areLetIdsAllocated_1",
          "isNumSatsBeforeSelectedLetIdAllocated_1", "areLetIdAnglesAllocated_1", "numIdSatAngles",
          "letIdSatAngles_1", "letIdAngles_1", "firstObjIdLetIds_1", "numSelectedNumID",
          "numSatsBeforeSelectedNumID", "letIdCounter_1", "numSatsBeforeSelectedLetID_1"},
         5, "NumID deselected."},
        {3,
         {"isSelectedLetIdAllocated_1", "isNumSatsBeforeSelectedLetIdAllocated_1", "areLetIdsAllocated_2",
          "isNumSatsBeforeSelectedLetIdAllocated_2", "areLetIdAnglesAllocated_2", "letIdSatAngles_1",
          "letIdSatAngles_2", "letIdAngles_2", "firstObjIdLetIds_2", "numSelectedLetID_1",
          "numSatsBeforeSelectedLetID_1", "letIdCounter_2", "numSatsBeforeSelectedLetID_2"},
         5, "LetID_1 deselected."},
        {4,
         {"isSelectedLetIdAllocated_2", "isNumSatsBeforeSelectedLetIdAllocated_2", "areLetIdsAllocated_3",
          "isNumSatsBeforeSelectedLetIdAllocated_3", "areLetIdAnglesAllocated_3", "letIdSatAngles_2",
          "letIdSatAngles_3", "letIdAngles_3", "firstObjIdLetIds_3", "numSelectedLetID_2",
          "numSatsBeforeSelectedLetID_2", "letIdCounter_3", "numSatsBeforeSelectedLetID_3"},
         5, "LetID_2 deselected."},
    };
    // A fresh harness per case, so one case's clearing cannot make a later case's members look
    // already changed.
    for (const Case& c : cases) {
        AppHarness h;
        ofApp& app = h.app();
        // The pointers must be taken before dirty(), which writes through them.
        FilterState s(app);
        s.dirty();
        app.numResults_SATCAT = 100;   // level 0 spaces the catalogue, the others the decade
        // Emptied so that the check of log lines sees only what deselectLevel wrote.
        h.out.clear();
        app.filter.deselectLevel(c.level, app.numResults_SATCAT);

        // The full expected set is the case's list plus the tween flags; any extra or missing name
        // fails the comparison.
        std::set<std::string> want = c.cleared;
        want.insert(kTweenFlags.begin(), kTweenFlags.end());
        EXPECT_EQ(s.changed(), want) << "level " << c.level;
        // For levels 1 to 4 the decade's selectedCount is not in the cleared list and keeps the
        // dirty value 5, so the expected step is TWO_PI / 5, about 1.2566. For level 0 the divisor
        // is the catalogue's 100.
        EXPECT_DOUBLE_EQ(app.filter.angleIncrementation, TWO_PI / c.divisor) << "level " << c.level;
        EXPECT_EQ(h.out.lines(), std::vector<std::string>{c.line}) << "level " << c.level;
        // Level 0 refills the year ids with eleven "undefined" entries rather than emptying them.
        // That is why ids are left out of the emptiness checks below.
        if (c.level == 0) EXPECT_EQ(app.filter.levels[1].itemIds, std::vector<std::string>(11, "undefined"));
        // changed() only shows that a member moved. This loop checks that it moved to its cleared
        // value: angle lists empty and counters zero.
        for (const auto& name : want) {
            if (s.objectAngles.count(name)) EXPECT_TRUE(s.objectAngles[name]->empty()) << name;
            if (s.ringAngles.count(name)) EXPECT_TRUE(s.ringAngles[name]->empty()) << name;
            if (s.counters.count(name)) EXPECT_EQ(*s.counters[name], 0) << name;
        }
    }
}

// Levels outside 0 to 4 must leave everything untouched. Zero counts must not produce a non-finite
// angle step.
TEST(FilterDeselect, OtherLevelsAndEmptyCountsChangeNothingOrDivideSafely) {
    for (int level : {-1, 5, 6}) {
        AppHarness h;
        FilterState s(h.app());
        s.dirty();
        // Preset to a value no deselection computes, so any write to it would be seen.
        h->filter.angleIncrementation = 0.25;
        h.out.clear();
        // The harness's own numResults_SATCAT is passed; it plays no part, since nothing is
        // expected to change.
        h->filter.deselectLevel(level, h->numResults_SATCAT);
        EXPECT_TRUE(s.changed().empty()) << "level " << level;
        EXPECT_EQ(h->filter.angleIncrementation, 0.25);
        EXPECT_EQ(h.out.text(), "") << "level " << level;
    }
    // A new harness starts without the dirty values, so only the two divisors set here are known
    // to be zero.
    AppHarness h;
    h->numResults_SATCAT = 0;
    h->filter.levels[0].selectedCount = 0;
    h->filter.deselectLevel(0, h->numResults_SATCAT);
    // Whatever value deselectLevel picks when the catalogue count is zero, it must not be an
    // infinity or NaN from a division by zero.
    EXPECT_TRUE(std::isfinite(h->filter.angleIncrementation));
    h->filter.deselectLevel(1, h->numResults_SATCAT);
    EXPECT_TRUE(std::isfinite(h->filter.angleIncrementation));
}

// Reset must clear every level at once and also the hover, TLE and ring-hover state that
// FilterState does not cover.
TEST(FilterDeselect, ResetReturnsEveryLevelToTheUnfilteredState) {
    AppHarness h;
    ofApp& app = h.app();
    FilterState s(app);
    s.dirty();
    // dirty() left this flag true, so it is made false first; otherwise reset setting it true
    // would be invisible at the check below.
    app.filter.isUnfiltered = false;
    // These members lie outside FilterState, so each is given a non-default value here to show
    // that reset rewrites it.
    app.filter.hovered.yearFrom = app.filter.hovered.yearTo = 1990;
    app.filter.hovered.numIdFrom = app.filter.hovered.letIdTo = "067";
    app.filter.filteredFirstObjIds = {"1998-067A", "1998-068A"};
    app.isDataAllocated_TLE = true;
    app.ringHovered.assign(6, true);
    app.resetSelectionVars();

    // After reset only isUnfiltered is true; every other flag is false.
    for (auto& f : s.flags) EXPECT_EQ(*f.second, f.first == "isUnfiltered") << f.first;
    // Every counter is zero except hoverCount, which reset leaves at its dirty 5.
    for (auto& c : s.counters) EXPECT_EQ(*c.second, c.first == "hoverCount" ? 5 : 0) << c.first;
    for (auto& l : s.objectAngles) EXPECT_TRUE(l.second->empty()) << l.first;
    // The decade ring is refilled rather than emptied: seven zero angles and seven "undefined"
    // ids. The year ids come back as eleven "undefined" entries.
    EXPECT_EQ(app.filter.levels[0].boundaryAngles, std::vector<float>(7, 0.0f));
    EXPECT_EQ(app.filter.levels[0].itemIds, std::vector<std::string>(7, "undefined"));
    EXPECT_EQ(app.filter.levels[1].itemIds, std::vector<std::string>(11, "undefined"));
    // decadeAngles is left out of this list because it was refilled above.
    for (const char* name : {"yearAngles", "numIdAngles", "letIdAngles_1", "letIdAngles_2", "letIdAngles_3"})
        EXPECT_TRUE(s.ringAngles[name]->empty()) << name;
    // The decade and year ids are left out because they were refilled with "undefined" above.
    for (const char* name : {"firstObjIdNumIds", "firstObjIdLetIds_1", "firstObjIdLetIds_2", "firstObjIdLetIds_3"})
        EXPECT_TRUE(s.ids[name]->empty()) << name;
    // This member is compared as a two-element std::array, so reset overwrites both entries
    // instead of emptying them.
    EXPECT_EQ(app.filter.filteredFirstObjIds, (std::array<std::string, 2>{"undefined", "undefined"}));
    EXPECT_EQ(app.filter.hovered.yearFrom, 0);
    EXPECT_EQ(app.filter.hovered.numIdFrom, "undefined");
    EXPECT_EQ(app.filter.hovered.letIdTo, "undefined");
    EXPECT_FALSE(app.isDataAllocated_TLE);
    // ringHovered was given six true entries above; reset must make every one of them false.
    for (bool f : app.ringHovered) EXPECT_FALSE(f);
}

}  // namespace
