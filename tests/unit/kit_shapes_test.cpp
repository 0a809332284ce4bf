// Polyline arcs and the even-odd inside test; path arcs, tessellation and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ofGraphics.h"
#include "ofPath.h"
#include "ofPolyline.h"
#include "ofRecordingRenderer.h"

namespace {

const double kPi = 3.14159265358979323846;

// Angle of p about c in degrees, in [0, 360).
double angleOf(const ofVec3f& p, const ofVec3f& c = {}) {
    // atan2 gives (-180, 180] degrees. Adding 360 to negatives folds the result into [0, 360).
    double a = std::atan2(p.y - c.y, p.x - c.x) * 180 / kPi;
    return a < 0 ? a + 360 : a;
}

struct ArcCase {
    const char* name;
    float begin, end;
    bool clockwise;
    int resolution;
    size_t points;        // first and last included
    double midAngle;      // where the middle point lies
};

TEST(PolylineArc, DirectionSweepAndResolution) {
    // Resolution counts segments per full turn, so a sweep gets sweep / 360 × resolution segments
    // plus one point. For example, 330 degrees at 120 gives 110 segments and 111 points, and a
    // sweep shorter than one segment still keeps its two end points. Clockwise here means the
    // angle grows, as 270 -> 90 passes through 0.
    const ArcCase cases[] = {
        {"right half, growing 270 -> 90", 270, 90, true, 180, 91, 0},
        {"right half, shrinking 90 -> 270", 90, 270, false, 180, 91, 0},
        {"quarter 180 -> 270", 180, 270, true, 20, 6, 225},
        {"across zero, growing", 350, 20, true, 120, 11, 5},
        {"across zero, shrinking", 20, 350, false, 120, 11, 5},
        {"the long way round", 20, 350, true, 120, 111, 185},
        {"full turn", 0, 360, true, 20, 21, 180},
        {"more than a turn is one turn", 270, 990, true, 40, 41, 90},
        {"zero sweep", 45, 45, true, 20, 2, 45},
        {"sweep below one segment", 10, 10.5f, true, 120, 2, 10.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ofPolyline line;
        ofVec3f centre(100, 50);
        line.arc(centre, 30, 30, c.begin, c.end, c.clockwise, c.resolution);
        ASSERT_EQ(line.size(), c.points);
        // Adding 360 before fmod makes a begin angle compare correctly with angleOf's [0, 360)
        // range.
        EXPECT_NEAR(angleOf(line[0], centre), std::fmod(c.begin + 360.0, 360.0), 1e-3);
        // The arc ends exactly on the end angle, with no rounding drift.
        ofVec3f last = line[line.size() - 1];
        EXPECT_NEAR(last.x, centre.x + 30 * std::cos(c.end * kPi / 180), 1e-4);
        EXPECT_NEAR(last.y, centre.y + 30 * std::sin(c.end * kPi / 180), 1e-4);
        // Only odd point counts have a single middle point. With 91 points, index 45 sits half a
        // sweep in: 270 + 90 lands on 0.
        if (c.points % 2 == 1) {
            EXPECT_NEAR(angleOf(line[c.points / 2], centre), c.midAngle, 1e-3);
        }
        for (size_t i = 0; i < line.size(); ++i) EXPECT_NEAR(line[i].distance(centre), 30, 1e-3);
    }
}

TEST(PolylineArc, EllipticRadiiAndDefaultDirection) {
    ofPolyline line;
    // With no direction given, the arc grows from 270 through 0 to 90. Index 45 lies at angle 0,
    // where x is the 190 x radius, and index 90 lies at 90 degrees, where y is the 17.5 y radius.
    line.arc(ofVec3f(0, 0), 190, 17.5f, 270, 90, 180);   // clockwise by default
    EXPECT_NEAR(line[0].y, -17.5f, 1e-4);
    EXPECT_NEAR(line[45].x, 190, 1e-3);
    EXPECT_NEAR(line[90].y, 17.5f, 1e-4);
}

// The outline of a band between two half-ellipses (outer arc out, inner arc back).
ofPolyline halfBand(float ox, float oy, float ix, float iy) {
    ofPolyline p;
    p.setClosed(true);
    // The outer half-ellipse is traced growing through 0 on the right, then the inner one comes
    // back shrinking. The closed outline is the band, with the inner half-ellipse as its hollow.
    p.arc(ofVec3f(0, 0), ox, oy, 270, 90, true, 180);
    p.arc(ofVec3f(0, 0), ix, iy, 90, 270, false, 180);
    return p;
}

// A sector of an annulus: outer radius from a0 to a1 - 1 growing, inner radius back.
ofPolyline ringArc(float inner, float outer, float a0, float a1) {
    ofPolyline p;
    p.setClosed(true);
    // The outer arc stops at a1 - 1. So ringArc(80, 100, 30, 61) spans 30..60 degrees, leaving a
    // one-degree gap before a1.
    p.arc(ofVec3f(0, 0), outer, outer, a0, a1 - 1, true, 120);
    p.arc(ofVec3f(0, 0), inner, inner, a1 - 1, a0, false, 120);
    return p;
}

ofVec3f polar(float r, float deg) {
    return {(float)(r * std::cos(deg * kPi / 180)), (float)(r * std::sin(deg * kPi / 180))};
}

TEST(PolylineInside, BandsRingArcsAndEvenOdd) {
    // The medium band's inner radii equal the low band's outer radii, so a point of one is not in
    // the other. The low band's inner radius 35 / 6 leaves (2, 0) in the hollow.
    const ofPolyline low = halfBand(75, 175.f / 18, 35.f / 6, 35.f / 6);
    const ofPolyline medium = halfBand(132.5f, 245.f / 18, 75, 175.f / 18);
    const ofPolyline sector = ringArc(80, 100, 30, 61);          // 30 .. 60 degrees
    const ofPolyline wrapped = ringArc(80, 100, 350, 21);        // 350 .. 20, across 0
    ofPolyline star;                                              // pentagram: its core is outside
    // Vertices 144 degrees apart join into a five-pointed star whose edges cross. A ray from the
    // centre crosses two edges, so even-odd counts the centre as outside.
    for (int i = 0; i < 5; ++i) star.addVertex(polar(50, -90 + i * 144));
    // The box spans 20..40 by 300..320. The neighbour is shifted 20 to the right, so the two share
    // the x = 40 edge.
    ofPolyline box, neighbour;
    for (const ofVec3f& p : {ofVec3f(20, 300), ofVec3f(40, 300), ofVec3f(40, 320), ofVec3f(20, 320)}) {
        box.addVertex(p);
        neighbour.addVertex(p + ofVec3f(20, 0));
    }

    const struct {
        const char* name;
        const ofPolyline* shape;
        ofVec3f point;
        bool inside;
    } cases[] = {
        {"low band middle", &low, {40, 0}, true},
        {"planet is in no band", &low, {2, 0}, false},
        {"low band point is not in the medium band", &medium, {40, 0}, false},
        {"medium band", &medium, {100, 0}, true},
        {"left of the bands", &medium, {-10, 0}, false},
        {"sector middle", &sector, polar(90, 45), true},
        {"sector, inside the inner radius", &sector, polar(70, 45), false},
        {"sector, outside the outer radius", &sector, polar(105, 45), false},
        {"sector, in the one-degree gap", &sector, polar(90, 60.5f), false},
        {"sector, before its start", &sector, polar(90, 29), false},
        {"wrapped sector at 0", &wrapped, polar(90, 0), true},
        {"wrapped sector at 355", &wrapped, polar(90, 355), true},
        {"wrapped sector at 25", &wrapped, polar(90, 25), false},
        {"wrapped sector at 180", &wrapped, polar(90, 180), false},
        {"star point", &star, polar(40, -90), true},
        {"star core, crossed twice", &star, {0, 0}, false},
        // Edges are half-open: (left, right] x (top, bottom], so neighbours never share a point.
        {"box left edge", &box, {20, 310}, false},
        {"box right edge", &box, {40, 310}, true},
        {"box top edge", &box, {30, 300}, false},
        {"box bottom edge", &box, {30, 320}, true},
        {"neighbour's left edge is this box's right edge", &neighbour, {40, 310}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shape->inside(c.point), c.inside) << c.name;
    // An empty polyline contains no point.
    EXPECT_FALSE(ofPolyline().inside(0, 0));
}

// Area of the triangles, and whether a point is covered by any of them.
double triangleArea(const std::vector<ofVec3f>& t) {
    double a = 0;
    // Half the absolute cross product of two edges gives each triangle's area. One or two trailing
    // points that make no full triangle are ignored.
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        a += std::fabs((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y)) / 2;
    return a;
}
bool covered(const std::vector<ofVec3f>& t, ofVec3f p) {
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        auto side = [&](const ofVec3f& a, const ofVec3f& b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        double d1 = side(t[i], t[i + 1]), d2 = side(t[i + 1], t[i + 2]), d3 = side(t[i + 2], t[i]);
        // A point lies in a triangle when it is on the same side of all three edges. Zero counts
        // on both sides, so points exactly on an edge count as covered.
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
    }
    return false;
}
// Area of a simple closed outline (shoelace).
double outlineArea(const std::vector<ofVec3f>& p) {
    double a = 0;
    // j trails i by one and starts at the last vertex, so the closing edge from the last point
    // back to the first is included.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += (p[j].x * p[i].y - p[i].x * p[j].y);
    return std::fabs(a) / 2;
}

TEST(PathTessellation, ConcaveBandFillsExactlyItsOutline) {
    ofPath band;
    band.setCircleResolution(60);
    band.moveTo(0, 0);
    // moveTo at the centre puts a spoke along x = 0 before and after the arcs. The spoke encloses
    // no area, so the expected value is the band alone: the outer half-ellipse area π/2·a·b minus
    // the inner one.
    band.arc(ofVec3f(0, 0), 132.5f, 245.f / 18, 270, 90);
    band.arcNegative(ofVec3f(0, 0), 75, 175.f / 18, 90, 270);
    band.close();
    const auto& tris = band.getTessellation();
    ASSERT_FALSE(tris.empty());
    EXPECT_EQ(tris.size() % 3, 0u);
    double expected = kPi / 2 * (132.5 * 245.0 / 18 - 75 * 175.0 / 18);
    // The triangles must cover exactly what the outline bounds, within 0.01 of its shoelace area.
    EXPECT_NEAR(triangleArea(tris), outlineArea(band.getOutline()[0].getVertices()), 1e-2);
    EXPECT_NEAR(triangleArea(tris), expected, expected * 0.01);
    EXPECT_TRUE(covered(tris, {100, 0}));
    EXPECT_FALSE(covered(tris, {40, 0})) << "the concave hollow stays empty";
}

TEST(PathTessellation, RingArcFromTheCentreAddsNoArea) {
    ofPath p;
    p.setCircleResolution(120);
    p.moveTo(0, 0);
    p.arc(ofVec3f(0, 0), 100, 100, 30, 59);
    p.arcNegative(ofVec3f(0, 0), 80, 80, 59, 30);
    p.close();
    // The outer arc runs 30 to 59, so the sector is 29/360 of the annulus between radii 80 and
    // 100.
    double expected = 29.0 / 360 * kPi * (100 * 100 - 80 * 80);
    EXPECT_NEAR(triangleArea(p.getTessellation()), expected, expected * 0.01);
    EXPECT_FALSE(covered(p.getTessellation(), polar(40, 45)));
    EXPECT_TRUE(covered(p.getTessellation(), polar(90, 45)));
    // Rounding leaves the spoke to the centre a needle of no area: it is not drawn.
    for (const ofVec3f& v : p.getTessellation()) EXPECT_GT(v.length(), 79.f);
}

TEST(PathTessellation, FullSweepIsAWholeDisc) {
    // Sweeps one float step above and below 360 must still give the whole 120-segment polygon,
    // with area n/2·r²·sin(2π/n), and not lose a segment.
    const float sweeps[] = {360, 360.00003f, 359.99997f};
    for (float sweep : sweeps) {
        SCOPED_TRACE(sweep);
        ofPath pie;
        pie.setCircleResolution(120);
        pie.moveTo(565, 65);
        pie.arc(ofVec3f(565, 65), 20, 20, 270, 270 + sweep);
        pie.close();
        const auto& tris = pie.getTessellation();
        double polygon = 120 / 2.0 * 20 * 20 * std::sin(2 * kPi / 120);
        EXPECT_NEAR(triangleArea(tris), polygon, polygon * 0.001);
        // No wedge missing at the seam, straight up from the centre.
        EXPECT_TRUE(covered(tris, {565.5f, 50}));
        EXPECT_TRUE(covered(tris, {564.5f, 50}));
    }
}

TEST(PathTessellation, OddWindingMakesHolesAndIsCached) {
    ofPath p;
    // Both squares are wound the same way, so a nonzero fill rule would fill the hole. An empty
    // centre and an area of 6400 - 1600 = 4800 show the odd rule.
    for (float s : {40.f, 20.f}) {   // square with a square hole, both drawn the same way round
        p.moveTo(-s, -s);
        p.lineTo(s, -s);
        p.lineTo(s, s);
        p.lineTo(-s, s);
        p.close();
    }
    const auto* first = &p.getTessellation();
    EXPECT_NEAR(triangleArea(*first), 80 * 80 - 40 * 40, 1e-3);
    EXPECT_FALSE(covered(*first, {0, 0}));
    size_t n = first->size();
    // The same address and size on a second call show the cached triangles are returned rather
    // than rebuilt.
    EXPECT_EQ(&p.getTessellation(), first);
    EXPECT_EQ(p.getTessellation().size(), n);
    p.clear();
    EXPECT_TRUE(p.getTessellation().empty()) << "a change drops the cached triangles";
}

class PathDrawTest : public testing::Test {
protected:
    void SetUp() override {
        ofResetGraphicsState();
        rec = std::make_shared<ofRecordingRenderer>();
        ofSetRenderer(rec);
    }
    void TearDown() override { ofSetRenderer(nullptr); }
    std::shared_ptr<ofRecordingRenderer> rec;
};

TEST_F(PathDrawTest, FilledPathUsesItsOwnColourAndKeepsTheCurrentOne) {
    // The current colour is set before the draw. The triangles must use the path's fill colour,
    // and the current colour must be unchanged afterwards.
    ofSetColor(10, 20, 30, 40);
    ofPath p;
    p.setFilled(true);
    p.setFillColor(ofColor(102, 102, 102, 128));
    p.moveTo(0, 0);
    p.lineTo(10, 0);
    p.lineTo(10, 10);
    p.close();
    ofPushMatrix();
    ofTranslate(100, 200);
    p.draw();
    ofPopMatrix();
    auto tris = rec->ofKind(ofDrawRecord::Triangles);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0]->color, ofColor(102, 102, 102, 128));
    // One closed triangle gives three points, each shifted by the (100, 200) translate.
    ASSERT_EQ(tris[0]->points.size(), 3u);
    for (const auto& v : tris[0]->points) {
        EXPECT_GE(v.x, 100);
        EXPECT_GE(v.y, 200);
    }
    EXPECT_EQ(ofGetDrawState().color, ofColor(10, 20, 30, 40));
}

TEST_F(PathDrawTest, OutlinePathDrawsItsSubPathsInTheStrokeStyle) {
    ofPath p;
    p.setFilled(false);
    p.setStrokeColor(ofColor(255, 0, 0));
    p.setStrokeWidth(3);
    p.moveTo(0, 0);
    p.lineTo(10, 0);
    p.moveTo(0, 5);
    p.lineTo(10, 5);
    // draw(1, 1) offsets the path by (1, 1), so the second sub-path at y 5 is recorded at 6. The
    // two moveTo calls give two polylines, and since the path is not filled there are no
    // triangles.
    p.draw(1, 1);
    auto lines = rec->ofKind(ofDrawRecord::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->color, ofColor(255, 0, 0));
    EXPECT_EQ(lines[0]->lineWidth, 3);
    EXPECT_FLOAT_EQ(lines[1]->points[0].y, 6);
    EXPECT_TRUE(rec->ofKind(ofDrawRecord::Triangles).empty());
}

TEST_F(PathDrawTest, PolylineDrawsThroughTheRenderer) {
    ofSetColor(1, 2, 3);
    ofPolyline line;
    line.setClosed(true);
    // A 90-degree arc at resolution 4 is a single segment, so two points. The line is drawn in the
    // current colour.
    line.arc(ofVec3f(0, 0), 5, 5, 0, 90, true, 4);
    line.draw();
    auto lines = rec->ofKind(ofDrawRecord::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->points.size(), 2u);
    EXPECT_EQ(lines[0]->color, ofColor(1, 2, 3));
}

}  // namespace
