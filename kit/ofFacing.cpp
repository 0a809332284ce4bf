// The facing of one model-space triangle (ofFacing.h).
#include "ofFacing.h"

ofFacing ofTriangleFacing(const ofVec3f& a, const ofVec3f& b, const ofVec3f& c, const ofMat4& modelview,
                          const ofMat4& projection) {
    // To eye space as the renderer moves a mesh's vertices, then through the projection.
    const float* m = modelview.m;
    auto corner = [&](const ofVec3f& p) {
        return ofFacingProject(projection, m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                               m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                               m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    };
    return ofTriangleFacing(corner(a), corner(b), corner(c), ofFrontFaceSign(modelview, projection));
}
