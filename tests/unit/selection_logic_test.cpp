// Orbit geometry, element-set lookup and overlay texts: the logic of a selected
// object and the overlays, without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "CatalogueDocuments.h"
#include "OrbitGeometry.h"
#include "OverlayText.h"

TEST(OrbitGeometry, FociAndAxesFollowApogeeAndPerigee) {
    // R is the Earth radius in pixels and k is km per pixel. Each case sets R = 6371 / k, as the
    // app does.
    struct Case { double R, k, apogee, perigee; };
    const Case cases[] = {
        {6371.0 / 18, 18, 420, 410},       // near-circular low orbit
        {6371.0 / 570, 570, 39700, 500},   // Molniya
        {6371.0 / 90, 90, 35786, 35786},   // geostationary: a circle
        {6371.0 / 570, 570, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apogee);
        OrbitGeometry g = OrbitGeometry::fromAltitudes(c.R, c.k, c.apogee, c.perigee);
        // Radii are in pixels: an altitude in km divided by k, added to the Earth radius.
        const double rA = c.R + c.apogee / c.k, rP = c.R + c.perigee / c.k;
        // Tolerances are relative to the radius, so the 570 km-per-pixel cases and the 18
        // km-per-pixel case are held to the same proportion.
        EXPECT_NEAR(g.semiMajor + g.focusOffset, rA, 1e-3 * rA);
        EXPECT_NEAR(g.semiMajor - g.focusOffset, rP, 1e-3 * rP);
        // The squares are formed in double from the geometry's fields, with a tolerance scaled by
        // rA².
        EXPECT_NEAR(double(g.semiMinor) * g.semiMinor,
                    double(g.semiMajor) * g.semiMajor - double(g.focusOffset) * g.focusOffset, 1e-3 * rA * rA);
        // Equal apogee and perigee give a circle, so both foci sit at the centre.
        if (c.apogee == c.perigee) EXPECT_NEAR(g.focusOffset, 0, 1e-4);
    }
}

