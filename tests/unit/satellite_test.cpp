// The designator keys each record gets once at load, and the record's reset.
#include <gtest/gtest.h>

#include "Satellite.h"

namespace {

struct KeyCase {
    const char* id;
    int year, decade, number;
    const char letters[3];
};

TEST(Satellite, ParseDesignatorKeysFromEveryShapeOfId) {
    const KeyCase cases[] = {
        {"1958-002B", 1958, 195, 2, {'B', 0, 0}},
        {"1999-025AB", 1999, 199, 25, {'A', 'B', 0}},
        {"2024-315ABC", 2024, 202, 315, {'A', 'B', 'C'}},   // recent years pass 250 launches
        {"2020-001A", 2020, 202, 1, {'A', 0, 0}},
        {"2019", 2019, 201, 0, {0, 0, 0}},                  // no launch number, no letters
        {"19", 0, 0, 0, {0, 0, 0}},                         // too short to hold a year
        {"", 0, 0, 0, {0, 0, 0}},
        {"undefined", 0, 0, 0, {'d', 0, 0}},                // no digits where the numbers go
        {"19X8-0A2C", 0, 0, 0, {'C', 0, 0}},                // non-digits read as no value
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.id);
        Satellite s;
        s.objID = c.id;
        s.parseDesignator();
        EXPECT_EQ(s.launchYear, c.year);
        EXPECT_EQ(s.launchDecade, c.decade);
        EXPECT_EQ(s.launchNumber, c.number);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s.pieceLetters[k], c.letters[k]) << "letter " << k;
    }
}

TEST(Satellite, ParseAgainReplacesTheKeysOfTheOldId) {
    Satellite s;
    s.objID = "2024-315ABC";
    s.parseDesignator();
    s.objID = "1960-002B";
    s.parseDesignator();
    EXPECT_EQ(s.launchYear, 1960);
    EXPECT_EQ(s.launchNumber, 2);
    EXPECT_EQ(s.pieceLetters[0], 'B');
    EXPECT_EQ(s.pieceLetters[1], 0);
    EXPECT_EQ(s.pieceLetters[2], 0);
}

TEST(Satellite, SetupResetsOnlyTheAltitudesTheIdAndTheLaunchDate) {
    Satellite s;
    s.apogee = 700;
    s.perigee = 650;
    s.objName = "ISS (ZARYA)";
    s.objID = "1998-067A";
    s.country = "ISS";
    s.launchDate = "1998-11-20";
    s.eccentricity = 0.0004;
    s.setup();
    EXPECT_EQ(s.apogee, 0);
    EXPECT_EQ(s.perigee, 0);
    EXPECT_EQ(s.objID, "undefined");
    EXPECT_EQ(s.launchDate, "undefined");
    EXPECT_EQ(s.objName, "ISS (ZARYA)");
    EXPECT_EQ(s.country, "ISS");
    EXPECT_EQ(s.eccentricity, 0.0004);
}

}  // namespace
