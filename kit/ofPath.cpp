// Paths: sub-paths of lines and arcs, and fills tessellated with the GLU tessellator.
#include "ofPath.h"

#include <GL/glu.h>

#include <algorithm>
#include <deque>

#include "ofGraphics.h"
#include "ofMatrix.h"
#include "ofRenderer.h"
#include "ofUtils.h"

// From ofPolyline.cpp: the arc's points, first and last included.
void ofAppendArcPoints(std::vector<ofVec3f>& out, const ofVec3f& centre, float radiusX, float radiusY,
                       float angleBegin, float angleEnd, bool clockwise, int circleResolution);

#ifdef GLAPIENTRY
#define TESS_CALLBACK GLAPIENTRY
#else
#define TESS_CALLBACK
#endif

namespace {

// State of one tessellation: the triangles come out as GL_TRIANGLES because an edge-flag
// callback is installed; vertices made at intersections live in `extra`.
struct TessContext {
    std::vector<ofVec3f>* out;
    std::deque<GLdouble> extra;   // 3 doubles per new vertex; a deque keeps their addresses
    bool failed = false;
};

void TESS_CALLBACK tessBegin(GLenum, void*) {}
void TESS_CALLBACK tessEdgeFlag(GLboolean, void*) {}
void TESS_CALLBACK tessEnd(void*) {}

void TESS_CALLBACK tessVertex(void* vertex, void* data) {
    auto* ctx = static_cast<TessContext*>(data);
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    ctx->out->emplace_back((float)v[0], (float)v[1], (float)v[2]);
}

void TESS_CALLBACK tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** outData, void* data) {
    auto* ctx = static_cast<TessContext*>(data);
    for (int i = 0; i < 3; ++i) ctx->extra.push_back(coords[i]);
    *outData = &ctx->extra[ctx->extra.size() - 3];
}

void TESS_CALLBACK tessError(GLenum, void* data) { static_cast<TessContext*>(data)->failed = true; }

// Removes triangles flatter than 1/10000 of their longest edge. A spoke drawn out and back
// along one ray (a sector started at its centre) encloses no area, but rounding leaves such
// needles, which can light stray pixels far from the shape.
void dropSlivers(std::vector<ofVec3f>& tris) {
    size_t kept = 0;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const ofVec3f &a = tris[i], &b = tris[i + 1], &c = tris[i + 2];
        ofVec3f ab = b - a, ac = c - a, bc = c - b;
        ofVec3f n(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        double longest = std::max({ab.length(), ac.length(), bc.length()});
        double height = longest > 0 ? n.length() / longest : 0;   // twice the area over the base
        if (longest == 0 || height < longest * 1e-4) continue;
        tris[kept++] = a;
        tris[kept++] = b;
        tris[kept++] = c;
    }
    tris.resize(kept);
}

// Fills the outlines with the odd winding rule into triangles (3 vertices each).
void tessellate(const std::vector<ofPolyline>& outlines, std::vector<ofVec3f>& out) {
    out.clear();
    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        ofLogError("ofPath", "could not create a tessellator");
        return;
    }
    TessContext ctx;
    ctx.out = &out;
    using Callback = void(TESS_CALLBACK*)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, (Callback)tessBegin);
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, (Callback)tessEdgeFlag);
    gluTessCallback(tess, GLU_TESS_END_DATA, (Callback)tessEnd);
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, (Callback)tessVertex);
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, (Callback)tessCombine);
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, (Callback)tessError);
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0, 0, 1);

    // The tessellator keeps pointers to the input coordinates until gluTessEndPolygon.
    std::vector<GLdouble> coords;
    size_t total = 0;
    for (const auto& line : outlines) total += line.size();
    coords.reserve(total * 3);

    gluTessBeginPolygon(tess, &ctx);
    for (const auto& line : outlines) {
        if (line.size() < 3) continue;
        gluTessBeginContour(tess);
        for (const auto& p : line.getVertices()) {
            coords.push_back(p.x);
            coords.push_back(p.y);
            coords.push_back(p.z);
            gluTessVertex(tess, &coords[coords.size() - 3], &coords[coords.size() - 3]);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (ctx.failed || out.size() % 3 != 0) {
        out.clear();
        return;
    }
    dropSlivers(out);
}

}  // namespace

void ofPath::clear() {
    outline_.clear();
    dirty_ = true;
}

void ofPath::moveTo(float x, float y, float z) {
    // A new sub-path; an empty current one is reused.
    if (outline_.empty() || outline_.back().size() > 0) outline_.emplace_back();
    outline_.back().addVertex(x, y, z);
    dirty_ = true;
}

void ofPath::lineTo(float x, float y, float z) {
    if (outline_.empty() || outline_.back().isClosed()) {
        // After close() drawing goes on in a new sub-path that starts where the last one began.
        ofPolyline next;
        if (!outline_.empty() && outline_.back().size() > 0) next.addVertex(outline_.back()[0]);
        outline_.push_back(next);
    }
    outline_.back().addVertex(x, y, z);
    dirty_ = true;
}

void ofPath::arc(const ofVec3f& centre, float radiusX, float radiusY, float angleBegin, float angleEnd) {
    arcImpl(centre, radiusX, radiusY, angleBegin, angleEnd, true);
}

void ofPath::arcNegative(const ofVec3f& centre, float radiusX, float radiusY, float angleBegin, float angleEnd) {
    arcImpl(centre, radiusX, radiusY, angleBegin, angleEnd, false);
}

void ofPath::arcImpl(const ofVec3f& c, float rx, float ry, float a0, float a1, bool positive) {
    std::vector<ofVec3f> pts;
    ofAppendArcPoints(pts, c, rx, ry, a0, a1, positive, circleResolution_);
    // The first arc point is joined to the current point by lineTo.
    for (const auto& p : pts) lineTo(p.x, p.y, p.z);
}

void ofPath::close() {
    if (!outline_.empty()) outline_.back().setClosed(true);
    dirty_ = true;
}

void ofPath::setFilled(bool filled) { filled_ = filled; }
void ofPath::setFillColor(const ofColor& c) { fillColor_ = c; }
void ofPath::setStrokeColor(const ofColor& c) { strokeColor_ = c; }
void ofPath::setStrokeWidth(float w) { strokeWidth_ = w; }
void ofPath::setCircleResolution(int res) { circleResolution_ = res > 0 ? res : 1; }

const std::vector<ofPolyline>& ofPath::getOutline() const { return outline_; }

const std::vector<ofVec3f>& ofPath::getTessellation() const {
    if (dirty_) {
        tessellate(outline_, tessellation_);
        dirty_ = false;
    }
    return tessellation_;
}

void ofPath::draw() const { draw(0, 0); }

void ofPath::draw(float x, float y) const {
    // Drawn with a copy of the current state: the global colour is never touched.
    ofDrawState state = ofGetDrawState();
    if (x != 0 || y != 0) state.modelview = state.modelview * ofMat4::translation(x, y, 0);
    if (filled_) {
        const auto& tris = getTessellation();
        if (!tris.empty()) ofGetRenderer().triangles(state, tris, fillColor_);
    } else {
        state.color = strokeColor_;
        state.fill = false;
        if (strokeWidth_ > 0) state.lineWidth = strokeWidth_;
        for (const auto& line : outline_) {
            if (line.size() >= 2) ofGetRenderer().polyline(state, line.getVertices(), line.isClosed());
        }
    }
}
