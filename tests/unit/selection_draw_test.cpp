// The selected object's orbit, card and back button, drawn through the recording
// renderer: where perigee and apogee land on screen, the lookup's card and log, no
// orbit without element sets, and the card and its back button kept inside the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OrbitGeometry.h"
#include "app_harness.h"
#include "filter_fixture.h"

namespace {
const ofDrawRecord* lineWithColour(const ofRecordingRenderer& r, const ofColor& c, int nth) {
    int seen = 0;
    for (const ofDrawRecord& rec : r.records)
        if (rec.kind == ofDrawRecord::Line && rec.color == c && seen++ == nth) return &rec;
    return nullptr;
}

struct OrbitCase {
    const char* name;
    double apogee, perigee, inclination, node, argOfPeri;
    float kmPerPx;
};

// Draws the orbit of one record and returns the perigee and apogee line end points.
void drawOrbit(AppHarness& h, const OrbitCase& c, ofVec3f& perigeeEnd, ofVec3f& apogeeEnd) {
    ofApp& app = h.app();
    app.kmPerPx = c.kmPerPx;
    app.earthRadiusPx = 6371.0f / c.kmPerPx;
    app.windowCenter.set(512, 384, 0);
    Satellite s;
    s.objID = "1998-067A";
    s.apogee = c.apogee;
    s.perigee = c.perigee;
    app.sats = {s};
    app.elementSets = elementSetRecordsOf(std::string(R"([{"OBJECT_ID":"1998-067A","INCLINATION":")") +
                                          ofToString(c.inclination) + R"(","RA_OF_ASC_NODE":")" +
                                          ofToString(c.node) + R"(","ARG_OF_PERICENTER":")" +
                                          ofToString(c.argOfPeri) + R"("}])")
                          .index;
    app.lookUpElementSet(0);          // the lookup frame
    ASSERT_TRUE(app.isDataAllocated_TLE);
    h.clearRecords();
    app.drawSelectedObject(SelectedOrbit::of(app.sats[0]));   // the orbit
    const ofDrawRecord* perigeeLine = lineWithColour(h.renderer(), app.palette[PaletteRole::Background], 0);
    const ofDrawRecord* apogeeLine = lineWithColour(h.renderer(), app.palette[PaletteRole::Background], 1);
    ASSERT_NE(perigeeLine, nullptr);
    ASSERT_NE(apogeeLine, nullptr);
    perigeeEnd = perigeeLine->points[1];
    apogeeEnd = apogeeLine->points[1];
}
}  // namespace

TEST(SelectedOrbit, PerigeeAndApogeeLandWhereTheElementsTurnThem) {
    // Globe spin stays 0: the harness never turns the globe before these draws.
    const OrbitCase node90{"node 90", 1000, 1000, 0, 90, 0, 18};
    const OrbitCase molniya{"molniya", 39700, 500, 63.4, 0, 270, 570};
    AppHarness h;
    ofVec3f p, a;
    drawOrbit(h, node90, p, a);
    const float rP = 6371.0f / 18 + 1000.0f / 18;
    EXPECT_NEAR(p.x, 512 - rP, 1.0);   // perigee left of the centre
    EXPECT_NEAR(p.y, 384, 1.0);
    EXPECT_NEAR(a.x, 512 + rP, 1.0);   // apogee right of it

    AppHarness h2;
    drawOrbit(h2, molniya, p, a);
    EXPECT_LT(a.y, 384 - 30);          // the long apogee arm points up the screen
    EXPECT_GT(p.y, 384);               // the perigee below the centre
}

TEST(SelectedOrbit, LookupMakesOneCardPerSelectionAndLogsIt) {
    AppHarness h;
    ofApp& app = h.app();
    Satellite s;
    s.objID = "2020-001B";
    s.objName = "TEST OBJECT";
    s.apogee = 550;
    s.perigee = 540;
    app.sats = {s};
    app.elementSets = elementSetRecordsOf(R"([{"OBJECT_ID":"2020-001B","ECCENTRICITY":"0.0001","INCLINATION":"53"}])").index;
    app.lookUpElementSet(0);
    EXPECT_EQ(app.satInfo.size(), 1u);
    EXPECT_EQ(app.sats[0].inclination, 53);
    EXPECT_TRUE(h.out.contains("satInfo.size = 1\n"));
    EXPECT_TRUE(h.out.contains("objID = 2020-001B\n"));
    EXPECT_TRUE(h.out.contains("inclination = 53\n"));
    EXPECT_TRUE(h.out.contains("isDataAllocated_TLE = 1\n"));

    // A second selection of the same object makes a second card.
    app.isDataAllocated_TLE = false;
    app.lookUpElementSet(0);
    EXPECT_EQ(app.satInfo.size(), 2u);
}