// Each document is read into a fresh index, which is then applied to a satellite with id
// "1998-067A". Only an exact id matches, in either direction. For duplicate ids the later entry's
// inclination (20) is the one applied. Non-object array entries are passed over. A member that is
// neither text nor number leaves the object matched with inclination 0.
TEST(ElementSetIndex, ReadsOnlyExactMatchesAndSurvivesMalformedDocuments) {
    struct Case { const char* doc; bool found; double inclination; };
    const Case cases[] = {
        {R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.64","ECCENTRICITY":"0.0005"}])", true, 51.64},
        {R"([{"OBJECT_ID":"1998-067AB","INCLINATION":"12"}])", false, 0},                 // longer id
        {R"([{"OBJECT_ID":"1998-067","INCLINATION":"12"}])", false, 0},                   // shorter id
        {R"([{"OBJECT_ID":"1998-067A","INCLINATION":"10"},{"OBJECT_ID":"1998-067A","INCLINATION":"20"}])", true, 20},
        {R"({"OBJECT_ID":"1998-067A","INCLINATION":"10"})", false, 0},                    // root not an array
        {R"([1, "x", null, [], {"OBJECT_ID":"1998-067A","INCLINATION":"30"}])", true, 30},
        {R"([{"OBJECT_ID":"1998-067A","INCLINATION":{"x":1},"ECCENTRICITY":[1]}])", true, 0},
        {R"([{"OBJECT_ID":"1998-067A","INCLINATION":51.5}])", true, 51.5},                // a number member
        {R"([{"OBJECT_ID":19980670,"INCLINATION":"12"}])", false, 0},                      // id not text
        {R"([{"INCLINATION":"12"}])", false, 0},                                          // id missing
        {R"([])", false, 0},
        {"null", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        catalogue::DocumentReader reader;
        ElementSetRecords sets;
        reader.readElementSets(c.doc, sets);   // a document that is not read leaves no index
        Satellite s;
        s.objID = "1998-067A";
        // When nothing matches, the expected inclination is 0, the value these cases take for an
        // untouched Satellite.
        EXPECT_EQ(sets.index.applyTo(s), c.found);
        EXPECT_DOUBLE_EQ(s.inclination, c.inclination);
    }
}

// Ring 0 alone shows the first three characters of the id ("199"). The next two rings show the
// year and the launch number, and the deeper rings or a selected object add the letters. An id too
// short for its pieces yields empty pieces instead of failing.
TEST(OverlayText, BreadcrumbFollowsTheDeepestSelectedRing) {
    struct Case { std::deque<bool> selected; bool satSelected; const char* id; const char* text; };
    const Case cases[] = {
        {{false, false, false, false, false, false}, false, "undefined", "SELECTION:"},
        {{true, false, false, false, false, false}, false, "1990-001A", "SELECTION: 199"},
        {{true, true, false, false, false, false}, false, "1998-001A", "SELECTION: 1998"},
        {{true, true, true, false, false, false}, false, "1998-067A", "SELECTION: 1998 > 067"},
        {{true, true, true, false, false, false}, true, "1998-067A", "SELECTION: 1998 > 067 > A"},
        {{true, true, true, true, false, false}, false, "1998-067AB", "SELECTION: 1998 > 067 > AB"},
        {{true, true, true, true, true, true}, true, "1998-067ABC", "SELECTION: 1998 > 067 > ABC"},
        {{true, true, true, true, false, false}, false, "19", "SELECTION: 19 >  > "},   // short id, no crash
        {{}, false, "", "SELECTION:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OverlayText::breadcrumb(c.selected, c.satSelected, c.id), c.text);
    }
}

// 1234 of 16543 is 7.459%. A zero total gives "0%" whatever the count, and a tiny share rounds to
// "0.000%".
TEST(OverlayText, ShareTextIsFiveCharactersAndNeverNan) {
    struct Case { int count, total; const char* text; };
    const Case cases[] = {
        {1234, 16543, "7.459%"}, {16543, 16543, "100%"}, {0, 0, "0%"}, {5, 0, "0%"}, {1, 300000, "0.000%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OverlayText::shareText(OverlayText::sharePercent(c.count, c.total)), c.text);
    }
}

// d is a distance in pixels from the centre, and R ≈ 353.9. At d = 400 the altitude is (400 -
// 353.9) × 18 ≈ 830 km, which is in LEO. At 400000 km the altitude is past the 363396 bound, so no
// text is returned.
TEST(OverlayText, ZoneTooltipByDistance) {
    const float k = 18, R = 6371.0f / k;   // low-orbit zoom, R about 354 px
    struct Case { float d; const char* text; };
    const Case cases[] = {
        {10, "Earth radius: 6371km"},
        {400, "Low earth orbit (LEO): Earth's surface to 2000km"},
        {R + 3000 / k, "Medium earth orbit (MEO): 2000km to 35786km from Earth's surface"},
        {R + 100000 / k, "High earth orbit (HEO): further than35786km from Earth's surface"},
        {R + 400000 / k, ""},
        {R, ""},   // exactly on a bound: strict comparisons
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(OverlayText::zoneTooltip(c.d, R, k, 2000, 35786, 363396), c.text);
    }
}

// itemInfo returns the first row whose condition holds. Being inside the info box outranks every
// hover. A MEO band hover outranks the plain zoom-area hover.
TEST(OverlayText, ItemInfoTakesTheFirstMatchingRow) {
    OverlayText::MenuHover closedToggle;
    closedToggle.isToggleBtnHovered = true;
    OverlayText::MenuHover openToggle = closedToggle;
    openToggle.isMenuOpen = true;
    OverlayText::MenuHover zoomArea;
    zoomArea.isZoomAreaHovered = true;
    OverlayText::MenuHover meo = zoomArea;
    meo.isMeoBandHovered = true;
    OverlayText::MenuHover perigee;
    perigee.isViewAreaHovered = true;
    perigee.isPerigeeBtnHovered = true;
    OverlayText::MenuHover zoneOn;
    zoneOn.isZoneInfoModeOn = true;
    OverlayText::MenuHover zoneBtn = zoneOn;
    zoneBtn.isZoneInfoBtnHovered = true;
    struct Case { bool inBox; OverlayText::MenuHover m; const char* text; };
    const Case cases[] = {
        {true, closedToggle, "Info for the mouse-targeted item is shown here."},
        {false, closedToggle, "Maximize control menu"},
        {false, openToggle, "Minimize control menu"},
        {false, zoomArea, "Zoom to view low, medium, or high earth orbit"},
        {false, meo, "Zoom to medium earth orbit (MEO)"},
        {false, perigee, "Perigee: nearest distance satellite travels in orbit"},
        {false, zoneBtn, "Hide altitude data"},
        {false, zoneOn, "zone"},
        {false, {}, ""},
    };
    // The zone text passed in is "zone". That is what zone-info mode returns when its button is
    // not hovered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OverlayText::itemInfo(c.inBox, c.m, "zone"), c.text);
    }
}
