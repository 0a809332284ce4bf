// The unfiltered catalogue view (lines, tips, thinning, decade hover and collection)
// and the filter ring layer (circles, names, hovered item text and range).
#include <gtest/gtest.h>

#include "filter_fixture.h"

using namespace filter_fixture;

namespace {

struct DrawnLine {
    int index;        // the record whose fixed angle the line points at, -1 none
    float inner, outer;
    ofColor color;
};

// Lines that start on the Earth's rim (in one colour, when given), matched to the
// records by their angle.
std::vector<DrawnLine> objectLines(AppHarness& h, const ofColor* only = nullptr) {
    ofApp& app = h.app();
    std::vector<DrawnLine> out;
    const ofVec3f c = app.windowCenter;
    for (const ofDrawRecord* r : h.renderer().ofKind(ofDrawRecord::Line)) {
        const float inner = r->points[0].distance(c), outer = r->points[1].distance(c);
        if (std::fabs(inner - app.earthRadiusPx) > 0.01f || (only && r->color != *only)) continue;
        const double a = std::atan2(r->points[1].y - c.y, r->points[1].x - c.x);
        int index = -1;
        for (size_t i = 0; i < app.filter.satAngles.size(); ++i)
            if (std::fabs(std::remainder(a - app.filter.satAngles[i], TWO_PI)) < 1e-4) index = (int)i;
        out.push_back({index, inner, outer, r->color});
    }
    return out;
}

std::vector<int> indices(const std::vector<DrawnLine>& lines) {
    std::vector<int> out;
    for (const auto& l : lines) out.push_back(l.index);
    return out;
}

// Indices of the records that are ring L's circle (an outline around the centre).
std::vector<size_t> ringCircleIndices(AppHarness& h, int L) {
    std::vector<size_t> out;
    const auto& recs = h.renderer().records;
    for (size_t k = 0; k < recs.size(); ++k) {
        const ofDrawRecord& r = recs[k];
        if (r.kind == ofDrawRecord::Ellipse && std::fabs(r.points[0].x - h->windowCenter.x) < 1e-3f &&
            std::fabs(r.points[0].y - h->windowCenter.y) < 1e-3f &&
            std::fabs(r.points[1].x / 2 - (h->earthRadiusPx - (50 * L + 50))) < 0.01f)
            out.push_back(k);
    }
    return out;
}

class CatalogueView : public ::testing::Test {
protected:
    void load(const std::vector<Record>& recs) {
        loadCatalogue(h.app(), recs);
        h.step();
        h.clearRecords();
    }
    void zoomTo(float kmPerPx) {
        h->kmPerPx = kmPerPx;
        h->earthRadiusPx = 6371.0f / kmPerPx;
        h.step();   // the update sets the zoom state from the zoom
        h.clearRecords();
        h.step();
    }
    // Moves the mouse onto item i of ring L as the ring drawing places it.
    void hoverItem(int L, int i) {
        const std::vector<float>& a = ringAngles(h.app(), L);
        double a0 = a[(size_t)i - 1], a1 = a[(size_t)i];
        if (a1 < a0) a1 += TWO_PI;
        const double mid = (a0 + a1) / 2 - (L >= 1 ? HALF_PI : 0);
        const float r0 = (float)(int)(h->earthRadiusPx - (50 * L + 50)) + 35;
        h.moveMouse((int)std::lround(h->windowCenter.x + r0 * std::cos(mid)),
                    (int)std::lround(h->windowCenter.y + r0 * std::sin(mid)));
        h.step(2);   // the rings learn the mouse, then the drawn arc finds it under it
    }
    AppHarness h;
};

TEST_F(CatalogueView, RecordZeroPointsUpAndTheZoomThinsTheLines) {
    std::vector<Record> recs = records({"1990-001A", "1990-002A", "1990-003A", "1990-004A", "1990-005A", "1990-006A"});
    const double apogees[] = {500, 2000, 2000.5, 30000, 700, 800};
    for (size_t i = 0; i < recs.size(); ++i) recs[i].apogee = apogees[i];
    load(recs);
    h.step();
    const ofColor lineColour(h->palette[PaletteRole::Light], 64);
    const auto low = objectLines(h, &lineColour);
    EXPECT_EQ(indices(low), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Record 0 straight up from the rim to its apogee.
    const ofVec3f c = h->windowCenter;
    const ofDrawRecord* first = h.renderer().ofKind(ofDrawRecord::Line)[0];
    for (const ofDrawRecord* r : h.renderer().ofKind(ofDrawRecord::Line))
        if (std::fabs(r->points[0].distance(c) - h->earthRadiusPx) < 0.01f) { first = r; break; }
    EXPECT_NEAR(first->points[0].x, c.x, 1e-3);
    EXPECT_NEAR(first->points[1].x, c.x, 1e-3);
    EXPECT_NEAR(first->points[1].y, c.y - (500 / 18.0 + h->earthRadiusPx), 1e-2);
    EXPECT_EQ(first->color, ofColor(h->palette[PaletteRole::Light], 64));

    struct Case {
        float kmPerPx;
        std::vector<int> drawn;
    } cases[] = {{90, {0, 2, 4}}, {570, {2, 3}}, {18, {0, 1, 2, 3, 4, 5}}};
    for (const Case& z : cases) {
        zoomTo(z.kmPerPx);
        EXPECT_EQ(indices(objectLines(h, &lineColour)), z.drawn) << z.kmPerPx << " km per pixel";
    }
}

// The first main-view frame after a load runs the record pass: its objects are drawn
// from the next frame on.
TEST_F(CatalogueView, TheRecordPassFrameDrawsNoObject) {
    setUpDocuments(h.app(), catalogueDocument(records({"1990-001A", "1990-002A", "1991-001A"})));
    h->phase = Phase::MainView;
    h->kmPerPx = 18;
    h->zoom.zoomState = Zoom::Low;
    const ofColor lineColour(h->palette[PaletteRole::Light], 64);
    h.clearRecords();
    h.step();
    ASSERT_TRUE(h->isSatDataAllocated);
    EXPECT_TRUE(objectLines(h, &lineColour).empty());
    h.clearRecords();
    h.step();
    EXPECT_EQ(indices(objectLines(h, &lineColour)), (std::vector<int>{0, 1, 2}));
}

TEST_F(CatalogueView, ApogeeAndPerigeeViewDrawsBothLinesAndTips) {
    std::vector<Record> recs = records({"1990-001A", "1990-002A"});
    recs[0].perigee = 300;
    load(recs);
    h->viewState = OrbitView::Both;
    h.step();
    const ofColor lineColour(h->palette[PaletteRole::Light], 64);
    EXPECT_EQ(objectLines(h, &lineColour).size(), 4u);
    int tips = 0;
    for (const ofDrawRecord* r : h.renderer().ofKind(ofDrawRecord::Rectangle)) tips += r->color == h->palette[PaletteRole::Highlight];
    EXPECT_EQ(tips, 4);

    h->viewState = OrbitView::Perigee;
    h.clearRecords();
    h.step();
    const auto lines = objectLines(h, &lineColour);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].outer, 300 / 18.0 + h->earthRadiusPx, 1e-2);
}

