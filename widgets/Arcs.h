#pragma once
// The six clickable filter rings inside the Earth's disc: one ring per filter level
// (0 decade, 1 year, 2 launch number, 3-5 the piece letters), one arc per item.
// The widget draws one arc at a time, hit-tests it, keeps per-arc hover and
// selection flags, latches per ring whether some arc is hovered or selected, and
// keeps `depth`, the deepest ring with a selection. All members are public:
// ofApp reads the flags and `depth`, clears `arcSelected` and lowers `depth` on
// its back button.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ofMain.h"

class Arcs {
public:
    static constexpr int ringCount = 6;

    Arcs();

    // Sizes every flag list to its default slot count, clears every flag, depth -1.
    void setup();
    // Stores the frame inputs, steps the pulse and brings the ring latches up to date.
    void update(ofVec3f center, ofVec3f mousePos, float earthRadiusPx, bool isLocked);
    // Draws arc i (from angles[i - 1] to angles[i], radians) of ring L and hit-tests it.
    void drawArc(int L, std::vector<float> angles, int i, std::vector<ofColor> palette);
    // Toggles the hovered arc of the ring just below the deepest selection (or unselects
    // the deepest selection) and moves depth by one.
    void mouseReleased();
    void mouseMoved(int x, int y) {}

    // Ring L has just been built with angleCount boundary angles (angleCount - 1 items):
    // its flag lists grow to hold every item, and the flags of arcs that no longer exist
    // are cleared. Call after every ring build; drawArc also grows the lists on demand.
    void setRingSize(int L, int angleCount);
    // Bounds-checked reads; false for any index the ring does not hold.
    bool isArcHovered(int L, int i) const;
    bool isArcSelected(int L, int i) const;
    // The slot count a ring gets at set-up (7, 11, 180, 180, 180, 180).
    static int defaultSlotCount(int L);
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
    std::array<std::deque<bool>, ringCount> arcHovered;   // [L][i]: written by drawArc's hit test
    std::array<std::deque<bool>, ringCount> arcSelected;  // [L][i]: toggled by mouseReleased
    int depth = 0;                              // deepest ring with a selected arc, -1 none
    std::array<int, ringCount> hoveredArcIndex{};
    std::array<int, ringCount> selectedArcIndex{};
    // Frame number of each ring's last drawArc (never: the largest value). A release acts
    // only on rings drawn in the current frame, never on hover flags that a hidden ring
    // kept from an earlier frame.
    std::array<uint64_t, ringCount> drawnFrame{};
    bool isRingOnScreen(int L) const;

private:
    void latch(std::deque<bool>& flags, bool& level, int& index);
};
