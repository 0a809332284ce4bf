#include "Arcs.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "DrawHelpers.h"

namespace {
constexpr int arcResolution = 120;
constexpr uint64_t neverDrawn = UINT64_MAX;

// A palette entry, or opaque white when the caller's palette is too short.
ofColor paletteAt(const std::vector<ofColor>& palette, size_t k) {
    return k < palette.size() ? palette[k] : ofColor(255);
}
}  // namespace

Arcs::Arcs() {
    hoveredArcIndex.fill(0);
    selectedArcIndex.fill(0);
    drawnFrame.fill(neverDrawn);
}

int Arcs::defaultSlotCount(int L) {
    static const int slots[ringCount] = {7, 11, 180, 180, 180, 180};
    return L >= 0 && L < ringCount ? slots[L] : 0;
}

const char* Arcs::ringWord(int L) {
    static const char* const words[ringCount] = {"Decade",      "Year",        "Number ID",
                                                 "Letter ID 1", "Letter ID 2", "Letter ID 3"};
    return L >= 0 && L < ringCount ? words[L] : "";
}

void Arcs::setup() {
    center.x = 0;
    center.y = 0;
    earthRadiusPx = 0;
    currentPulseAlpha = 0;
    pulsePhase = 0;
    levelHovered.assign(ringCount, false);
    levelSelected.assign(ringCount, false);
    for (int L = 0; L < ringCount; ++L) {
        // A ring already sized for a larger catalogue keeps its size; every flag is cleared.
        const size_t slots = std::max(arcHovered[L].size(), size_t(defaultSlotCount(L)));
        arcHovered[L].assign(slots, false);
        arcSelected[L].assign(slots, false);
        hoveredArcIndex[L] = 0;
        selectedArcIndex[L] = 0;
        drawnFrame[L] = neverDrawn;
    }
    depth = -1;
    std::cout << "Arcs class has been setup." << std::endl;
}

void Arcs::setRingSize(int L, int angleCount) {
    if (L < 0 || L >= ringCount || angleCount < 0) return;
    const size_t n = size_t(angleCount);
    const size_t slots = std::max({arcHovered[L].size(), arcSelected[L].size(), n, size_t(defaultSlotCount(L))});
    arcHovered[L].resize(slots, false);
    arcSelected[L].resize(slots, false);
    // Arcs past the new item count no longer exist: their flags must not latch the ring.
    std::fill(arcHovered[L].begin() + n, arcHovered[L].end(), false);
    std::fill(arcSelected[L].begin() + n, arcSelected[L].end(), false);
}

bool Arcs::isRingOnScreen(int L) const {
    return L >= 0 && L < ringCount && drawnFrame[L] != neverDrawn && drawnFrame[L] == ofGetFrameNum();
}

bool Arcs::isArcHovered(int L, int i) const {
    return L >= 0 && L < ringCount && i >= 0 && size_t(i) < arcHovered[L].size() && arcHovered[L][i];
}

bool Arcs::isArcSelected(int L, int i) const {
    return L >= 0 && L < ringCount && i >= 0 && size_t(i) < arcSelected[L].size() && arcSelected[L][i];
}

void Arcs::latch(std::deque<bool>& flags, bool& level, int& index) {
    if (level) {
        if (index < 0 || size_t(index) >= flags.size() || !flags[index]) level = false;
        return;
    }
    // The scan does not stop: the highest set index wins.
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i]) {
            index = int(i);
            level = true;
        }
    }
}

void Arcs::update(ofVec3f center_, ofVec3f mousePos_, float earthRadiusPx_, bool isLocked_) {
    center = center_;
    mousePos = mousePos_;
    earthRadiusPx = earthRadiusPx_;
    isLocked = isLocked_;
    pulsePhase = advancePulsePhase(pulsePhase);
    currentPulseAlpha = pulseAlpha(pulsePhase);
    if (isLocked) return;
    if (levelHovered.size() != size_t(ringCount)) levelHovered.resize(ringCount, false);
    if (levelSelected.size() != size_t(ringCount)) levelSelected.resize(ringCount, false);
    for (int L = 0; L < ringCount; ++L) {
        bool hovered = levelHovered[L], selected = levelSelected[L];
        latch(arcHovered[L], hovered, hoveredArcIndex[L]);
        latch(arcSelected[L], selected, selectedArcIndex[L]);
        levelHovered[L] = hovered;
        levelSelected[L] = selected;
    }
}