TEST_F(CatalogueView, HoveringADecadeHighlightsAndCountsItsObjects) {
    load(records({"1989-001A", "1990-001A", "1995-001A", "1999-001A", "2000-001A", "2001-001A"}));
    ofApp& app = h.app();
    app.arcs.levelHovered[0] = true;
    app.filter.hovered.yearFrom = 1990;
    app.filter.hovered.yearTo = 2000;
    for (int frame = 0; frame < 2; ++frame) {
        h.clearRecords();
        app.runUnfilteredBlock();
        app.drawUnfilteredLines();
        EXPECT_EQ(app.filter.hoverCount, 3) << "counted once per hover";
        EXPECT_TRUE(app.filter.isHoverCounted);
    }
    std::vector<ofColor> colours;
    for (const ofDrawRecord* r : h.renderer().ofKind(ofDrawRecord::Line)) colours.push_back(r->color);
    const ofColor hi(app.palette[PaletteRole::Highlight], 50), dim(app.palette[PaletteRole::Light], 15);
    EXPECT_EQ(colours, (std::vector<ofColor>{dim, hi, hi, hi, dim, dim}));

    app.arcs.levelHovered[0] = false;
    app.isAltitudeDataShown = true;
    h.clearRecords();
    app.runUnfilteredBlock();
        app.drawUnfilteredLines();
    EXPECT_EQ(app.filter.hoverCount, 0);
    EXPECT_FALSE(app.filter.isHoverCounted);
    for (const ofDrawRecord* r : h.renderer().ofKind(ofDrawRecord::Line)) EXPECT_EQ(r->color, dim);
}

