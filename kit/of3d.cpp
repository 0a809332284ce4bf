// Node orientation, the UV sphere's mesh, and the shared lighting slots that
// lights and materials switch on the renderer.
#include "of3d.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ofGraphics.h"
#include "ofUtils.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLightSlots = 8;   // the fixed-function pipeline's lights

struct LightingState {
    std::array<ofLightState, kLightSlots> slots;
    std::array<bool, kLightSlots> taken{};
    std::vector<ofLightState> active;   // the enabled slots, in slot order
    ofMaterialState material;           // inactive until a material begins
    ofColor globalAmbient{51, 51, 51, 255};   // GL's default, 0.2 grey
    bool smoothLighting = true;
    bool backFaceCulling = true;

    void refresh() {
        active.clear();
        for (int i = 0; i < kLightSlots; ++i)
            if (taken[i] && slots[i].enabled) active.push_back(slots[i]);
    }
};

LightingState& lighting() {
    static LightingState state;
    return state;
}

double toDeg(double rad) { return rad * 180.0 / kPi; }

}  // namespace

// ---------------------------------------------------------------- node

void ofNode::setPosition(float x, float y, float z) { position_.set(x, y, z); }

void ofNode::rotate(float degrees, float ax, float ay, float az) {
    // No turn leaves the orientation as it is, bit for bit (a kept picture of it stays valid).
    if (degrees == 0 || (ax == 0 && ay == 0 && az == 0)) return;
    orientation_ = ofMat4::rotation(degrees, ax, ay, az) * orientation_;
    // A spin that runs for hours accumulates rounding: keep the columns orthonormal.
    float* m = orientation_.m;
    auto normalise = [](float* c) {
        float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (len > 0) c[0] /= len, c[1] /= len, c[2] /= len;
    };
    float* x = m;
    float* y = m + 4;
    float* z = m + 8;
    normalise(x);
    float d = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
    for (int i = 0; i < 3; ++i) y[i] -= d * x[i];
    normalise(y);
    z[0] = x[1] * y[2] - x[2] * y[1];
    z[1] = x[2] * y[0] - x[0] * y[2];
    z[2] = x[0] * y[1] - x[1] * y[0];
}

void ofNode::resetOrientation() { orientation_.setIdentity(); }

ofVec3f ofNode::getOrientationEuler() const {
    // The orientation read as R = Ry(y) * Rx(x) * Rz(z): the heading y comes from where the
    // local z axis points in the xz plane, so it turns all the way round instead of folding at 90.
    const ofMat4& r = orientation_;
    double y = std::atan2(r(0, 2), r(2, 2));
    double x = std::atan2(-r(1, 2), std::sqrt(r(0, 2) * r(0, 2) + r(2, 2) * r(2, 2)));
    double z = std::atan2(r(1, 0), r(1, 1));
    auto wrap = [](double deg) { return deg <= -180.0 ? deg + 360.0 : deg; };
    return {(float)wrap(toDeg(x)), (float)wrap(toDeg(y)), (float)wrap(toDeg(z))};
}

ofMat4 ofNode::getLocalTransform() const {
    return ofMat4::translation(position_.x, position_.y, position_.z) * orientation_;
}

// ---------------------------------------------------------------- sphere

void ofSpherePrimitive::setRadius(float r) {
    if (r != radius_) dirty_ = true;
    radius_ = r;
}

void ofSpherePrimitive::setResolution(int res) {
    if (res < 3) res = 3;
    if (res != resolution_) dirty_ = true;
    resolution_ = res;
}

