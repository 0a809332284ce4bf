#pragma once
// Column-major 4x4 matrix, laid out as OpenGL expects it.
#include "ofTypes.h"

struct ofMat4 {
    float m[16];
    ofMat4() { setIdentity(); }
    void setIdentity();
    static ofMat4 translation(float x, float y, float z);
    static ofMat4 rotation(float degrees, float ax, float ay, float az);  // right-handed, like glRotate
    static ofMat4 scaling(float x, float y, float z);
    static ofMat4 perspective(float fovyDeg, float aspect, float nearZ, float farZ);
    static ofMat4 ortho(float l, float r, float b, float t, float n, float f);
    static ofMat4 lookAt(const ofVec3f& eye, const ofVec3f& centre, const ofVec3f& up);
    ofMat4 operator*(const ofMat4& o) const;
    ofVec3f transformPoint(const ofVec3f& p) const;     // w = 1
    ofVec3f transformDirection(const ofVec3f& d) const; // w = 0
    // Negative when the matrix mirrors (turns a counter-clockwise winding clockwise).
    float determinant() const;
    float operator()(int row, int col) const { return m[col * 4 + row]; }
};
