#pragma once
// A list of points, drawn as connected lines; arcs and an even-odd inside test.
#include <vector>

#include "ofTypes.h"

class ofPolyline {
public:
    void clear() { points_.clear(); }
    void addVertex(float x, float y, float z = 0) { points_.emplace_back(x, y, z); }
    void addVertex(const ofVec3f& p) { points_.push_back(p); }
    void lineTo(float x, float y, float z = 0) { addVertex(x, y, z); }
    void setClosed(bool closed) { closed_ = closed; }
    bool isClosed() const { return closed_; }
    // Appends points of an elliptic arc from angleBegin to angleEnd (degrees, 0 = +x,
    // growing towards +y, i.e. clockwise on screen). clockwise = true walks with
    // growing angle, false with shrinking angle. A full sweep of 360 gives a closed ring of
    // `resolution` segments; shorter sweeps get a proportional share, at least 1, and end exactly on angleEnd.
    void arc(const ofVec3f& centre, float radiusX, float radiusY, float angleBegin, float angleEnd,
             bool clockwise, int circleResolution = 20);
    void arc(const ofVec3f& centre, float radiusX, float radiusY, float angleBegin, float angleEnd,
             int circleResolution = 20) {
        arc(centre, radiusX, radiusY, angleBegin, angleEnd, true, circleResolution);
    }
    // Even-odd point-in-polygon test in the xy plane (the outline is taken as closed).
    bool inside(float x, float y) const;
    bool inside(const ofVec3f& p) const { return inside(p.x, p.y); }
    void draw() const;
    size_t size() const { return points_.size(); }
    const std::vector<ofVec3f>& getVertices() const { return points_; }
    const ofVec3f& operator[](size_t i) const { return points_[i]; }

private:
    std::vector<ofVec3f> points_;
    bool closed_ = false;
};
