// Which triangles the kit's renderer takes for facing the viewer, under the projections and
// model-views the kit uses: the faces it skips of a closed mesh must be the hidden ones.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "of3d.h"
#include "ofFacing.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"

namespace {

const char* name(ofFacing f) {
    switch (f) {
    case ofFacing::Front: return "front";
    case ofFacing::Back: return "back";
    case ofFacing::EdgeOn: return "edge-on";
    case ofFacing::BehindEye: return "behind the eye";
    }
    return "?";
}

// The same triangle wound the other way round.
ofFacing reversed(ofFacing f) {
    return f == ofFacing::Front ? ofFacing::Back : f == ofFacing::Back ? ofFacing::Front : f;
}

// The kit's own window set-ups, 1024 x 768 pixels, y down.
struct KitScreens {
    ofMat4 ortho, perspective;
    KitScreens() {
        ofSetRenderer(std::make_shared<ofRecordingRenderer>());
        ofResetGraphicsState();
        ofSetupScreenOrtho(1024, 768, -1000, 1000);   // as the globe is drawn
        ortho = ofGetDrawState().projection;
        ofSetupScreenPerspective(1024, 768, 60, 0, 0);
        perspective = ofGetDrawState().projection;
        ofResetGraphicsState();
    }
};

const ofMat4 kOrthoYUp = ofMat4::ortho(-2, 2, -2, 2, -10, 10);
const ofMat4 kPerspectiveYUp = ofMat4::perspective(60, 4.f / 3, 0.1f, 100);
const ofMat4 kIdentity;

}  // namespace

TEST(KitFacing, TrianglesUnderEachProjectionAndModelView) {
    const KitScreens screens;
    struct Case {
        const char* name;
        ofMat4 modelview, projection;
        ofVec3f a, b, c;   // counter-clockwise seen from the side that is the solid's outside
        ofFacing facing;
    };
    // Unit triangle in the xy plane; its outside is +z, towards an eye looking down -z.
    const ofVec3f o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
    // The same on the kit's screens, in pixels (y down).
    const ofVec3f so{100, 100, 0}, sx{200, 100, 0}, sy{100, 200, 0};
    const Case cases[] = {
        {"orthographic, y up", kIdentity, kOrthoYUp, o, x, y, ofFacing::Front},
        {"orthographic, y down (the kit's screen)", kIdentity, screens.ortho, so, sx, sy, ofFacing::Front},
        {"perspective, y up", ofMat4::translation(0, 0, -5), kPerspectiveYUp, o, x, y, ofFacing::Front},
        {"perspective, y down (the kit's screen)", kIdentity, screens.perspective, so, sx, sy, ofFacing::Front},
        {"turned half a turn: its back to the eye", ofMat4::rotation(180, 0, 1, 0), kOrthoYUp, o, x, y,
         ofFacing::Back},
        // A wall at x = 1 beside the line of sight, its outside towards the axis: seen from
        // the eye in perspective, edge-on in parallel projection.
        {"perspective: a wall beside the eye, seen", kIdentity, kPerspectiveYUp, {1, 0, -4}, {1, 1, -5},
         {1, 0, -6}, ofFacing::Front},
        {"orthographic: the same wall, edge-on", kIdentity, kOrthoYUp, {1, 0, -4}, {1, 1, -5}, {1, 0, -6},
         ofFacing::EdgeOn},
        // A mirror turns the solid's outside with it: the winding on the screen turns, the facing does not.
        {"mirrored model-view (x)", ofMat4::scaling(-1, 1, 1), kOrthoYUp, o, x, y, ofFacing::Front},
        {"mirrored model-view on the kit's perspective screen", ofMat4::translation(512, 384, 0) *
         ofMat4::scaling(1, -1, 1), screens.perspective, so, sx, sy, ofFacing::Front},
        // Mirrored in depth, the same corners land where they were, but the outside now faces away.
        {"mirrored in depth: the outside turned away", ofMat4::scaling(1, 1, -1), screens.ortho, so, sx, sy,
         ofFacing::Back},
        {"a corner behind the eye", kIdentity, kPerspectiveYUp, {0, 0, -5}, {1, 0, -5}, {0, 1, 1},
         ofFacing::BehindEye},
        {"a corner in the eye's plane (w = 0)", kIdentity, kPerspectiveYUp, {0, 0, -5}, {1, 0, -5}, {0, 1, 0},
         ofFacing::BehindEye},
        {"zero area: corners on one line", kIdentity, kOrthoYUp, o, {1, 1, 0}, {2, 2, 0}, ofFacing::EdgeOn},
        {"zero area: two corners the same", ofMat4::translation(0, 0, -5), kPerspectiveYUp, o, o, x,
         ofFacing::EdgeOn},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto facing = [&](const ofVec3f& a, const ofVec3f& b, const ofVec3f& c) {
            return name(ofTriangleFacing(a, b, c, k.modelview, k.projection));
        };
        EXPECT_STREQ(facing(k.a, k.b, k.c), name(k.facing));
        EXPECT_STREQ(facing(k.b, k.c, k.a), name(k.facing)) << "the winding, not the first corner, decides";
        EXPECT_STREQ(facing(k.a, k.c, k.b), name(reversed(k.facing))) << "wound the other way";
    }
}