void ofSpherePrimitive::build() const {
    // UV sphere: `resolution_` segments around, half as many rings from pole to pole.
    // u runs 0..1 around, 0.5 facing +z, growing towards +x; v runs 0 at +y to 1 at -y, so on
    // the kit's y-down screen a texture bound with its flip flag shows its top row at the top.
    const int segments = resolution_;
    const int rings = std::max(2, resolution_ / 2);
    vertices_.clear();
    indices_.clear();
    vertices_.reserve((size_t)(rings + 1) * (segments + 1));
    for (int i = 0; i <= rings; ++i) {
        double v = (double)i / rings;
        double phi = kPi * v;
        double sp = std::sin(phi), cp = std::cos(phi);
        for (int j = 0; j <= segments; ++j) {
            double u = (double)j / segments;
            double theta = 2 * kPi * (u - 0.5);
            double nx = sp * std::sin(theta), ny = cp, nz = sp * std::cos(theta);
            vertices_.push_back({(float)(radius_ * nx), (float)(radius_ * ny), (float)(radius_ * nz), (float)nx,
                                 (float)ny, (float)nz, (float)u, (float)v});
        }
    }
    indices_.reserve((size_t)rings * segments * 6);
    const uint32_t stride = (uint32_t)segments + 1;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            uint32_t a = (uint32_t)i * stride + (uint32_t)j, b = a + stride;
            // Counter-clockwise seen from outside; the triangles that collapse at the poles are left out.
            if (i != 0) indices_.insert(indices_.end(), {a, b, a + 1});
            if (i != rings - 1) indices_.insert(indices_.end(), {a + 1, b, b + 1});
        }
    }
    dirty_ = false;
}

const std::vector<ofMeshVertex>& ofSpherePrimitive::vertices() const {
    if (dirty_) build();
    return vertices_;
}

const std::vector<uint32_t>& ofSpherePrimitive::indices() const {
    if (dirty_) build();
    return indices_;
}

void ofSpherePrimitive::draw() const {
    ofDrawState state = ofGetDrawState();
    state.modelview = state.modelview * getLocalTransform();
    ofGetRenderer().mesh(state, vertices(), indices(), ofGetActiveMaterial(), ofGetActiveLights(),
                         ofGetGlobalAmbientColor(), ofGetSmoothLighting(), ofGetBackFaceCulling());
}

// ---------------------------------------------------------------- lights

ofLight::ofLight() : slot_(-1) {
    LightingState& L = lighting();
    for (int i = 0; i < kLightSlots; ++i) {
        if (!L.taken[i]) {
            L.taken[i] = true;
            L.slots[i] = ofLightState();
            slot_ = i;
            return;
        }
    }
    ofLogError("ofLight", "no free light: at most 8 lights exist at a time");
}

ofLight::~ofLight() {
    if (slot_ < 0) return;
    LightingState& L = lighting();
    L.taken[slot_] = false;
    L.slots[slot_] = ofLightState();
    L.refresh();
}

void ofLight::setDiffuseColor(const ofColor& c) {
    if (slot_ < 0) return;
    lighting().slots[slot_].diffuse = c;
    lighting().refresh();
}

void ofLight::setSpecularColor(const ofColor& c) {
    if (slot_ < 0) return;
    lighting().slots[slot_].specular = c;
    lighting().refresh();
}

void ofLight::setAmbientColor(const ofColor& c) {
    if (slot_ < 0) return;
    lighting().slots[slot_].ambient = c;
    lighting().refresh();
}

void ofLight::enable() const {
    if (slot_ < 0) return;
    // Like glLight's position: fixed in eye space by the modelview of this moment.
    ofLightState& s = lighting().slots[slot_];
    s.enabled = true;
    s.eyePosition = ofGetDrawState().modelview.transformPoint(position_);
    lighting().refresh();
}

void ofLight::disable() const {
    if (slot_ < 0) return;
    lighting().slots[slot_].enabled = false;
    lighting().refresh();
}

bool ofLight::getIsEnabled() const { return slot_ >= 0 && lighting().slots[slot_].enabled; }

// ---------------------------------------------------------------- materials and globals

void ofMaterial::begin() const {
    lighting().material = state_;
    lighting().material.active = true;
}

void ofMaterial::end() const { lighting().material = ofMaterialState(); }

const std::vector<ofLightState>& ofGetActiveLights() { return lighting().active; }
const ofMaterialState& ofGetActiveMaterial() { return lighting().material; }
const ofColor& ofGetGlobalAmbientColor() { return lighting().globalAmbient; }
bool ofGetSmoothLighting() { return lighting().smoothLighting; }
void ofSetGlobalAmbientColor(const ofColor& c) { lighting().globalAmbient = c; }
void ofSetSmoothLighting(bool smooth) { lighting().smoothLighting = smooth; }
bool ofGetBackFaceCulling() { return lighting().backFaceCulling; }
void ofSetBackFaceCulling(bool cull) { lighting().backFaceCulling = cull; }