void Arcs::drawArc(int L, std::vector<float> angles, int i, std::vector<ofColor> palette) {
    if (L < 0 || L >= ringCount || i < 1 || size_t(i) >= angles.size()) return;
    drawnFrame[L] = ofGetFrameNum();
    // A ring with more items than its slots grows instead of indexing past the end.
    const size_t needed = std::max(angles.size(), size_t(i) + 1);
    if (arcHovered[L].size() < needed) arcHovered[L].resize(needed, false);
    if (arcSelected[L].size() < needed) arcSelected[L].resize(needed, false);

    const float r0 = float(int(earthRadiusPx - (50 * L + 50)));
    const float outer = r0 + 45, inner = r0 + 25;
    // While the zoom tween shrinks the Earth, an inner ring whose band reaches across the
    // centre would overlap its neighbours there (one click, several arcs): it is not shown.
    if (inner <= 0 && outer >= 0) {
        arcHovered[L][i] = false;
        return;
    }
    const float a0 = ofRadToDeg(angles[i - 1]);
    // A 1-degree gap before the next arc, but at most half the item: an item narrower than
    // the gap would otherwise sweep the whole ring the other way round.
    float span = ofRadToDeg(angles[i]) - a0;
    span -= 360.f * std::floor(span / 360.f);   // the clockwise sweep, also through 0 degrees
    const float a1 = a0 + span - std::min(1.f, span / 2);
    const ofVec3f origin(0, 0, 0);

    ofPolyline outline;
    outline.clear();
    outline.setClosed(true);
    outline.arc(origin, outer, outer, a0, a1, true, arcResolution);
    outline.arc(origin, inner, inner, a1, a0, false, arcResolution);

    const bool ringSelected = size_t(L) < levelSelected.size() && levelSelected[L];
    const int pulse = int(currentPulseAlpha);
    bool drawn = true;
    ofColor fill;
    if (!ringSelected) {
        fill = ofColor(paletteAt(palette, arcHovered[L][i] ? 2 : 3), pulse);
    } else if (arcSelected[L][i]) {
        // The deepest selection pulses; selections above it stay opaque.
        fill = depth == L ? ofColor(paletteAt(palette, 3), pulse) : paletteAt(palette, 3);
    } else {
        drawn = false;   // a ring with a selection shows only its selected arc
    }

    if (drawn) {
        ofPath path;
        path.setCircleResolution(arcResolution);
        path.setFilled(true);
        path.setFillColor(fill);
        // Starts on the outer rim rather than at the centre: the spoke to the centre adds no
        // area, but its degenerate triangles light stray pixels inside the rings.
        path.moveTo(outer * std::cos(ofDegToRad(a0)), outer * std::sin(ofDegToRad(a0)));
        path.arc(origin, outer, outer, a0, a1);
        path.arcNegative(origin, inner, inner, a1, a0);
        path.close();
        path.draw();
    }

    // Hit test in the arc's own frame: rings 1-5 are drawn turned by -90 degrees,
    // so the mouse vector is turned back by +90 degrees for them.
    float dx = mousePos.x - center.x, dy = mousePos.y - center.y;
    if (L >= 1) {
        const float t = dx;
        dx = -dy;
        dy = t;
    }
    arcHovered[L][i] = drawn && !isLocked && outline.inside(dx, dy);
}

void Arcs::mouseReleased() {
    for (int L = 0; L < ringCount; ++L) {
        // Hover flags of a ring that was not drawn in this frame are stale.
        if (!isRingOnScreen(L)) continue;
        const size_t slots = std::min(arcHovered[L].size(), arcSelected[L].size());
        for (size_t i = 0; i < slots; ++i) {
            if (!arcHovered[L][i] || depth > L) continue;
            const bool wasSelected = arcSelected[L][i];
            arcSelected[L][i] = !wasSelected;
            if (wasSelected) {
                depth -= 1;
                std::cout << ringWord(L) << " unclicked. " << i << std::endl;
            } else {
                depth += 1;
                std::cout << ringWord(L) << " clicked. " << i << std::endl;
            }
        }
    }
}
