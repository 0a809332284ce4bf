// The filter levels driven frame by frame through a generated catalogue: decade, year,
// launch number and the three piece letters down to one object, and the year rings of
// the first, a full and the last decade item.
#include <gtest/gtest.h>

#include "filter_fixture.h"

using namespace filter_fixture;

namespace {

int indexOf(ofApp& app, const std::string& id) {
    for (size_t i = 0; i < app.sats.size(); ++i)
        if (app.sats[i].objID == id) return (int)i;
    return -1;
}

void expectRingShape(ofApp& app, int L, float firstDeg, float lastDeg) {
    const std::vector<float>& a = ringAngles(app, L);
    const std::vector<std::string>& ids = ringIds(app, L);
    ASSERT_GE(a.size(), 2u) << "ring " << L;
    EXPECT_EQ(a.size(), ids.size()) << "ring " << L << ": one id per boundary";
    EXPECT_NEAR(ofRadToDeg(a.front()), firstDeg, 1e-3) << "ring " << L;
    EXPECT_NEAR(ofRadToDeg(a.back()), lastDeg, 1e-3) << "ring " << L;
    for (size_t k = 1; k < a.size(); ++k) EXPECT_GT(a[k], a[k - 1]) << "ring " << L << " boundary " << k;
    for (size_t k = 1; k < ids.size(); ++k) EXPECT_LT(ids[k - 1], ids[k]) << "ring " << L << " id " << k;
    EXPECT_GE(app.arcs.arcSelected[(size_t)L].size(), a.size()) << "ring " << L << " has a flag per arc";
}

TEST(FilterDrillDown, FromThe2020sDecadeToOneObject) {
    AppHarness h;
    ofApp& app = h.app();
    loadCatalogue(app, generatedCatalogue());
    h.step();

    // Eight decade items would not fit seven slots; the data's seven here get a ring of eight boundaries.
    ASSERT_EQ(app.filter.levels[0].boundaryAngles.size(), 8u);
    ASSERT_TRUE(drillTo(h, 0, "2025-002A"));
    EXPECT_EQ(app.filter.levels[0].objectsBefore, indexOf(app, "2020-001A"));
    const std::vector<std::string> years = {"2020-001A", "2021-001A", "2022-001A", "2023-001A",
                                            "2024-001A", "2025-001A", "2026-001A", "2027-001AAA"};
    EXPECT_EQ(app.filter.levels[1].itemIds, years);   // closed at the catalogue's end, unfilled entries removed
    EXPECT_NEAR(ofRadToDeg(app.filter.levels[1].boundaryAngles.back()), 354, 1e-3);
    EXPECT_EQ(app.filter.levels[1].boundaryAngles.size(), years.size());

    // 2025: 260 launch numbers, most of them single objects narrower than a degree.
    ASSERT_TRUE(drillTo(h, 1, "2025-002A"));
    EXPECT_EQ(app.filter.levels[1].objectsBefore, indexOf(app, "2025-001A"));
    EXPECT_EQ(app.filter.levels[2].itemCount, 260);
    expectRingShape(app, 2, 8, 353);

    ASSERT_TRUE(drillTo(h, 2, "2025-002A"));
    EXPECT_EQ(app.filter.levels[2].objectsBefore, indexOf(app, "2025-002A"));
    EXPECT_EQ(app.filter.levels[2].selectedCount, 6);
    EXPECT_EQ(app.filter.levels[3].itemIds, (std::vector<std::string>{"2025-002A", "2025-002B", "2025-003A"}));
    expectRingShape(app, 3, 9, 352);

    ASSERT_TRUE(drillTo(h, 3, "2025-002A"));
    EXPECT_EQ(app.filter.levels[3].selectedCount, 5);
    // The designator without a second letter has an item of its own, the first.
    EXPECT_EQ(app.filter.levels[4].itemIds,
              (std::vector<std::string>{"2025-002A", "2025-002AA", "2025-002AB", "2025-002B"}));
    expectRingShape(app, 4, 12, 349);

    ASSERT_TRUE(drillTo(h, 4, "2025-002AB"));
    EXPECT_EQ(app.filter.levels[4].objectsBefore, indexOf(app, "2025-002AB"));
    EXPECT_EQ(app.filter.levels[4].selectedCount, 3);
    EXPECT_EQ(app.filter.levels[5].itemIds,
              (std::vector<std::string>{"2025-002AB", "2025-002ABA", "2025-002ABB", "2025-002B"}));
    expectRingShape(app, 5, 17, 344);

    h.out.clear();
    ASSERT_TRUE(drillTo(h, 5, "2025-002ABA"));
    h.step(2);
    EXPECT_TRUE(app.filter.levels[5].isOffsetCounted);
    EXPECT_EQ(app.filter.levels[5].objectsBefore, indexOf(app, "2025-002ABA"));
    const auto lines = h.out.lines();
    EXPECT_EQ(countLine(lines, "isSatSelected = 1"), 1);
    EXPECT_EQ(countLine(lines, "sats[numSatsBeforeSelectedLetID_3 + 1].objID = 2025-002ABB"), 1);
    EXPECT_EQ(countLine(lines, "isNumSatsBeforeSelectedLetIdAllocated_3 = 1"), 1);
}

TEST(FilterDrillDown, YearRingsOfTheFirstFullAndLastDecadeItems) {
    AppHarness h;
    ofApp& app = h.app();
    loadCatalogue(app, generatedCatalogue());
    h.step();

    // The last decade item first: fewer than ten years.
    ASSERT_TRUE(drillTo(h, 0, "2021-001A"));
    EXPECT_EQ(app.filter.levels[1].itemIds.size(), 8u);
    unchoose(h, 0);
    h.step(2);
    EXPECT_TRUE(h.out.contains("Decade deselected.\n"));
    EXPECT_FALSE(app.filter.levels[0].isReady);
    EXPECT_EQ(app.filter.levels[1].itemIds, std::vector<std::string>(11, "undefined"));
    EXPECT_TRUE(app.filter.levels[1].boundaryAngles.empty());

    // A full decade: one item per year, the last closed by the next decade's first record.
    ASSERT_TRUE(drillTo(h, 0, "1995-001A"));
    ASSERT_EQ(app.filter.levels[1].itemIds.size(), 11u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(app.filter.levels[1].itemIds[(size_t)k], std::to_string(1990 + k) + "-001A");
    EXPECT_EQ(app.filter.levels[1].itemIds[10], "2000-001A");
    EXPECT_EQ(app.filter.levels[1].boundaryAngles.size(), 11u);
    unchoose(h, 0);
    h.step(2);

    // The first decade item: 1959 and 1960 join 1958, 1969 joins 1968.
    ASSERT_TRUE(drillTo(h, 0, "1962-001A"));
    const std::vector<std::string> first = {"1957-001A", "1958-001A", "1961-001A", "1962-001A",
                                            "1963-001A", "1964-001A", "1965-001A", "1966-001A",
                                            "1967-001A", "1968-001A", "1970-001A"};
    EXPECT_EQ(app.filter.levels[1].itemIds, first);
    EXPECT_EQ(app.filter.levels[1].boundaryAngles.size(), 11u);
    EXPECT_EQ(app.filter.levels[1].itemCount, 10);

    // The 1968 item holds 1969 too.
    ASSERT_TRUE(drillTo(h, 1, "1969-002A"));
    EXPECT_EQ(app.filter.levels[1].objectsBefore, indexOf(app, "1968-001A"));
    EXPECT_EQ(app.filter.levels[1].selectedCount, indexOf(app, "1970-001A") - indexOf(app, "1968-001A"));
}

TEST(FilterDrillDown, DecadeItemsWithFewYearsStillCloseTheirYearRing) {
    AppHarness h;
    ofApp& app = h.app();
    loadCatalogue(app, records({"1995-001A", "1996-001A", "1996-001B", "1999-001A", "2000-001A", "2001-001A",
                                "2001-002A", "2002-001A"}));
    h.step();
    ASSERT_EQ(app.filter.levels[0].boundaryAngles.size(), 3u);

    ASSERT_TRUE(drillTo(h, 0, "1996-001A"));
    EXPECT_EQ(app.filter.levels[1].itemIds, (std::vector<std::string>{"1995-001A", "1996-001A", "1999-001A", "2000-001A"}));
    EXPECT_EQ(app.filter.levels[1].boundaryAngles.size(), 4u);
    h.out.clear();
    h.step(5);
    EXPECT_EQ(app.filter.levels[1].boundaryAngles.size(), 4u) << "built once, never appended to again";
    unchoose(h, 0);
    h.step(2);

    ASSERT_TRUE(drillTo(h, 0, "2002-001A"));
    EXPECT_EQ(app.filter.levels[1].itemIds,
              (std::vector<std::string>{"2000-001A", "2001-001A", "2002-001A", "2003-001AAA"}));
    // The selection's last record is the only one of its year and still gets its item.
    EXPECT_EQ(app.filter.levels[1].itemCount, 3);
}

TEST(FilterDrillDown, LaunchNumbersOfDifferentYearsInOneYearItemStayApart) {
    // The 1958 item of the first decade holds 1958, 1959 and 1960: 1958-001 and 1959-001
    // share their launch number text but are different launches. The 1970s hold enough
    // launches that the few records before 1961 lie inside the first decade item's lead.
    AppHarness h;
    ofApp& app = h.app();
    std::vector<std::string> ids = {"1957-001A", "1957-002A", "1958-001A", "1958-001B", "1959-001A", "1959-002A",
                                    "1960-001A", "1961-001A"};
    for (int n = 1; n <= 400; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "1970-%03dA", n);
        ids.push_back(id);
    }
    loadCatalogue(app, records(ids));
    ASSERT_EQ(app.filter.levels[0].itemIds, (std::vector<std::string>{"1957-001A", "1970-001A", "1971-001AAA"}));
    h.step();
    ASSERT_TRUE(drillTo(h, 0, "1958-001A"));
    ASSERT_TRUE(drillTo(h, 1, "1959-001A"));
    EXPECT_EQ(app.filter.levels[2].itemIds,
              (std::vector<std::string>{"1958-001A", "1959-001A", "1959-002A", "1960-001A", "1961-001A"}));
    EXPECT_EQ(app.filter.levels[2].boundaryAngles.size(), 5u);

    // Hovering 1959-001 highlights that launch only, not 1958-001 of the same item.
    app.arcs.levelHovered[2] = true;
    app.filter.hovered.numIdYear = 1959;
    app.filter.hovered.numIdFrom = "001";
    app.filter.isHoverCounted = false;
    app.runFilterLevels();
    EXPECT_EQ(app.filter.hoverCount, 1);
    app.arcs.levelHovered[2] = false;

    // A launch of one object selects it at once.
    h.out.clear();
    ASSERT_TRUE(drillTo(h, 2, "1959-001A"));
    EXPECT_TRUE(app.filter.isSatSelected);
    EXPECT_EQ(app.filter.levels[2].selectedCount, 1);
    EXPECT_EQ(app.filter.levels[2].objectsBefore, 4);
    const auto lines = h.out.lines();
    EXPECT_EQ(countLine(lines, "isSelectedNumIdAllocated = 1"), 1);
    EXPECT_EQ(countLine(lines, "isSatSelected = 1"), 1);
    EXPECT_EQ(countLine(lines, "sats[4].objID = 1959-001A"), 1);
    EXPECT_EQ(countLine(lines, "numSatsBeforeSelectedNumID = 4"), 1);
}

TEST(FilterDrillDown, TenYearCapHoldsInTheLastDecadeItemToo) {
    // A decade ring whose last item runs from 2010 to 2026 (as seven slots would make it).
    AppHarness h;
    ofApp& app = h.app();
    std::vector<std::string> ids;
    for (int y = 2008; y <= 2026; ++y) ids.push_back(std::to_string(y) + "-001A");
    loadCatalogue(app, records(ids));
    ASSERT_EQ(app.filter.levels[0].itemIds, (std::vector<std::string>{"2008-001A", "2010-001A", "2020-001A", "2027-001AAA"}));
    app.filter.levels[0].itemIds.erase(app.filter.levels[0].itemIds.begin() + 2);
    app.filter.levels[0].boundaryAngles.erase(app.filter.levels[0].boundaryAngles.begin() + 2);
    h.step();

    ASSERT_TRUE(drillTo(h, 0, "2015-001A"));
    ASSERT_EQ(app.filter.levels[1].itemIds.size(), 11u);
    EXPECT_EQ(app.filter.levels[1].itemIds[9], "2019-001A");
    EXPECT_EQ(app.filter.levels[1].itemIds[10], "2027-001AAA");   // the tenth item holds 2019 to 2026
    EXPECT_EQ(app.filter.levels[1].boundaryAngles.size(), 11u);
    ASSERT_TRUE(drillTo(h, 1, "2024-001A"));
    EXPECT_EQ(app.filter.levels[1].selectedCount, 8);
}


// The log lines of the letter rings: one "sats[i].objID = " line per item start (the
// literal text, no index), and ring 4's closing line, which names the launch when the
// record that closes the list still belongs to the chosen launch (the next first letter,
// or the catalogue's last record), and the year otherwise.
TEST(FilterDrillDown, LetterRingLogLines) {
    struct Case {
        const char* name;
        bool laterLaunch;            // 2025-003 follows the chosen launch
        const char* letter1;         // the first-letter item chosen
        std::vector<std::string> ring4Starts;
        const char* closing;
    };
    const Case cases[] = {
        {"closed by the next first letter", true, "2025-002A", {"2025-002A", "2025-002AA", "2025-002AB"},
         "num unique letIDs_2 in letID_1 = 3"},
        {"closed by a later launch", true, "2025-002B", {"2025-002B", "2025-002BA"},
         "num unique letIDs_2 in year = 2"},
        {"closed by the catalogue's last record", false, "2025-002B", {"2025-002B", "2025-002BA"},
         "num unique letIDs_2 in letID_1 = 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids = {"2024-001A",   "2025-001A",   "2025-002A", "2025-002AA", "2025-002AB",
                                        "2025-002ABA", "2025-002ABB", "2025-002B", "2025-002BA"};
        if (c.laterLaunch) ids.insert(ids.end(), {"2025-003A", "2025-003B"});
        AppHarness h;
        ofApp& app = h.app();
        loadCatalogue(app, records(ids));
        h.step();
        for (int L = 0; L < 3; ++L) ASSERT_TRUE(drillTo(h, L, c.letter1)) << "ring " << L;
        h.out.clear();
        ASSERT_TRUE(drillTo(h, 3, c.letter1));
        auto lines = h.out.lines();
        for (const std::string& id : c.ring4Starts) EXPECT_EQ(countLine(lines, "sats[i].objID = " + id), 1) << id;
        EXPECT_EQ(countLine(lines, c.closing), 1);
        for (const std::string& l : lines) {
            EXPECT_FALSE(startsWith(l, "sats[") && !startsWith(l, "sats[i].objID = ")) << l;
            EXPECT_FALSE(startsWith(l, "num unique letIDs_2 in ") && l != c.closing) << l;
        }

        if (std::string(c.letter1) != "2025-002A") continue;
        // Ring 5 of the item AB: its three item starts, written the same way.
        h.out.clear();
        ASSERT_TRUE(drillTo(h, 4, "2025-002AB"));
        lines = h.out.lines();
        for (const char* id : {"2025-002AB", "2025-002ABA", "2025-002ABB"})
            EXPECT_EQ(countLine(lines, std::string("sats[i].objID = ") + id), 1) << id;
        EXPECT_EQ(countLine(lines, "num unique letIDs_3 in letID_2 = 3"), 1);
    }
}

}  // namespace