TEST_F(CatalogueView, ChoosingADecadeCollectsItInOneFrame) {
    load(records({"1979-001A", "1979-002A", "1980-001A", "1985-001A", "1985-001B", "1989-001A", "1990-001A"}));
    ofApp& app = h.app();
    choose(h, 0, "1985-001A");
    h.out.clear();
    h.step();
    EXPECT_TRUE(app.filter.levels[0].isReady);
    EXPECT_EQ(app.filter.levels[0].objectsBefore, 2);
    EXPECT_EQ(app.filter.levels[0].selectedCount, 4);
    ASSERT_EQ(app.filter.levels[0].selectedAngles.size(), 4u);
    for (size_t j = 0; j < 4; ++j) EXPECT_NEAR(app.filter.levels[0].selectedAngles[j], app.filter.satAngles[2 + j], 1e-9);
    EXPECT_EQ(h.out.countLine("final numSelectedDecade = 4"), 1);
    for (const auto& l : objectLines(h)) EXPECT_NE(l.color, ofColor(app.palette[PaletteRole::Light], 64)) << "the unfiltered block drew";
    h.step();
    EXPECT_FALSE(app.filter.isUnfiltered);
}

TEST_F(CatalogueView, RingLayerDrawsNamesArcsAndTheHoveredDecade) {
    load(records({"1985-001A", "1989-001A", "1990-001A", "1992-001A", "1995-012A", "1996-001A", "1999-001A",
                  "2000-001A", "2003-001A"}));
    ofApp& app = h.app();
    h.step();
    ASSERT_EQ(app.filter.levels[0].boundaryAngles.size(), 4u);   // three decade items
    EXPECT_EQ(ringCircleIndices(h, 0).size(), 1u) << "ring 0's circle once per ring";
    EXPECT_TRUE(h.renderer().hasText("Decade"));

    hoverItem(0, 2);
    EXPECT_TRUE(h.renderer().hasText("Click to filter"));
    // The circle lies over the earlier items' texts, as the last of one copy per item did.
    h.clearRecords();
    h.step();
    const std::vector<size_t> circle = ringCircleIndices(h, 0);
    const auto& recs = h.renderer().records;
    size_t prompt = recs.size();
    for (size_t k = 0; k < recs.size(); ++k)
        if (recs[k].kind == ofDrawRecord::Text && recs[k].text == "Click to filter") prompt = k;
    ASSERT_EQ(circle.size(), 1u);
    ASSERT_LT(prompt, recs.size());
    EXPECT_GT(circle[0], prompt);
    EXPECT_EQ(app.filter.hovered.yearFrom, 1990);
    EXPECT_EQ(app.filter.hovered.yearTo, 2000);

    // Choose it: the rings are built; hovering the chosen item offers the way back.
    ASSERT_TRUE(drillTo(h, 0, "1995-012A"));
    h.clearRecords();
    hoverItem(0, 2);
    EXPECT_TRUE(h.renderer().hasText("Click to go back"));
    EXPECT_FALSE(h.renderer().hasText("Click to filter"));

    hoverItem(1, 3);
    EXPECT_TRUE(h.renderer().hasText("Year"));
    EXPECT_TRUE(h.renderer().hasText("Click to filter"));
    EXPECT_EQ(app.filter.hovered.yearFrom, 1995);
    EXPECT_EQ(app.filter.hovered.yearTo, 1996);

    // No ring while an object is selected or away from the low-orbit zoom.
    for (int variant = 0; variant < 2; ++variant) {
        app.filter.isSatSelected = variant == 0;
        app.zoom.zoomState = variant == 0 ? Zoom::Low : Zoom::Medium;
        h.clearRecords();
        app.drawFilterRings();
        EXPECT_TRUE(h.renderer().records.empty()) << "variant " << variant;
    }
}

