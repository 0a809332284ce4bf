// Polylines: arcs, the even-odd inside test and drawing as connected lines.
#include "ofPolyline.h"

#include <cmath>

#include "ofGraphics.h"
#include "ofRenderer.h"

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
}

// Shared by ofPolyline::arc and ofPath's arcs: appends the arc's points, first and last included.
void ofAppendArcPoints(std::vector<ofVec3f>& out, const ofVec3f& centre, float radiusX, float radiusY,
                       float angleBegin, float angleEnd, bool clockwise, int circleResolution) {
    double begin = angleBegin;
    double end = angleEnd;
    // Walk with growing (clockwise) or shrinking angle; a sweep never exceeds one turn.
    if (clockwise) {
        if (end < begin) end += 360.0 * std::ceil((begin - end) / 360.0);
        if (end - begin > 360.0) end = begin + 360.0;
    } else {
        if (end > begin) end -= 360.0 * std::ceil((end - begin) / 360.0);
        if (begin - end > 360.0) end = begin - 360.0;
    }
    double sweep = end - begin;
    int resolution = circleResolution > 0 ? circleResolution : 1;
    int segments = (int)std::ceil(resolution * std::fabs(sweep) / 360.0 - 1e-6);
    if (segments < 1) segments = 1;
    out.reserve(out.size() + segments + 1);
    for (int i = 0; i <= segments; ++i) {
        // The last point is computed from angleEnd itself so the arc ends exactly there.
        double a = (i == segments ? end : begin + sweep * i / segments) * kDegToRad;
        out.emplace_back((float)(centre.x + radiusX * std::cos(a)), (float)(centre.y + radiusY * std::sin(a)),
                         centre.z);
    }
}

void ofPolyline::arc(const ofVec3f& centre, float radiusX, float radiusY, float angleBegin, float angleEnd,
                     bool clockwise, int circleResolution) {
    ofAppendArcPoints(points_, centre, radiusX, radiusY, angleBegin, angleEnd, clockwise, circleResolution);
}

bool ofPolyline::inside(float x, float y) const {
    // Even-odd rule: count crossings of a ray towards +x with the closed outline. Edges are
    // half-open so that a point on an edge shared by two shapes lies in exactly one of them:
    // for an axis-aligned box that is (left, right] x (top, bottom].
    bool in = false;
    size_t n = points_.size();
    if (n < 3) return false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const ofVec3f& a = points_[i];
        const ofVec3f& b = points_[j];
        if ((a.y < y) != (b.y < y)) {
            float crossX = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x <= crossX) in = !in;
        }
    }
    return in;
}

void ofPolyline::draw() const {
    if (points_.size() < 2) return;
    ofGetRenderer().polyline(ofGetDrawState(), points_, closed_);
}
