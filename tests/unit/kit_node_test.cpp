// Nodes (accumulating rotations, Euler heading), the UV sphere, lights and materials.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <memory>

#include "of3d.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"

namespace {

const double kPi = 3.14159265358979323846;

// Twelve 30-degree turns about y. The y angle must keep rising past 90 and jump from 180 to -150
// instead of folding back towards 0, while x and z stay at zero.
TEST(Node, HeadingKeepsTurningPastNinetyDegrees) {
    ofNode node;
    // 30 degrees a step about the vertical axis: the heading grows through 90 and wraps at 180.
    const float expected[] = {30, 60, 90, 120, 150, 180, -150, -120, -90, -60, -30, 0};
    for (float e : expected) {
        node.rotate(30, 0, 1, 0);
        ofVec3f euler = node.getOrientationEuler();
        EXPECT_NEAR(euler.y, e, 1e-3) << "after reaching " << e;
        EXPECT_NEAR(euler.x, 0, 1e-3);
        EXPECT_NEAR(std::fabs(euler.z), 0, 1e-3);
    }
    node.resetOrientation();
    // This is the overload taking an ofVec3f axis. A single -100 degree turn reads back as -100.
    node.rotate(-100, ofVec3f(0, 1, 0));
    EXPECT_NEAR(node.getOrientationEuler().y, -100, 1e-3);
}

TEST(Node, RotationsAccumulateInTheParentFrame) {
    ofNode node;
    node.rotate(90, 1, 0, 0);
    // Worked through for the x axis: Rx(90) leaves x where it is, then Ry(90) sends x to -z, which
    // gives (0, 0, -1) below.
    node.rotate(90, 0, 1, 0);   // applied after, about the parent's y axis: R = Ry * Rx
    ofVec3f x = node.getOrientationMatrix().transformDirection({1, 0, 0});
    EXPECT_NEAR(x.x, 0, 1e-6);
    EXPECT_NEAR(x.y, 0, 1e-6);
    EXPECT_NEAR(x.z, -1, 1e-6);
    ofVec3f y = node.getOrientationMatrix().transformDirection({0, 1, 0});
    EXPECT_NEAR(y.x, 1, 1e-6);   // Rx takes y to z, Ry takes z to x

    ofNode placed;
    placed.setPosition(100, 50, 0);
    placed.rotate(90, 0, 1, 0);
    // The local transform rotates first and then translates. (10, 0, 0) turns to (0, 0, -10), then
    // shifts by (100, 50, 0) to (100, 50, -10).
    ofVec3f p = placed.getLocalTransform().transformPoint({10, 0, 0});
    EXPECT_NEAR(p.x, 100, 1e-4);
    EXPECT_NEAR(p.y, 50, 1e-4);
    EXPECT_NEAR(p.z, -10, 1e-4);
    EXPECT_EQ(placed.getX(), 100);
}

TEST(Node, LongSpinStaysARotation) {
    ofNode node;
    // The loop makes 300000 small rotations, with each pair about x cancelling out. Accumulated
    // rounding must not stretch or shear the matrix, so its columns have to stay unit length.
    for (int i = 0; i < 100000; ++i) {
        node.rotate(0.37f, 0, 1, 0);
        node.rotate(0.01f, -1, 0, 0);
        node.rotate(-0.01f, -1, 0, 0);
    }
    const ofMat4& m = node.getOrientationMatrix();
    for (int c = 0; c < 3; ++c) {
        ofVec3f col(m(0, c), m(1, c), m(2, c));
        EXPECT_NEAR(col.length(), 1, 1e-5) << "column " << c;
    }
    // This is the dot product of columns 0 and 2, which is zero when they stay perpendicular.
    EXPECT_NEAR(m(0, 0) * m(0, 2) + m(1, 0) * m(1, 2) + m(2, 0) * m(2, 2), 0, 1e-5);
}

// A globe standing still is turned by zero degrees every frame: its orientation must stay
// the same bit for bit, or a picture kept of it would never be shown.
TEST(Node, NoTurnLeavesTheOrientationBitForBit) {
    ofNode node;
    for (int i = 0; i < 50; ++i) {
        node.rotate(7.3f + i * 0.41f, 0, 1, 0);
        node.rotate(3.1f, -1, 0, 0);
        node.rotate(1.7f, 0.3f, 0.2f, 0.9f);
    }
    // This copy is taken before the zero turns, so the comparison below is against the exact
    // earlier floats.
    const ofMat4 before = node.getOrientationMatrix();
    for (int i = 0; i < 10; ++i) node.rotate(0, 0, 1, 0);
    // std::equal compares every float of m exactly, not within a tolerance.
    EXPECT_TRUE(std::equal(std::begin(before.m), std::end(before.m), std::begin(node.getOrientationMatrix().m)));
}

TEST(Sphere, UvSphereGeometry) {
    ofSpherePrimitive sphere;
    sphere.setRadius(50);
    sphere.setResolution(24);
    const auto& v = sphere.vertices();
    const auto& idx = sphere.indices();
    // Resolution 24 gives 12 rings. That means 13 rows from pole to pole, each with 25 columns,
    // because the seam column is repeated at u = 0 and u = 1.
    ASSERT_EQ(v.size(), 13u * 25u) << "12 rings, 24 segments, seam and poles duplicated";
    for (const auto& p : v) {
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 50, 1e-3);
        // The normals are unit vectors along the position, so a normal times the radius gives back
        // the point.
        EXPECT_NEAR(p.nx * 50, p.x, 1e-3);
        EXPECT_NEAR(p.ny * 50, p.y, 1e-3);
        EXPECT_NEAR(p.nz * 50, p.z, 1e-3);
        EXPECT_GE(p.u, 0.f);
        EXPECT_LE(p.u, 1.f);
        EXPECT_GE(p.v, 0.f);
        EXPECT_LE(p.v, 1.f);
    }
    // v is 0 at +y and 1 at -y; u is 0.5 facing +z and grows towards +x.
    EXPECT_NEAR(v.front().y, 50, 1e-4);
    EXPECT_EQ(v.front().v, 0);
    EXPECT_NEAR(v.back().y, -50, 1e-4);
    EXPECT_EQ(v.back().v, 1);
    // Row 6 of rows 0..12 is the equator. Column 12 of columns 0..24 has u = 12 / 24 = 0.5.
    const ofMeshVertex& front = v[6 * 25 + 12];   // equator, middle of the seam range
    EXPECT_NEAR(front.u, 0.5, 1e-6);
    EXPECT_NEAR(front.z, 50, 1e-3);
    EXPECT_GT(v[6 * 25 + 13].x, 0) << "u grows towards +x";