// A ring's circle, gap marks and name are the same for every item: drawn once per ring.
// A selected ring that is not hovered shows them in the grey at alpha 150 once per item;
// from eight items on those layers leave the grey itself, which one opaque copy draws.
TEST_F(CatalogueView, RingPiecesAreDrawnOncePerRingInTheColourOfTheirLayers) {
    load(records({"1990-001A", "2000-001A"}));
    struct Case {
        const char* name;
        int L, items;
        bool selected, hovered;
        size_t copies;
        int alpha;
    } cases[] = {
        {"busiest launch ring, not selected", 2, 229, false, false, 1, 255},
        {"busiest launch ring, selected and hovered", 2, 229, true, true, 1, 255},
        {"busiest launch ring, selected", 2, 229, true, false, 1, 255},
        {"eight letters, selected", 3, 8, true, false, 1, 255},
        {"seven letters, selected", 3, 7, true, false, 7, 150},
        {"one year, selected", 1, 1, true, false, 1, 150},
        {"three decades, selected", 0, 3, true, false, 3, 150},
    };
    ofApp& app = h.app();
    const ofColor grey = app.palette[PaletteRole::Mid];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> angles;
        std::vector<std::string> ids;
        for (int i = 0; i <= c.items; ++i) {
            angles.push_back((float)(0.2 + 5.8 * i / c.items));
            char id[16];
            std::snprintf(id, sizeof id, "1998-%03dA", i + 1);
            ids.push_back(id);
        }
        app.arcs.levelSelected[(size_t)c.L] = c.selected;
        app.ringHovered.assign(6, false);
        app.ringHovered[(size_t)c.L] = c.hovered;
        h.clearRecords();
        app.drawFilterRingItems(angles, ids, c.L);
        const std::vector<size_t> circles = ringCircleIndices(h, c.L);
        ASSERT_EQ(circles.size(), c.copies);
        for (size_t k : circles) EXPECT_EQ(h.renderer().records[k].color, ofColor(grey, c.alpha));
        const std::string name = c.L == 0 ? "Decade" : c.L == 1 ? "Year" : c.L == 2 ? "Num ID" : "Let ID";
        int names = 0;
        for (const std::string& t : h.renderer().texts()) names += t == name;
        EXPECT_EQ(names, (int)c.copies);
        app.arcs.levelSelected[(size_t)c.L] = false;
    }
}

TEST_F(CatalogueView, HoveredLaunchSetsItsNumberRange) {
    load(records({"1998-001A", "1998-067A", "1998-067B", "1998-068A", "1998-069A", "1999-001A"}));
    ofApp& app = h.app();
    ASSERT_TRUE(drillTo(h, 0, "1998-067A"));
    ASSERT_TRUE(drillTo(h, 1, "1998-067A"));
    hoverItem(2, 2);
    EXPECT_EQ(app.filter.hovered.numIdFrom, "067");
    EXPECT_EQ(app.filter.hovered.numIdTo, "068");
    EXPECT_TRUE(h.renderer().hasText("Num ID"));

    // The objects of the hovered launch are highlighted, the others dimmed.
    h.clearRecords();
    h.step();
    int highlighted = 0;
    for (const auto& l : objectLines(h)) highlighted += l.color == app.palette[PaletteRole::Highlight];
    EXPECT_EQ(highlighted, 2);
    EXPECT_EQ(app.filter.hoverCount, 2);
}

}  // namespace
