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
    // Positive when the matrix keeps the handedness of space, negative when it turns it
    // round. Negative is not always a mirror on the screen: a GL projection is negative
    // (the eye looks down -z, depth grows along +z) and keeps a winding's turn as it was.
    float determinant() const;
    // The determinant of the upper 3x3: the linear part of an affine matrix.
    float linearDeterminant() const;
    float operator()(int row, int col) const { return m[col * 4 + row]; }
};