TEST(SelectedOrbit, EmptyElementSetsStillGiveTheCardAndTheWayBack) {
    AppHarness h;
    ofApp& app = h.app();
    Satellite s;
    s.objID = "2020-001B";
    app.sats = {s};
    app.elementSets = ElementSetIndex();
    app.numResults_TLE = 0;
    app.lookUpElementSet(0);
    EXPECT_TRUE(app.isDataAllocated_TLE);
    ASSERT_EQ(app.satInfo.size(), 1u);
    app.filter.isSatSelected = true;
    h.clearRecords();
    app.drawInfoCardAndBackButton();
    EXPECT_TRUE(h.renderer().hasText("< GO BACK"));
}

// A one-object launch selected through the rings, as a person would: the orbit needs an
// element set to stand on. Without any (an empty element-set document) the card and
// "< GO BACK" show and no orbit, no radius lines and no labels; with sets but none for
// this object the orbit is drawn from the record's elements as they are.
TEST(SelectedOrbit, DrawnOnlyWhenTheDownloadHasElementSets) {
    using namespace filter_fixture;
    struct Case {
        const char* name;
        std::string elementSets;
        bool isOrbitDrawn;
    };
    const Case cases[] = {
        {"an empty element-set document", "[]", false},
        {"a set for the object", R"([{"OBJECT_ID":"1998-066A","INCLINATION":"51.6"}])", true},
        {"sets, none for the object", R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        if (!h->fontDinBla36.isLoaded()) GTEST_SKIP() << "fonts not prepared (scripts/prepare-data.sh)";
        std::vector<Record> recs = records({"1990-001A", "1998-001A", "1998-066A", "1998-067A", "1999-001A"});
        recs[2].name = "TEST OBJECT";
        loadCatalogue(h.app(), recs, c.elementSets);
        h.step();
        ASSERT_TRUE(drillTo(h, 0, "1998-066A"));
        ASSERT_TRUE(drillTo(h, 1, "1998-066A"));
        ASSERT_TRUE(drillTo(h, 2, "1998-066A"));   // the launch's one object is selected
        h.step(3);
        ASSERT_TRUE(h->filter.isSatSelected);
        ASSERT_TRUE(h->isDataAllocated_TLE);
        h.clearRecords();
        h.step();

        // What the window shows, kept layers included.
        const OrbitGeometry g = OrbitGeometry::fromAltitudes(h->earthRadiusPx, h->kmPerPx, 500, 400);
        int orbitEllipses = 0, orbitLabels = 0;
        bool title = false, back = false;
        for (const ofDrawRecord& r : h.renderer().shown()) {
            if (r.kind == ofDrawRecord::Ellipse && std::fabs(r.points[1].x - 2 * g.semiMajor) < 0.01f &&
                std::fabs(r.points[1].y - 2 * g.semiMinor) < 0.01f)
                ++orbitEllipses;
            if (r.kind != ofDrawRecord::Text) continue;
            if (r.text.rfind("PERIGEE (", 0) == 0 || r.text.rfind("APOGEE (", 0) == 0) ++orbitLabels;
            title = title || r.text == "TEST OBJECT";
            back = back || r.text == "< GO BACK";
        }
        EXPECT_EQ(orbitEllipses, c.isOrbitDrawn ? 1 : 0);
        EXPECT_EQ(orbitLabels, c.isOrbitDrawn ? 2 : 0);
        EXPECT_TRUE(title);
        EXPECT_TRUE(back);
    }
}

TEST(BackButton, StaysClearOfTheBreadcrumb) {
    const ofRectangle label(0, -10, 60, 10);   // ink box at the origin
    struct Case { float breadcrumbLeft, titleWidth, expectRight; };
    const Case cases[] = {
        {990, 100, 1024 - 115 + 60},   // room: set at W - (t + 15)
        {700, 100, 685},               // pushed left: right edge 15 px left of the breadcrumb
    };
    for (const Case& c : cases) {
        const ofRectangle crumb(c.breadcrumbLeft, 20, 100, 10);
        const ofRectangle box = ofApp::backButtonBox(label, 1024, c.titleWidth, 25, crumb);
        EXPECT_NEAR(box.getMaxX(), c.expectRight, 1e-3);
        EXPECT_NEAR(box.y, 25 + 2 - 10, 1e-3);
        EXPECT_NEAR(box.width, 60, 1e-3);
    }
}

// A name or a card row too wide for the room between the open menu and the right margin
// is cut with "..." so that every glyph stays there; "< GO BACK", at the title's left
// edge, stays on screen clear of the menu and takes a release. Real names show whole.
TEST(InfoCard, TextsStayBetweenTheMenuAndTheMarginAndTheWayBackStaysReachable) {
    std::string endless;
    while (endless.size() < 3000) endless += "VERY LONG NAME ";
    struct Case {
        const char* name;
        std::string objName, launchSite;
        int width;
        bool isCut;
    };
    const Case cases[] = {
        {"a real name", "ISS (ZARYA)", "TYMSC", 1024, false},
        {"one of the longest real names", "COSMOS 2251 DEB (TRACKED)", "PKMTR", 1024, false},
        {"a 3000-character name", endless, "TYMSC", 1024, true},
        {"a 3000-character launch site", "ISS (ZARYA)", endless, 1024, true},
        {"a long name in a narrow window", "COSMOS 2251 DEB (TRACKED)", "PKMTR", 640, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness::Options options;
        options.width = c.width;
        AppHarness h(options);
        if (!h->fontDinBla36.isLoaded()) GTEST_SKIP() << "fonts not prepared (scripts/prepare-data.sh)";
        Satellite s;
        s.objID = "2020-001B";
        s.objName = c.objName;
        s.launchSite = c.launchSite;
        s.apogee = 550;
        s.perigee = 540;
        h->sats = {s};
        h->phase = Phase::MainView;
        h->isSatDataAllocated = true;
        h->lookUpElementSet(0);
        h->filter.isSatSelected = true;
        h.step();
        h.clearRecords();
        h.step();

        // The card's texts: its title and its four rows.
        const float left = ControlMenu::openRightEdge(), right = (float)c.width;
        int cardTexts = 0, cut = 0;
        for (const ofDrawRecord* t : h.renderer().ofKind(ofDrawRecord::Text)) {
            bool isCard = t->text.compare(0, 10, c.objName, 0, 10) == 0;
            for (const char* row : {"OBJECT TYPE:", "OWNERSHIP:", "LAUNCH SITE:", "LAUNCH DATE:"})
                isCard = isCard || t->text.rfind(row, 0) == 0;
            if (!isCard) continue;
            ++cardTexts;
            if (t->text.size() >= 3 && t->text.compare(t->text.size() - 3, 3, "...") == 0) ++cut;
            const long outside = std::count_if(t->glyphs.begin(), t->glyphs.end(), [&](const ofRectangle& g) {
                return g.getMinX() < left || g.getMaxX() > right;
            });
            EXPECT_EQ(outside, 0) << t->text.substr(0, 40) << " from x " << t->glyphs.front().getMinX();
        }
        EXPECT_EQ(cardTexts, 5);
        EXPECT_EQ(cut, c.isCut ? 1 : 0);
        EXPECT_EQ(h->satInfo.back()->title, c.objName);   // the record's name, whole in the log
        if (!c.isCut) EXPECT_TRUE(h.renderer().hasText(c.objName));

        const ofRectangle back = h->backBtnRect;
        EXPECT_GE(back.getMinX() - 5, left);
        EXPECT_LE(back.getMaxX() + 5, (float)c.width);
        EXPECT_TRUE(h.renderer().hasText("< GO BACK"));
        h.out.clear();
        h.release((int)back.getCenter().x, (int)back.getCenter().y);
        EXPECT_EQ(h.out.countLine("isReleased_backBtn = 1"), 1);
    }
}