// Every face of a sphere that the test keeps is one whose plane has the eye on its outer
// side, and every face it skips has the eye on the inner side, under the globe's set-up
// and others: the skipped faces are exactly the hidden ones.
TEST(KitFacing, SkipsExactlyTheSphereFacesWithTheEyeBehindThem) {
    const KitScreens screens;
    // Where the eye is after the model-view: a point (w = 1) or, for a parallel
    // projection, the direction towards it (w = 0).
    struct Eye {
        double x, y, z, w;
    };
    const float eyeZ = 384 / std::tan(30 * (float)M_PI / 180);   // the kit's perspective screen
    const ofMat4 turned = ofMat4::rotation(30, 0, 1, 0) * ofMat4::rotation(20, 1, 0, 0);
    const ofMat4 atCentre = ofMat4::translation(512, 384, 0) * turned;
    struct Case {
        const char* name;
        ofMat4 modelview, projection;
        Eye eye;
    };
    const Case cases[] = {
        {"the globe: the kit's orthographic screen", atCentre, screens.ortho, {0, 0, 1, 0}},
        {"the kit's perspective screen", atCentre, screens.perspective, {512, 384, eyeZ, 1}},
        {"perspective, y up, mirrored model-view",
         ofMat4::translation(0, 0, -900) * ofMat4::scaling(-1, 1, 1) * turned,
         ofMat4::perspective(60, 4.f / 3, 1, 2000), {0, 0, 0, 1}},
        {"orthographic, y up, mirrored in depth", ofMat4::scaling(1, 1, -1) * turned,
         ofMat4::ortho(-400, 400, -400, 400, -1000, 1000), {0, 0, 1, 0}},
    };
    ofSpherePrimitive sphere;
    sphere.setRadius(300);
    sphere.setResolution(24);
    const std::vector<ofMeshVertex>& v = sphere.vertices();
    const std::vector<uint32_t>& idx = sphere.indices();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const double mirror = k.modelview.linearDeterminant() < 0 ? -1 : 1;
        int front = 0, back = 0;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            ofVec3f p[3];
            for (int i = 0; i < 3; ++i) p[i] = k.modelview.transformPoint({v[idx[t + i]].x, v[idx[t + i]].y, v[idx[t + i]].z});
            const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, uz = p[1].z - p[0].z;
            const double wx = p[2].x - p[0].x, wy = p[2].y - p[0].y, wz = p[2].z - p[0].z;
            // The outward normal after the model-view: a mirror turns the cross product round.
            const double nx = mirror * (uy * wz - uz * wy), ny = mirror * (uz * wx - ux * wz),
                         nz = mirror * (ux * wy - uy * wx);
            const double ex = k.eye.x - k.eye.w * p[0].x, ey = k.eye.y - k.eye.w * p[0].y,
                         ez = k.eye.z - k.eye.w * p[0].z;
            const double side = nx * ex + ny * ey + nz * ez;
            const double scale = std::sqrt((nx * nx + ny * ny + nz * nz) * (ex * ex + ey * ey + ez * ez));
            if (std::fabs(side) < 1e-4 * scale) continue;   // seen nearly edge-on: too close to call
            const ofFacing f = ofTriangleFacing(
                {v[idx[t]].x, v[idx[t]].y, v[idx[t]].z}, {v[idx[t + 1]].x, v[idx[t + 1]].y, v[idx[t + 1]].z},
                {v[idx[t + 2]].x, v[idx[t + 2]].y, v[idx[t + 2]].z}, k.modelview, k.projection);
            ASSERT_STREQ(name(f), side > 0 ? "front" : "back") << "triangle " << t / 3;
            ++(side > 0 ? front : back);
        }
        // Both sides were seen (an eye close by sees less than half the sphere).
        EXPECT_GT(front, (int)idx.size() / 3 / 10);
        EXPECT_GT(back, (int)idx.size() / 3 / 10);
    }
}
