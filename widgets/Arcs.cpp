// The filter rings widget: placing each shown ring with its hit test, drawing its arcs, and the clicks (Arcs.h).
#include "Arcs.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "DrawHelpers.h"
#include "ViewGeometry.h"

namespace {
constexpr int arcResolution = 120;
constexpr uint64_t neverDrawn = UINT64_MAX;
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

float Arcs::innerRadius(int L, float earthRadiusPx_) { return float(int(earthRadiusPx_ - kRingBandPx * (L + 1))) + 25; }

float Arcs::outerRadius(int L, float earthRadiusPx_) { return float(int(earthRadiusPx_ - kRingBandPx * (L + 1))) + 45; }

bool Arcs::isRingShownAt(int L, float earthRadiusPx_) { return innerRadius(L, earthRadiusPx_) > 0; }

void Arcs::arcSpan(const std::vector<float>& angles, int i, float& a0, float& a1) {
    a0 = ofRadToDeg(angles[i - 1]);
    // A 1-degree gap before the next arc. An item of 1 degree or less, whose end would fall
    // before its start and sweep the ring the other way round, keeps its first half instead.
    float span = ofRadToDeg(angles[i]) - a0;
    span -= 360.f * std::floor(span / 360.f);   // the clockwise sweep, also through 0 degrees
    a1 = a0 + (span > 1 ? span - 1 : span / 2);
}

ofPolyline Arcs::arcOutline(float inner, float outer, float a0, float a1) {
    const ofVec3f origin(0, 0, 0);
    ofPolyline outline;
    outline.setClosed(true);
    outline.arc(origin, outer, outer, a0, a1, true, arcResolution);
    outline.arc(origin, inner, inner, a1, a0, false, arcResolution);
    return outline;
}

bool Arcs::isArcDrawn(int L, int i) const {
    const bool ringSelected = size_t(L) < levelSelected.size() && levelSelected[L];
    return !ringSelected || isArcSelected(L, i);
}

ofVec3f Arcs::toRingFrame(int L, float x, float y) const {
    // Rings 1-5 are drawn turned by -90 degrees, so the mouse vector is turned back by +90.
    const float dx = x - center.x, dy = y - center.y;
    return L >= 1 ? ofVec3f(-dy, dx, 0) : ofVec3f(dx, dy, 0);
}

void Arcs::placeRing(int L, const std::vector<float>& angles, size_t count) {
    if (L < 0 || L >= ringCount) return;
    count = std::min(count, angles.size());
    // Into the list the ring already holds: no allocation once it has its size.
    drawnAngles[L].assign(angles.begin(), angles.begin() + (long)count);
    drawnFrame[L] = ofGetFrameNum();
    // A ring with more items than its slots grows instead of indexing past the end.
    if (arcHovered[L].size() < count) arcHovered[L].resize(count, false);
    if (arcSelected[L].size() < count) arcSelected[L].resize(count, false);
    hitTestRing(L, mousePos.x, mousePos.y);
}

void Arcs::drawArc(int L, int i, const Palette& palette) const {
    if (L < 0 || L >= ringCount || !isRingOnScreen(L)) return;
    const std::vector<float>& angles = drawnAngles[L];
    if (i < 1 || size_t(i) >= angles.size() || !isRingShownAt(L, earthRadiusPx) || !isArcDrawn(L, i)) return;
    const float outer = outerRadius(L, earthRadiusPx), inner = innerRadius(L, earthRadiusPx);
    float a0, a1;
    arcSpan(angles, i, a0, a1);

    const bool ringSelected = size_t(L) < levelSelected.size() && levelSelected[L];
    const int pulse = int(currentPulseAlpha);
    ofColor fill;
    if (!ringSelected) {
        fill = palette(isArcHovered(L, i) ? PaletteRole::Light : PaletteRole::Mid, pulse);
    } else {
        // The deepest selection pulses; selections above it stay opaque.
        fill = depth == L ? palette(PaletteRole::Mid, pulse) : palette[PaletteRole::Mid];
    }

    const ofVec3f origin(0, 0, 0);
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

void Arcs::updateHoverAt(float x, float y) {
    for (int L = 0; L < ringCount; ++L)
        if (isRingOnScreen(L)) hitTestRing(L, x, y);
}

void Arcs::hitTestRing(int L, float x, float y) {
    const std::vector<float>& angles = drawnAngles[L];
    const size_t n = std::min(angles.size(), arcHovered[L].size());
    const bool shown = isRingShownAt(L, earthRadiusPx) && !isLocked;
    const float inner = innerRadius(L, earthRadiusPx), outer = outerRadius(L, earthRadiusPx);
    const ofVec3f m = toRingFrame(L, x, y);
    const float d = std::sqrt(m.x * m.x + m.y * m.y);
    // The outline's chords stay within a pixel of its circles: a point well outside the
    // band is on no arc of this ring, and only the arc whose sweep holds it needs the
    // exact test (both shortcuts hold for a band of positive radii only).
    const bool positive = inner > 0;
    const bool inBand = shown && (!positive || (d > inner - 2 && d < outer + 2));
    const float deg = ofRadToDeg(std::atan2(m.y, m.x));
    for (size_t i = 1; i < n; ++i) {
        bool hit = false;
        if (inBand && isArcDrawn(L, int(i))) {
            float a0, a1;
            arcSpan(angles, int(i), a0, a1);
            float from = deg - a0 + 1;
            from -= 360.f * std::floor(from / 360.f);
            if (!positive || from <= a1 - a0 + 2) hit = arcOutline(inner, outer, a0, a1).inside(m.x, m.y);
        }
        arcHovered[L][i] = hit;
    }
}

void Arcs::mouseReleased(int x, int y) {
    updateHoverAt(float(x), float(y));
    mouseReleased();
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
            // The click went to the one arc under the mouse; with depth moved, a second
            // flag (of another ring) must not take the same click as well.
            return;
        }
    }
}
