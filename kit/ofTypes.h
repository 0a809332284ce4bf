/*
 * Colour channels are clamped into 0..255 on construction, and a vector always carries z, which
 * defaults to 0, so ofPoint and ofVec2f name the same type and 2D code works with z left at 0.
 * Rectangles store a top-left corner and a non-negative size once built through set().
 */
#pragma once
// Small value types shared by the whole kit: colours, vectors, rectangles.
#include <cmath>
#include <cstdint>

// A default colour is opaque white.
struct ofColor {
    unsigned char r = 255, g = 255, b = 255, a = 255;
    ofColor() = default;
    ofColor(int gray) : r(clamp(gray)), g(clamp(gray)), b(clamp(gray)), a(255) {}
    // Each argument is clamped, so ofColor(300, -5, 128) gives (255, 0, 128, 255).
    ofColor(int r_, int g_, int b_, int a_ = 255) : r(clamp(r_)), g(clamp(g_)), b(clamp(b_)), a(clamp(a_)) {}
    // Keeps the channels of c and replaces only its alpha.
    ofColor(const ofColor& c, int alpha) : r(c.r), g(c.g), b(c.b), a(clamp(alpha)) {}
    bool operator==(const ofColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ofColor& o) const { return !(*this == o); }
    static unsigned char clamp(int v) { return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v); }
};

struct ofVec3f {
    float x = 0, y = 0, z = 0;
    ofVec3f() = default;
    ofVec3f(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    ofVec3f operator+(const ofVec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    ofVec3f operator-(const ofVec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    ofVec3f operator*(float s) const { return {x * s, y * s, z * s}; }
    ofVec3f operator/(float s) const { return {x / s, y / s, z / s}; }
    ofVec3f& operator+=(const ofVec3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    ofVec3f& operator-=(const ofVec3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    // Exact float comparison, so results of arithmetic that differ by rounding are unequal.
    bool operator==(const ofVec3f& o) const { return x == o.x && y == o.y && z == o.z; }
    void set(float x_, float y_, float z_ = 0) { x = x_; y = y_; z = z_; }
    // Includes z, so a 2D point with a stray z gives a longer length.
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float distance(const ofVec3f& o) const { return (*this - o).length(); }
};
using ofPoint = ofVec3f;
using ofVec2f = ofVec3f;

class ofRectangle {
public:
    // Writing these fields directly skips the folding in set(), so width or height can then be
    // negative and getMaxX falls below getMinX.
    float x = 0, y = 0, width = 0, height = 0;
    ofRectangle() = default;
    ofRectangle(float x_, float y_, float w, float h) { set(x_, y_, w, h); }
    // A negative size is folded so that (x, y) is always the top-left corner.
    void set(float x_, float y_, float w, float h);
    void setPosition(float px, float py) { x = px; y = py; }
    float getMinX() const { return x; }
    float getMaxX() const { return x + width; }
    float getMinY() const { return y; }
    float getMaxY() const { return y + height; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    // For (10, 20, 4, 6) this gives (12, 23, 0).
    ofVec3f getCenter() const { return {x + width / 2, y + height / 2, 0}; }
    // Strictly inside: a point on the edge is outside.
    bool inside(float px, float py) const { return px > getMinX() && py > getMinY() && px < getMaxX() && py < getMaxY(); }
    // Only x and y are tested; z is ignored.
    bool inside(const ofVec3f& p) const { return inside(p.x, p.y); }
};

enum ofRectMode { OF_RECTMODE_CORNER = 0, OF_RECTMODE_CENTER = 1 };
enum ofBlendMode { OF_BLENDMODE_DISABLED = 0, OF_BLENDMODE_ALPHA = 1, OF_BLENDMODE_ADD = 2 };
enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };
enum { OF_KEY_ESC = 27 };
