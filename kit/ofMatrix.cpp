// 4x4 matrix maths: translation, rotation, scaling, projections and look-at.
#include "ofMatrix.h"

#include <cmath>

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

void ofMat4::setIdentity() {
    // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of a column-major 4x4 array.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

ofMat4 ofMat4::translation(float x, float y, float z) {
    ofMat4 r;
    // In column-major order the translation is the fourth column, m[12..14].
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

ofMat4 ofMat4::rotation(float degrees, float ax, float ay, float az) {
    ofMat4 r;
    float len = std::sqrt(ax * ax + ay * ay + az * az);
    // A zero-length axis gives the identity matrix.
    if (len == 0) return r;
    ax /= len;
    ay /= len;
    az /= len;
    // Work in double so that multiples of 90 degrees come out clean.
    double a = (double)degrees * (3.14159265358979323846 / 180.0);
    float c = (float)std::cos(a), s = (float)std::sin(a), t = 1 - c;
    // The glRotate matrix (counter-clockwise about the axis in a right-handed frame).
    r.m[0] = t * ax * ax + c;
    r.m[1] = t * ax * ay + s * az;
    r.m[2] = t * ax * az - s * ay;
    r.m[4] = t * ax * ay - s * az;
    r.m[5] = t * ay * ay + c;
    r.m[6] = t * ay * az + s * ax;
    r.m[8] = t * ax * az + s * ay;
    r.m[9] = t * ay * az - s * ax;
    r.m[10] = t * az * az + c;
    return r;
}

ofMat4 ofMat4::scaling(float x, float y, float z) {
    ofMat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

ofMat4 ofMat4::perspective(float fovyDeg, float aspect, float nearZ, float farZ) {
    ofMat4 r;
    // f is the cotangent of half the vertical field of view; for fovy = 90, f = 1.
    float f = 1.0f / std::tan(fovyDeg * kDegToRad / 2);
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (farZ + nearZ) / (nearZ - farZ);
    // Row 3 becomes (0, 0, -1, 0), so w receives -z of the eye-space point.
    r.m[11] = -1;
    r.m[14] = 2 * farZ * nearZ / (nearZ - farZ);
    r.m[15] = 0;
    return r;
}

ofMat4 ofMat4::ortho(float l, float r_, float b, float t, float n, float f) {
    ofMat4 r;
    // Each axis range maps onto -1..1. For example, l = 0 and r = 640 give m[0] = 2/640 and m[12]
    // = -1.
    r.m[0] = 2 / (r_ - l);
    r.m[5] = 2 / (t - b);
    r.m[10] = -2 / (f - n);
    r.m[12] = -(r_ + l) / (r_ - l);
    r.m[13] = -(t + b) / (t - b);
    r.m[14] = -(f + n) / (f - n);
    return r;
}

ofMat4 ofMat4::lookAt(const ofVec3f& eye, const ofVec3f& centre, const ofVec3f& up) {
    ofVec3f f = centre - eye;
    // Preconditions: eye must differ from centre, and up must not be parallel to the view
    // direction; otherwise a length here is zero.
    f = f / f.length();
    // s = f x up, u = s x f (as gluLookAt).
    ofVec3f s{f.y * up.z - f.z * up.y, f.z * up.x - f.x * up.z, f.x * up.y - f.y * up.x};
    s = s / s.length();
    ofVec3f u{s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x};
    ofMat4 r;
    r.m[0] = s.x;
    r.m[4] = s.y;
    r.m[8] = s.z;
    r.m[1] = u.x;
    r.m[5] = u.y;
    r.m[9] = u.z;
    r.m[2] = -f.x;
    r.m[6] = -f.y;
    r.m[10] = -f.z;
    r.m[12] = -(s.x * eye.x + s.y * eye.y + s.z * eye.z);
    r.m[13] = -(u.x * eye.x + u.y * eye.y + u.z * eye.z);
    // This is positive because the third row holds -f.
    r.m[14] = (f.x * eye.x + f.y * eye.y + f.z * eye.z);
    return r;
}

ofMat4 ofMat4::operator*(const ofMat4& o) const {
    ofMat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float v = 0;
            // Computes this * o: element (row, c) sums this(row, k) * o(k, c), so o acts on a
            // point first.
            for (int k = 0; k < 4; ++k) v += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = v;
        }
    }
    return r;
}

ofVec3f ofMat4::transformPoint(const ofVec3f& p) const {
    float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // The divide happens only for w neither 1 nor 0; a w of 0 returns x, y, z undivided.
    if (w != 1 && w != 0) return {x / w, y / w, z / w};
    return {x, y, z};
}

ofVec3f ofMat4::transformDirection(const ofVec3f& d) const {
    // The translation column and the bottom row are ignored.
    return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
            m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

float ofMat4::determinant() const {
    // Laplace expansion by 2x2 minors of the first two and the last two rows.
    auto e = [this](int r, int c) { return (double)(*this)(r, c); };
    // s0..s5 are 2x2 minors of rows 0 and 1, and c0..c5 their complementary minors from rows 2 and
    // 3. The sum runs in double and is rounded once at the end.
    const double s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1), s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    const double s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3), s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    const double s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3), s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    const double c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3), c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    const double c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2), c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    const double c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2), c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    return (float)(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

float ofMat4::linearDeterminant() const {
    // Reads only the upper 3x3 (rows and columns 0..2), so translation and projection entries have
    // no effect.
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], k = m[10];
    return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
}
