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
    std::map<std::string, bool*> flags;
    std::map<std::string, int*> counters;
    std::map<std::string, std::vector<double>*> objectAngles;
    std::map<std::string, std::vector<float>*> ringAngles;
    std::map<std::string, std::vector<std::string>*> ids;

    explicit FilterState(ofApp& a) {
        flags = {{"isSelectedDecadeAllocated", &a.isSelectedDecadeAllocated},
                 {"isSelectedYearAllocated", &a.isSelectedYearAllocated},
                 {"isSelectedNumIdAllocated", &a.isSelectedNumIdAllocated},
                 {"isSelectedLetIdAllocated_1", &a.isSelectedLetIdAllocated_1},
                 {"isSelectedLetIdAllocated_2", &a.isSelectedLetIdAllocated_2},
                 {"isNumSatsBeforeSelectedYearAllocated", &a.isNumSatsBeforeSelectedYearAllocated},
                 {"isNumSatsBeforeSelectedNumIdAllocated", &a.isNumSatsBeforeSelectedNumIdAllocated},
                 {"isNumSatsBeforeSelectedLetIdAllocated_1", &a.isNumSatsBeforeSelectedLetIdAllocated_1},
                 {"isNumSatsBeforeSelectedLetIdAllocated_2", &a.isNumSatsBeforeSelectedLetIdAllocated_2},
                 {"isNumSatsBeforeSelectedLetIdAllocated_3", &a.isNumSatsBeforeSelectedLetIdAllocated_3},
                 {"areYearAnglesAllocated", &a.areYearAnglesAllocated},
                 {"areNumIdsAllocated", &a.areNumIdsAllocated},
                 {"areLetIdsAllocated_1", &a.areLetIdsAllocated_1},
                 {"areLetIdsAllocated_2", &a.areLetIdsAllocated_2},
                 {"areLetIdsAllocated_3", &a.areLetIdsAllocated_3},
                 {"areNumIdAnglesAllocated", &a.areNumIdAnglesAllocated},
                 {"areLetIdAnglesAllocated_1", &a.areLetIdAnglesAllocated_1},
                 {"areLetIdAnglesAllocated_2", &a.areLetIdAnglesAllocated_2},
                 {"areLetIdAnglesAllocated_3", &a.areLetIdAnglesAllocated_3},
                 {"isThisFilterAnimationDone", &a.isThisFilterAnimationDone},
                 {"isFirstFilterAnimationDone", &a.isFirstFilterAnimationDone},
                 {"isFirstFilterTweenStarted", &a.isFirstFilterTweenStarted},
                 {"isExpandTweenStarted", &a.isExpandTweenStarted},
                 {"isSatSelected", &a.isSatSelected},
                 {"isHoverCounted", &a.isHoverCounted},
                 {"isUnfiltered", &a.isUnfiltered}};
        counters = {{"numSelectedDecade", &a.numSelectedDecade},
                    {"numSelectedYear", &a.numSelectedYear},
                    {"numSelectedNumID", &a.numSelectedNumID},
                    {"numSelectedLetID_1", &a.numSelectedLetID_1},
                    {"numSelectedLetID_2", &a.numSelectedLetID_2},
                    {"numSatsBeforeSelectedDecade", &a.numSatsBeforeSelectedDecade},
                    {"numSatsBeforeSelectedYear", &a.numSatsBeforeSelectedYear},
                    {"numSatsBeforeSelectedNumID", &a.numSatsBeforeSelectedNumID},
                    {"numSatsBeforeSelectedLetID_1", &a.numSatsBeforeSelectedLetID_1},
                    {"numSatsBeforeSelectedLetID_2", &a.numSatsBeforeSelectedLetID_2},
                    {"numSatsBeforeSelectedLetID_3", &a.numSatsBeforeSelectedLetID_3},
                    {"decadeCounter", &a.decadeCounter},
                    {"yearCounter", &a.yearCounter},
                    {"numIdCounter", &a.numIdCounter},
                    {"letIdCounter_1", &a.letIdCounter_1},
                    {"letIdCounter_2", &a.letIdCounter_2},
                    {"letIdCounter_3", &a.letIdCounter_3},
                    {"hoverCount", &a.hoverCount}};
        objectAngles = {{"decadeSatAngles", &a.decadeSatAngles},   {"yearSatAngles", &a.yearSatAngles},
                        {"numIdSatAngles", &a.numIdSatAngles},     {"letIdSatAngles_1", &a.letIdSatAngles_1},
                        {"letIdSatAngles_2", &a.letIdSatAngles_2}, {"letIdSatAngles_3", &a.letIdSatAngles_3}};
        ringAngles = {{"decadeAngles", &a.decadeAngles},   {"yearAngles", &a.yearAngles},
                      {"numIdAngles", &a.numIdAngles},     {"letIdAngles_1", &a.letIdAngles_1},
                      {"letIdAngles_2", &a.letIdAngles_2}, {"letIdAngles_3", &a.letIdAngles_3}};
        ids = {{"firstObjIdDecades", &a.firstObjIdDecades},   {"firstObjIdYears", &a.firstObjIdYears},
               {"firstObjIdNumIds", &a.firstObjIdNumIds},     {"firstObjIdLetIds_1", &a.firstObjIdLetIds_1},
               {"firstObjIdLetIds_2", &a.firstObjIdLetIds_2}, {"firstObjIdLetIds_3", &a.firstObjIdLetIds_3}};
    }

    void dirty() {
        for (auto& f : flags) *f.second = true;
        for (auto& c : counters) *c.second = 5;
        for (auto& l : objectAngles) l.second->assign(3, 0.5);
        for (auto& l : ringAngles) l.second->assign(3, 0.5f);
        for (auto& l : ids) l.second->assign(3, "1998-067A");
    }

    // The names whose value differs from the dirty state.
    std::set<std::string> changed() const {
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

const std::set<std::string> kTweenFlags = {"isThisFilterAnimationDone", "isFirstFilterAnimationDone",
                                          "isFirstFilterTweenStarted", "isExpandTweenStarted"};

TEST(FilterDeselect, EachLevelClearsExactlyItsMembers) {
    struct Case {
        int level;
        std::set<std::string> cleared;
        int divisor;   // of 2π for angleIncrementation: 100 records, 5 in the decade
        const char* line;
    };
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
    for (const Case& c : cases) {
        AppHarness h;
        ofApp& app = h.app();
        FilterState s(app);
        s.dirty();
        app.numResults_SATCAT = 100;   // level 0 spaces the catalogue, the others the decade
        h.out.clear();
        app.deselectLevel(c.level);

        std::set<std::string> want = c.cleared;
        want.insert(kTweenFlags.begin(), kTweenFlags.end());
        EXPECT_EQ(s.changed(), want) << "level " << c.level;
        EXPECT_DOUBLE_EQ(app.angleIncrementation, TWO_PI / c.divisor) << "level " << c.level;
        EXPECT_EQ(h.out.lines(), std::vector<std::string>{c.line}) << "level " << c.level;
        if (c.level == 0) EXPECT_EQ(app.firstObjIdYears, std::vector<std::string>(11, "undefined"));
        for (const auto& name : want) {
            if (s.objectAngles.count(name)) EXPECT_TRUE(s.objectAngles[name]->empty()) << name;
            if (s.ringAngles.count(name)) EXPECT_TRUE(s.ringAngles[name]->empty()) << name;
            if (s.counters.count(name)) EXPECT_EQ(*s.counters[name], 0) << name;
        }
    }
}

TEST(FilterDeselect, OtherLevelsAndEmptyCountsChangeNothingOrDivideSafely) {
    for (int level : {-1, 5, 6}) {
        AppHarness h;
        FilterState s(h.app());
        s.dirty();
        h->angleIncrementation = 0.25;
        h.out.clear();
        h->deselectLevel(level);
        EXPECT_TRUE(s.changed().empty()) << "level " << level;
        EXPECT_EQ(h->angleIncrementation, 0.25);
        EXPECT_EQ(h.out.text(), "") << "level " << level;
    }
    AppHarness h;
    h->numResults_SATCAT = 0;
    h->numSelectedDecade = 0;
    h->deselectLevel(0);
    EXPECT_TRUE(std::isfinite(h->angleIncrementation));
    h->deselectLevel(1);
    EXPECT_TRUE(std::isfinite(h->angleIncrementation));
}

TEST(FilterDeselect, ResetReturnsEveryLevelToTheUnfilteredState) {
    AppHarness h;
    ofApp& app = h.app();
    FilterState s(app);
    s.dirty();
    app.isUnfiltered = false;
    app.hoveredYearFrom = app.hoveredYearTo = 1990;
    app.hoveredNumIdFrom = app.hoveredLetIdTo = "067";
    app.filteredFirstObjIds = {"1998-067A", "1998-068A"};
    app.isDataAllocated_TLE = true;
    app.ringHovered.assign(6, true);
    app.resetSelectionVars();

    for (auto& f : s.flags) EXPECT_EQ(*f.second, f.first == "isUnfiltered") << f.first;
    for (auto& c : s.counters) EXPECT_EQ(*c.second, c.first == "hoverCount" ? 5 : 0) << c.first;
    for (auto& l : s.objectAngles) EXPECT_TRUE(l.second->empty()) << l.first;
    EXPECT_EQ(app.decadeAngles, std::vector<float>(7, 0.0f));
    EXPECT_EQ(app.firstObjIdDecades, std::vector<std::string>(7, "undefined"));
    EXPECT_EQ(app.firstObjIdYears, std::vector<std::string>(11, "undefined"));
    for (const char* name : {"yearAngles", "numIdAngles", "letIdAngles_1", "letIdAngles_2", "letIdAngles_3"})
        EXPECT_TRUE(s.ringAngles[name]->empty()) << name;
    for (const char* name : {"firstObjIdNumIds", "firstObjIdLetIds_1", "firstObjIdLetIds_2", "firstObjIdLetIds_3"})
        EXPECT_TRUE(s.ids[name]->empty()) << name;
    EXPECT_EQ(app.filteredFirstObjIds, (std::vector<std::string>{"undefined", "undefined"}));
    EXPECT_EQ(app.hoveredYearFrom, 0);
    EXPECT_EQ(app.hoveredNumIdFrom, "undefined");
    EXPECT_EQ(app.hoveredLetIdTo, "undefined");
    EXPECT_FALSE(app.isDataAllocated_TLE);
    EXPECT_TRUE(app.isFirstDecadePending);
    EXPECT_TRUE(app.wasDecadeEndYear);
    for (bool f : app.ringHovered) EXPECT_FALSE(f);
}

}  // namespace
