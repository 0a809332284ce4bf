#pragma once
// The six clickable filter rings inside the Earth's disc: one ring per filter level
// (0 decade, 1 year, 2 launch number, 3-5 the piece letters), one arc per item.
// Each frame the application places every ring it shows (which hit-tests its arcs
// against the mouse), then draws the arcs one at a time. The widget keeps per-arc hover
// and selection flags, latches per ring whether some arc is hovered or selected, and
// keeps `depth`, the deepest ring with a selection. All members are public:
// ofApp reads the flags and `depth`, clears `arcSelected` and lowers `depth` on
// its back button.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Palette.h"
#include "ofMain.h"

class Arcs {
public:
    static constexpr int ringCount = 6;

    Arcs();

    // Sizes every flag list to its default slot count, clears every flag, depth -1.
    void setup();
    // Stores the frame inputs, steps the pulse and brings the ring latches up to date.
    void update(ofVec3f center, ofVec3f mousePos, float earthRadiusPx, bool isLocked);
    // Ring L is shown this frame with the first `count` of these boundary angles (radians;
    // arc i spans angles i - 1 to i): its flag lists grow to hold every arc, and every arc
    // is hit-tested against the mouse. A release reaches only the rings placed in its frame.
    void placeRing(int L, const std::vector<float>& angles, size_t count = SIZE_MAX);
    // Draws arc i of ring L as placed this frame; it only draws.
    void drawArc(int L, int i, const Palette& palette) const;
    // Toggles the hovered arc of the ring just below the deepest selection (or unselects
    // the deepest selection) and moves depth by one. One release changes one arc at most.
    void mouseReleased();
    // A release at window point (x, y): the hover of the rings drawn in this frame is first
    // brought up to date for that point, exactly as if the mouse had moved there, then the
    // release acts on it. An arc the user does not point at never takes the release.
    void mouseReleased(int x, int y);
    // The hit test of every arc drawn in this frame, against window point (x, y), with the
    // shapes that frame drew; rings not drawn in this frame keep their flags.
    void updateHoverAt(float x, float y);
    void mouseMoved(int x, int y) {}

    // Ring L has just been built with angleCount boundary angles (angleCount - 1 items):
    // its flag lists grow to hold every item, and the flags of arcs that no longer exist
    // are cleared. Call after every ring build; placeRing also grows the lists on demand.
    void setRingSize(int L, int angleCount);
    // Bounds-checked reads; false for any index the ring does not hold.
    bool isArcHovered(int L, int i) const;
    bool isArcSelected(int L, int i) const;
    // The slot count a ring gets at set-up (7, 11, 180, 180, 180, 180).
    static int defaultSlotCount(int L);
    // Ring L's arcs at Earth radius R lie between these radii. While the zoom tween shrinks
    // the Earth they pass through the centre; a ring whose inner radius is at or below 0 is
    // neither drawn nor hit: across the centre its arcs would overlap one another, and with
    // both radii negative it would be drawn mirrored through the centre, over the band of
    // the ring outside it, so that one release would reach two rings.
    static float innerRadius(int L, float earthRadiusPx);
    static float outerRadius(int L, float earthRadiusPx);
    static bool isRingShownAt(int L, float earthRadiusPx);
    // The ring's word in the click log ("Decade", "Year", "Number ID", "Letter ID 1" ...).
    static const char* ringWord(int L);

    ofVec3f center;
    ofVec3f mousePos;
    float earthRadiusPx = 0;
    bool isLocked = false;
    float currentPulseAlpha = 0;
    float pulsePhase = 0;
    std::deque<bool> levelHovered;              // ring L has a hovered arc (latched by update)
    std::deque<bool> levelSelected;             // ring L has a selected arc (latched by update)
    std::array<std::deque<bool>, ringCount> arcHovered;   // [L][i]: written by the hit tests
    std::array<std::deque<bool>, ringCount> arcSelected;  // [L][i]: toggled by mouseReleased
    int depth = 0;                              // deepest ring with a selected arc, -1 none
    std::array<int, ringCount> hoveredArcIndex{};
    std::array<int, ringCount> selectedArcIndex{};
    // Frame number of each ring's last placeRing (never: the largest value). A release acts
    // only on rings shown in the current frame, never on hover flags that a hidden ring
    // kept from an earlier frame.
    std::array<uint64_t, ringCount> drawnFrame{};
    bool isRingOnScreen(int L) const;
    // The boundary angles each ring was last placed with (what draws and releases use).
    std::array<std::vector<float>, ringCount> drawnAngles;

private:
    // The hit test of ring L's placed arcs against window point (x, y).
    void hitTestRing(int L, float x, float y);
    void latch(std::deque<bool>& flags, bool& level, int& index);
    // Whether the fill of arc i of ring L is drawn: a ring with a selection shows only its selected arc.
    bool isArcDrawn(int L, int i) const;
    // The closed outline of arc i in the ring's own frame (degrees a0 to a1, radii inner to outer).
    static ofPolyline arcOutline(float inner, float outer, float a0, float a1);
    // Start and end angle in degrees of arc i, with the gap before the next arc.
    static void arcSpan(const std::vector<float>& angles, int i, float& a0, float& a1);
    // The window point (x, y) in ring L's own frame: rings 1-5 are drawn turned by -90 degrees.
    ofVec3f toRingFrame(int L, float x, float y) const;
};