    ASSERT_EQ(idx.size() % 3, 0u);
    double area = 0;
    for (size_t i = 0; i < idx.size(); i += 3) {
        ASSERT_LT(idx[i + 2], v.size());
        const ofMeshVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
        ofVec3f ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
        // This is the cross product of two edges. Its dot with the centroid is positive only when
        // the triangle winds outwards, and half its length is the triangle's area.
        ofVec3f n(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        ofVec3f centroid((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
        EXPECT_GT(n.x * centroid.x + n.y * centroid.y + n.z * centroid.z, 0) << "faces outwards";
        area += n.length() / 2;
    }
    // The flat triangles fall a little short of the true sphere area 4πr², so a 3% tolerance is
    // allowed at 24 segments.
    EXPECT_NEAR(area, 4 * kPi * 50 * 50, 4 * kPi * 50 * 50 * 0.03);

    sphere.setResolution(180);
    // Resolution 180 gives 90 rings, so 91 rows of 181 columns.
    EXPECT_EQ(sphere.vertices().size(), 91u * 181u) << "a new resolution rebuilds the mesh";
}

// Keeps what the last mesh call was given.
class MeshRenderer : public ofRecordingRenderer {
public:
    ofDrawState state;
    ofMaterialState material;
    std::vector<ofLightState> lights;
    ofColor ambient;
    bool smooth = false;
    size_t vertexCount = 0;
    // The recording base is called first so ofKind(Mesh) still sees the draw. Copies of the state,
    // material, lights, ambient colour and smoothing flag are then kept, and only the last call's
    // values survive.
    void mesh(const ofDrawState& s, const std::vector<ofMeshVertex>& v, const std::vector<uint32_t>& i,
              const ofMaterialState& m, const std::vector<ofLightState>& l, const ofColor& ga, bool sm,
              bool closed) override {
        ofRecordingRenderer::mesh(s, v, i, m, l, ga, sm, closed);
        state = s;
        material = m;
        lights = l;
        ambient = ga;
        smooth = sm;
        vertexCount = v.size();
    }
};

class LightingTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts from reset graphics state with the recorder installed, so every draw
        // lands in rec.
        ofResetGraphicsState();
        rec = std::make_shared<MeshRenderer>();
        ofSetRenderer(rec);
    }
    void TearDown() override {
        ofSetRenderer(nullptr);
        // These put back the global ambient colour and smooth lighting that tests here change, so
        // tests run afterwards start from those values.
        ofSetGlobalAmbientColor(ofColor(51, 51, 51));
        ofSetSmoothLighting(true);
    }
    std::shared_ptr<MeshRenderer> rec;
};

TEST_F(LightingTest, SphereDrawsWithNodeTransformTextureMaterialAndLights) {
    ofSetGlobalAmbientColor(ofColor(204, 204, 204));
    ofSetSmoothLighting(true);
    ofLight light;
    light.setDiffuseColor(ofColor(102, 102, 102));
    light.setPosition(1, 2, 3);
    ofMaterial material;
    material.setShininess(50);
    material.setEmissiveColor(ofColor(50, 50, 50));

    // The light is enabled under a (5, 6, 0) translate. Its eye position (1, 2, 3) becomes (6, 8,
    // 3) at that moment, and popping the matrix afterwards does not move it.
    ofPushMatrix();
    ofTranslate(5, 6, 0);
    light.enable();
    ofPopMatrix();
    EXPECT_TRUE(light.getIsEnabled());

    ofSpherePrimitive sphere;
    sphere.setResolution(24);
    sphere.setPosition(512, 384, 0);
    // Texture 7 is bound with the flipped flag, which the draw state carries through to the
    // renderer.
    ofBindTexture(7, true);
    material.begin();
    // This translate applies after material.begin and before the draw, so the sphere at x 512 is
    // recorded at x 522.
    ofTranslate(10, 0, 0);
    sphere.draw();
    material.end();
    ofUnbindTexture();

    auto meshes = rec->ofKind(ofDrawRecord::Mesh);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->points[0], ofVec3f(522, 384, 0)) << "node position under the current modelview";
    EXPECT_EQ(meshes[0]->texture, 7u);
    EXPECT_TRUE(rec->state.boundTextureFlipped);
    EXPECT_EQ(rec->vertexCount, sphere.vertices().size());
    EXPECT_TRUE(rec->material.active);
    EXPECT_EQ(rec->material.shininess, 50);
    EXPECT_EQ(rec->material.emissive, ofColor(50, 50, 50));
    ASSERT_EQ(rec->lights.size(), 1u);
    EXPECT_EQ(rec->lights[0].eyePosition, ofVec3f(6, 8, 3)) << "fixed by the modelview at enable()";
    EXPECT_EQ(rec->lights[0].diffuse, ofColor(102, 102, 102));
    EXPECT_EQ(rec->ambient, ofColor(204, 204, 204));
    EXPECT_TRUE(rec->smooth);

    EXPECT_FALSE(ofGetActiveMaterial().active) << "end() restores the default material";
    light.disable();
    EXPECT_TRUE(ofGetActiveLights().empty());
}

TEST_F(LightingTest, LightSlotsAreFreedWithTheirLights) {
    std::vector<std::unique_ptr<ofLight>> lights;
    // Eight enabled lights take all the slots the check below expects. The ninth enable then
    // prints an error and leaves that light disabled.
    for (int i = 0; i < 8; ++i) {
        lights.push_back(std::make_unique<ofLight>());
        lights.back()->enable();
    }
    EXPECT_EQ(ofGetActiveLights().size(), 8u);
    testing::internal::CaptureStderr();
    ofLight extra;   // no slot left: harmless, lights nothing
    extra.enable();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(extra.getIsEnabled());
    // Destroying the last light must free its slot. That is what lets `again` enable and bring the
    // count back to eight.
    lights.pop_back();
    EXPECT_EQ(ofGetActiveLights().size(), 7u);
    ofLight again;
    EXPECT_FALSE(again.getIsEnabled()) << "a reused slot starts disabled";
    again.enable();
    EXPECT_EQ(ofGetActiveLights().size(), 8u);
}

}  // namespace
