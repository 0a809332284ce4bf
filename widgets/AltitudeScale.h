#pragma once
// The "ORBITAL ZONE INFO" read-out: a ray from the window centre toward the mouse,
// cross lines at a zone's bounds, callouts naming the zone and its bound altitudes
// while the mouse is inside it, and the mouse's own altitude.
#include <string>
#include <vector>

#include "Palette.h"
#include "ofMain.h"

class AltitudeScale {
public:
    void setup(ofTrueTypeFont labelFont, ofTrueTypeFont zoneFont, const Palette& palette);
    // Every frame: the zoom, the window centre, the mouse and the cursor bearing.
    void update(float earthRadiusPx, float kmPerPx);
    // One zone; radii in pixels from the centre. The Moon line passes equal radii.
    void draw(const std::string& zoneName, float innerRadius, float outerRadius, bool isMoonLine) const;

    // Clockwise bearing in [0, 2pi) of (dx, dy) (screen coordinates, y down) seen from
    // straight up: up 0, right pi/2, down pi, left 3pi/2; pi/2 at the centre itself.
    static float bearing(float dx, float dy);

    ofVec3f center;
    ofVec3f mousePos;
    ofTrueTypeFont labelFont;
    ofTrueTypeFont zoneFont;
    ofVec2f mouseVector;            // mousePos - center, not normalised
    Palette palette;
    float earthRadiusPx = 0;
    float kmPerPx = 0;
    float cursorAngle = 0;          // radians, clockwise from straight up
};
