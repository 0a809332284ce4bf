// The application's side of the filter engine (FilterEngine.h): the records and ring
// flags it reads, the level blocks of a frame with their object passes drawn, and the
// single selection with its way back.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "ofApp.h"

namespace {

// The dim alpha of levels 2 to 5, brought into the colour's range.
int dimAlpha(double angleIncrementation) {
    double a = angleIncrementation * 10000 + 30;
    if (!(a < 255)) return 255;   // also NaN
    return a < 0 ? 0 : (int)a;
}

}  // namespace

RecordSpan ofApp::records() const {
    RecordSpan span;
    span.data = sats.data();
    span.count = (int)std::min(sats.size(), (size_t)std::max(numResults_SATCAT, 0));
    return span;
}

RingFlags ofApp::ringFlags() const {
    RingFlags flags;
    for (int L = 0; L < FilterEngine::levelCount; ++L) {
        flags.selected[(size_t)L] = isLevelSelected(L);
        flags.hovered[(size_t)L] = isLevelHovered(L);
    }
    return flags;
}

bool ofApp::isLevelSelected(int L) const {
    return L >= 0 && (size_t)L < arcs.levelSelected.size() && arcs.levelSelected[(size_t)L];
}
bool ofApp::isLevelHovered(int L) const {
    return L >= 0 && (size_t)L < arcs.levelHovered.size() && arcs.levelHovered[(size_t)L];
}

void ofApp::resetSelectionVars() {
    filter.reset();
    isDataAllocated_TLE = false;
    for (auto&& f : ringHovered) f = false;
}

void ofApp::runFilterLevels() {
    filter.beginFrame();
    const std::array<bool, FilterEngine::levelCount> built = filter.runLevelBlocks(records(), ringFlags(), numResults_SATCAT);
    for (int L = 1; L < FilterEngine::levelCount; ++L)
        if (built[(size_t)L]) arcs.setRingSize(L, (int)filter.levels[(size_t)L].boundaryAngles.size());
}

void ofApp::drawFilterLevels(const ObjectPasses& passes) const {
    for (const ObjectPass& pass : passes.passes) drawLevelObjects(pass, passes);
}

void ofApp::drawLevelObjects(const ObjectPass& pass, const ObjectPasses& passes) const {
    const RecordSpan recs = records();
    if (pass.before < 0 || pass.before + pass.count > recs.count) return;
    const int L = pass.level;
    const ofColor hi = L == 1 ? palette(PaletteRole::Highlight, 150) : palette[PaletteRole::Highlight];
    const ofColor dim = L == 1 ? palette(PaletteRole::Light, 30) : palette(PaletteRole::Light, dimAlpha(pass.angleIncrementation));
    if (!pass.isRingHovered) ofSetColor(palette[PaletteRole::Light], isAltitudeDataShown ? 50 : 128);

    const bool apo = showsApogee(viewState), peri = showsPerigee(viewState);
    ofSetLineWidth(1);
    const float* sinA = passes.passSin.data() + pass.first;
    const float* cosA = passes.passCos.data() + pass.first;
    for (int j = 0; j < pass.count; ++j) {
        const Satellite& r = recs[pass.before + j];
        if (pass.isRingHovered) ofSetColor(FilterEngine::isInHoveredItem(L, r, pass.keys) ? hi : dim);
        drawSatelliteLines(apo, peri, sinA[j], cosA[j], r.apogee, r.perigee);
    }
}

int ofApp::updateSingleSelection() {
    if (!filter.isSatSelected) return -1;
    FilterLevel& letter3 = filter.levels[5];
    int thisSatIndex = -1;
    if (isLevelSelected(5)) {
        if (!letter3.isOffsetCounted) {
            filter.countSelectedObjectOffset(records());   // the object is shown from the next frame
            return -1;
        }
        if (isReleased_backBtn) {
            stepBackFromSelection();
            return -1;
        }
        thisSatIndex = letter3.objectsBefore;
    } else if (isReleased_backBtn) {
        stepBackFromSelection();
        return -1;
    } else {
        for (int L = 4; L >= 0 && thisSatIndex < 0; --L)
            if (isLevelSelected(L)) thisSatIndex = filter.levels[(size_t)L].objectsBefore;
    }
    if (thisSatIndex < 0 || thisSatIndex >= numResults_SATCAT || (size_t)thisSatIndex >= sats.size()) return -1;
    if (!isDataAllocated_TLE) {
        // The lookup frame: the orbit and the card show from the next frame. An element-set
        // document without sets still gives the card, with what the catalogue knows, and
        // the way back; it gives no orbit (orbitShown).
        lookUpElementSet(thisSatIndex);
        return -1;
    }
    return thisSatIndex;
}

void ofApp::stepBackFromSelection() {
    // The release asked for the low-orbit zoom; the level is undone once it is reached.
    if (zoom.zoomState != Zoom::Low) return;
    int level = 0;
    for (int L = 5; L >= 1 && level == 0; --L)
        if (isLevelSelected(L)) level = L;
    if (level == 5) {
        filter.levels[5].isOffsetCounted = false;
        filter.levels[5].objectsBefore = 0;
    } else {
        filter.deselectLevel(level, numResults_SATCAT);
    }
    // The update unselected the level's arc; its latch follows now, not at the next unlocked
    // update (the menu holds the latches while hovered), so the stale latch cannot select again.
    if ((size_t)level < arcs.levelSelected.size()) arcs.levelSelected[(size_t)level] = false;
    filter.isSatSelected = false;
    // The hover stays: the next update, without a selection, says the button is left.
    // A second release cannot step back again: the button is no longer drawn.
    isReleased_backBtn = false;
    isDataAllocated_TLE = false;
    std::cout << "Sat deselected." << '\n';
}
