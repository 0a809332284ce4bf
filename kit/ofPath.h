#pragma once
// A filled (or outlined) shape made of sub-paths; concave and multi-contour
// fills are tessellated with the GLU tessellator (odd winding), cached until
// the path changes.
#include <vector>

#include "ofPolyline.h"
#include "ofTypes.h"

class ofPath {
public:
    void clear();
    void moveTo(float x, float y, float z = 0);
    void moveTo(const ofVec3f& p) { moveTo(p.x, p.y, p.z); }
    void lineTo(float x, float y, float z = 0);
    void lineTo(const ofVec3f& p) { lineTo(p.x, p.y, p.z); }
    // Arc about centre from angleBegin to angleEnd in degrees (0 = +x, growing clockwise on screen);
    // arc walks with growing angle, arcNegative with shrinking. A 360 degree sweep is a full ellipse.
    // The arc is joined by a line from the current point to its first point.
    void arc(const ofVec3f& centre, float radiusX, float radiusY, float angleBegin, float angleEnd);
    void arcNegative(const ofVec3f& centre, float radiusX, float radiusY, float angleBegin, float angleEnd);
    void close();
    void setFilled(bool filled);
    bool isFilled() const { return filled_; }
    void setFillColor(const ofColor& c);
    void setStrokeColor(const ofColor& c);
    void setStrokeWidth(float w);
    void setCircleResolution(int res);
    // Draws with the path's own fill colour (filled) or stroke colour and width (outline),
    // then restores the current colour.
    void draw() const;
    void draw(float x, float y) const;
    const std::vector<ofPolyline>& getOutline() const;
    const std::vector<ofVec3f>& getTessellation() const;   // triangles, 3 vertices each

private:
    void arcImpl(const ofVec3f& c, float rx, float ry, float a0, float a1, bool positive);
    std::vector<ofPolyline> outline_;
    bool filled_ = true;
    ofColor fillColor_{255, 255, 255};
    ofColor strokeColor_{255, 255, 255};
    float strokeWidth_ = 0;
    int circleResolution_ = 20;
    mutable std::vector<ofVec3f> tessellation_;
    mutable bool dirty_ = true;
};
