#pragma once
// Which side of a triangle the viewer sees, decided on the CPU: the renderer skips the
// faces of a closed solid that are turned away before it lights their corners.
//
// A front face winds counter-clockwise seen from outside the solid, in model space. What
// that turns into on the screen depends on both matrices together: a GL projection turns
// space's handedness round without mirroring the picture (the eye looks down -z, depth
// grows along +z), a y-down screen or a mirrored model-view mirrors it. So the decision
// takes the sign of the product of the two determinants, never the sign of either alone.
// The viewport is not needed: it scales x and y by positive factors, which keeps every sign.
#include "ofMatrix.h"

enum class ofFacing {
    Front,       // turned towards the viewer
    Back,        // turned away
    EdgeOn,      // no area on the screen: nothing to draw either way
    BehindEye,   // a corner at or behind the eye (clip w <= 0): the rasteriser clips it, so it decides
};

// A corner as the facing test reads it: normalised device x and y (0 when w <= 0), clip w.
struct ofFacingCorner {
    float x, y, w;
};

// The sign a front face's signed area in normalised device x, y has under these matrices.
// The model-view is affine (its last row is not read).
inline float ofFrontFaceSign(const ofMat4& modelview, const ofMat4& projection) {
    return modelview.linearDeterminant() * projection.determinant() > 0 ? -1.f : 1.f;
}

// An eye-space point through the projection.
inline ofFacingCorner ofFacingProject(const ofMat4& projection, float ex, float ey, float ez) {
    const float* p = projection.m;
    const float x = p[0] * ex + p[4] * ey + p[8] * ez + p[12];
    const float y = p[1] * ex + p[5] * ey + p[9] * ez + p[13];
    const float w = p[3] * ex + p[7] * ey + p[11] * ez + p[15];
    return {w > 0 ? x / w : 0, w > 0 ? y / w : 0, w};
}

// The triangle a, b, c (in that order) of projected corners; frontSign from ofFrontFaceSign.
inline ofFacing ofTriangleFacing(const ofFacingCorner& a, const ofFacingCorner& b, const ofFacingCorner& c,
                                 float frontSign) {
    if (a.w <= 0 || b.w <= 0 || c.w <= 0) return ofFacing::BehindEye;
    const float area = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * frontSign;
    return area > 0 ? ofFacing::Front : area < 0 ? ofFacing::Back : ofFacing::EdgeOn;
}

// The same for one triangle in model space, as the renderer decides it for a mesh's triangle.
ofFacing ofTriangleFacing(const ofVec3f& a, const ofVec3f& b, const ofVec3f& c, const ofMat4& modelview,
                          const ofMat4& projection);
