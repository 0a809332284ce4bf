// The radial catalogue view: one line per object from the Earth's rim to its apogee or
// perigee, the unfiltered view with the decade level, and the six filter rings.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "DesignatorKey.h"
#include "ofApp.h"
#include "ViewGeometry.h"

namespace {

bool flagAt(const std::deque<bool>& flags, long i) { return i >= 0 && (size_t)i < flags.size() && flags[(size_t)i]; }

// Layers of the grey at alpha 150 after which a pixel holds the grey itself, whatever lay under it.
constexpr size_t kTranslucentLayersToOpaque = 8;

}  // namespace

void ofApp::drawSatelliteLines(bool apogeeShown, bool perigeeShown, float sinA, float cosA, double apogeeKm,
                               double perigeeKm) const {
    if (!(kmPerPx > 0)) return;
    const float R = earthRadiusPx;
    const double k = kmPerPx;
    for (int pass = 0; pass < 2; ++pass) {
        if (!(pass == 0 ? apogeeShown : perigeeShown)) continue;
        const double r = (pass == 0 ? apogeeKm : perigeeKm) / k + R;
        const float x = (float)(r * cosA), y = (float)(r * sinA);
        ofDrawLine(R * cosA, R * sinA, x, y);
        // The tip mark, always in the opaque highlight colour.
        ofScopedStyle style;
        ofSetColor(palette[PaletteRole::Highlight]);
        ofDrawRectangle(x, y, 1, 1);
    }
}

int ofApp::unfilteredRecordCount() const {
    return (int)std::min({sats.size(), filter.satAngles.size(), (size_t)std::max(numResults_SATCAT, 0)});
}

void ofApp::refreshStaleSatTrigCache() {
    // The load refreshes the cache with the angles; this covers records set up any other way.
    const int n = unfilteredRecordCount();
    if (isSatDataAllocated && n > 0 && (int)filter.satSin.size() != n) filter.refreshTrigCache(n);
}

bool ofApp::areUnfilteredLinesShown() const {
    return isSatDataAllocated && !isRecordPassFrame && !isLevelSelected(0) && unfilteredRecordCount() > 0;
}

void ofApp::drawUnfilteredLines() const {
    // Nothing in the record pass's frame, nor while a decade item is chosen (the frame
    // that gathers its objects).
    if (!areUnfilteredLinesShown()) return;
    // Records set up without their sines and cosines draw once update has made them.
    const int n = std::min(unfilteredRecordCount(), (int)std::min(filter.satSin.size(), filter.satCos.size()));

    const bool hovered = isLevelHovered(0);
    const ofColor hi(palette[PaletteRole::Highlight], 50), dim(palette[PaletteRole::Light], 15);
    if (!hovered) ofSetColor(palette[PaletteRole::Light], isAltitudeDataShown ? 15 : 64);
    const int yearFrom = filter.hovered.yearFrom, yearTo = filter.hovered.yearTo;
    const bool apo = showsApogee(viewState), peri = showsPerigee(viewState);
    // Thinning: the high orbit keeps what reaches beyond low orbit, the medium every second.
    const bool high = zoom.zoomState == Zoom::High, medium = zoom.zoomState == Zoom::Medium;
    const double leoMax = zones.leoMaxKm;
    ofSetLineWidth(1);
    const Satellite* recs = sats.data();
    const float* sinA = filter.satSin.data();
    const float* cosA = filter.satCos.data();
    for (int i = 0; i < n; ++i) {
        const Satellite& r = recs[i];
        if (hovered) ofSetColor(yearFrom <= r.launchYear && r.launchYear < yearTo ? hi : dim);
        if (high ? r.apogee > leoMax : medium ? (i % 2 == 0) : true)
            drawSatelliteLines(apo, peri, sinA[i], cosA[i], r.apogee, r.perigee);
    }
}

void ofApp::runUnfilteredBlock() {
    if (!isSatDataAllocated) {
        // The first main-view frame fills the records and the decade ring; drawing starts next frame.
        if (numEntries_SATCAT > 0) {
            fillSatelliteRecords();
            isRecordPassFrame = true;
        }
        return;
    }
    filter.runUnfilteredBlock(records(), ringFlags());
}

void ofApp::placeFilterRings() {
    for (int L = 0; L < FilterEngine::levelCount; ++L) {
        const FilterLevel& ring = filter.levels[(size_t)L];
        if (L >= 1 && !ring.areAnglesBuilt) continue;
        // Every item needs its two ids; a ring whose lists disagree shows the items both cover.
        const size_t n = std::min(ring.boundaryAngles.size(), ring.itemIds.size());
        if (n < 2) continue;
        arcs.placeRing(L, ring.boundaryAngles, n);
        // The item under the mouse in a ring without a choice is the hovered range the
        // object passes of the next frame stand out by.
        if (isLevelSelected(L)) continue;
        for (size_t i = 1; i < n; ++i)
            if (arcs.isArcHovered(L, (int)i)) filter.setHoveredItem(L, ring.itemIds[i - 1], ring.itemIds[i]);
    }
}

void ofApp::drawFilterRings() const {
    if (!areFilterRingsShown()) return;
    ofScopedStyle style;
    ofNoFill();
    for (int L = 0; L < FilterEngine::levelCount; ++L) {
        const FilterLevel& ring = filter.levels[(size_t)L];
        if (L == 0) {
            drawFilterRingItems(ring.boundaryAngles, ring.itemIds, 0);
            continue;
        }
        if (!ring.areAnglesBuilt) continue;
        ofScopedMatrix matrix;
        drawFilterRingItems(ring.boundaryAngles, ring.itemIds, L);
    }
}

void ofApp::drawFilterRingItems(const std::vector<float>& angles, const std::vector<std::string>& ids, int L) const {
    if (L < 0 || L > 5) return;
    // Every item needs its two ids; a ring whose lists disagree draws the items both cover.
    const size_t n = std::min(angles.size(), ids.size());
    if (n < 2) return;
    const ofVec3f M = windowCenter;
    const float R = earthRadiusPx;
    const ofColor& grey = palette[PaletteRole::Mid];
    const bool ringSelected = isLevelSelected(L);
    const LevelRule& ring = levelRule(L);
    const float a1 = ofDegToRad(ring.nameGapFromDeg), a2 = ofDegToRad(ring.nameGapToDeg);
    const std::string& deepestFirst = filter.filteredFirstObjIds[0];

    // While the zoom tween shrinks the Earth, a ring whose arcs would reach the centre is
    // not shown: no circle, name or label, and its arcs are neither drawn nor hit.
    if (!Arcs::isRingShownAt(L, R)) return;

    // The ring's circle, name-gap marks and name are the same for every item: they are
    // drawn once, in the last item's turn (after the earlier items' labels, arcs and
    // texts, as the last of today's per-item copies lies over them). A selected ring that
    // is not hovered draws them in the grey at alpha 150, one layer per item: eight or
    // more such layers leave every pixel at the grey itself (each keeps 105/255 of the
    // distance to it, rounded, so even from 0 or 255 nothing is left after seven), so
    // those rings draw them once in the opaque grey; rings of fewer items keep their
    // layers (one layer at the combined alpha would round one level off).
    const bool translucent = ringSelected && !flagAt(ringHovered, L);
    const ofColor itemColour = translucent ? ofColor(grey, 150) : grey;
    const size_t items = n - 1;
    const bool converged = !translucent || items >= kTranslucentLayersToOpaque;
    const ofColor piecesColour = converged ? grey : itemColour;
    const size_t piecesLayers = converged ? 1 : items;

    for (size_t i = 1; i < n; ++i) {
        ofScopedStyle style;
        {
            ofScopedMatrix matrix;
            if (i == n - 1) {
                ofSetColor(piecesColour);
                for (size_t k = 0; k < piecesLayers; ++k) drawFilterRingPieces(L, a1, a2);
            }
            ofSetColor(itemColour);

            if (arcs.isArcSelected(L, (int)i)) {
                std::string label;
                switch (L) {
                case 0: label = designatorPart(ids[i - 1], 0, 4) + "s"; break;
                case 1: label = designatorPart(deepestFirst, 0, 4); break;
                case 2: label = designatorPart(deepestFirst, 5, 3); break;
                default: label = designatorPart(deepestFirst, (size_t)(8 + L - 3), 1); break;
                }
                const float y = M.y - R + kRingBandPx * L + (L < 3 ? 35 : 45);
                fontDinBla10.drawString(label, M.x - 4.0f * (float)label.size(), y);
            }

            ofTranslate(M.x, M.y);
            if (L >= 1) ofRotate(-90);
            arcs.drawArc(L, (int)i, palette);
        }

        if (arcs.isArcHovered(L, (int)i)) {
            if (!ringSelected)
                drawHoveredItemText(ids, L, (int)i, "Click to filter", 65);
            else if (arcs.depth == L)
                drawHoveredItemText(ids, L, (int)i, "Click to go back", 64);
        }
    }
}

void ofApp::drawFilterRingPieces(int L, float a1, float a2) const {
    const ofVec3f M = windowCenter;
    const float R = earthRadiusPx;
    ofDrawCircle(M.x, M.y, R - kRingBandPx * (L + 1));
    ofScopedMatrix matrix;
    ofTranslate(M.x, M.y);
    if (L >= 1) {
        const float r1 = R - kRingBandPx * L, r2 = R - kRingBandPx * (L + 1);
        ofDrawLine(std::cos(a2) * r1, std::sin(a2) * r1, std::cos(a2) * r2, std::sin(a2) * r2);
        ofDrawLine(std::cos(a1) * r1, std::sin(a1) * r1, std::cos(a1) * r2, std::sin(a1) * r2);
    } else {
        ofPolyline right;
        right.arc(ofVec3f(std::cos(a2) * R - 5, std::sin(a2) * (R - 10)), 5, 5, 0, 270, false, 20);
        right.addVertex(5, 5 - R);
        right.arc(ofVec3f(5, -R), 5, 5, 90, 180, true, 20);
        right.draw();
        ofPolyline left;
        left.arc(ofVec3f(std::cos(a1) * R + 5, std::sin(a1) * (R - 10)), 5, 5, 180, 270, true, 20);
        left.addVertex(-6, 5 - R);
        left.arc(ofVec3f(-6, -R), 5, 5, 90, 0, false, 20);
        left.draw();
        ofDrawLine(std::cos(a2) * R, std::sin(a2) * (R - 10), std::cos(a2) * (R - kRingBandPx), std::sin(a2) * (R - kRingBandPx));
        ofDrawLine(std::cos(a1) * R, std::sin(a1) * (R - 10), std::cos(a1) * (R - kRingBandPx), std::sin(a1) * (R - kRingBandPx));
    }
    const std::string name = levelRule(L).ringName;
    if (L <= 2) {
        ofDrawBitmapString(name, -4.0f * (float)name.size(), -(R - (kRingBandPx * L + 20)), 0);
    } else {
        ofDrawBitmapString(name.substr(0, 6), -24, -(R - (kRingBandPx * L + 15)), 0);
        ofDrawBitmapString(name.substr(name.size() - 2), -4, -(R - (kRingBandPx * L + 17)), 0);
    }
}

void ofApp::drawHoveredItemText(const std::vector<std::string>& ids, int L, int i, const char* hint,
                                float hintLeft) const {
    const std::string& from = ids[(size_t)i - 1];
    const std::string& to = ids[(size_t)i];
    const ofVec3f M = windowCenter;
    const ofColor& hi = palette[PaletteRole::Highlight];
    const ofColor& grey = palette[PaletteRole::Mid];
    const ofTrueTypeFont& font = fontDinBla36;

    // The parts of the item's text, each with its colour.
    struct Part {
        std::string text;
        bool highlighted;
        ofRectangle box;
    };
    std::vector<Part> parts;
    std::string measured;
    if (L == 0) {
        parts = {{designatorPart(from, 0, 4), true, {}}, {"to", false, {}}, {designatorPart(to, 0, 4), true, {}}};
        measured = parts[0].text + "to" + "  " + parts[2].text;
    } else if (L == 1) {
        parts = {{designatorPart(from, 0, 3), false, {}}, {designatorPart(from, 3, 1), true, {}}};
        measured = parts[0].text + parts[1].text;
    } else {
        parts = {{designatorPart(from, 0, 5), false, {}}, {designatorPart(from, 5, 3), L == 2, {}}};
        if (L >= 3) {
            const std::string g = designatorPart(from, 8, 3);
            for (size_t k = 0; k < 3; ++k)
                if (k < 2 || k < g.size()) parts.push_back({designatorPart(g, k, 1), (int)k == L - 3, {}});
        }
        measured.clear();
        for (const Part& p : parts) measured += p.text;
    }

    ofSetRectMode(OF_RECTMODE_CORNER);
    const ofRectangle whole = font.getStringBoundingBox(measured, M.x, M.y);
    const float x0 = whole.x - whole.width / 2 - 5;
    const float y0 = whole.y + whole.height + 17;
    for (size_t k = 0; k < parts.size(); ++k) {
        float x = x0;
        if (k > 0) {
            const float prevRight = parts[k - 1].box.getMaxX();
            if (L == 0)
                x = prevRight + 10;
            else if (L >= 3 && k >= 3) {
                // Second and third letters sit closer, by a tenth of their own width.
                const float w = font.getStringBoundingBox(parts[k].text, prevRight, y0).width;
                x = prevRight + 5 - w / 10;
            } else
                x = L >= 3 && k == 2 ? prevRight : prevRight + 5;
        }
        parts[k].box = font.getStringBoundingBox(parts[k].text, x, y0);
    }
    const float baselineShift = parts[0].box.height;
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part& p = parts[k];
        ofSetColor(p.highlighted ? hi : grey);
        if (L == 0 && k == 1)
            font.drawString(p.text, p.box.x + 7, M.y + p.box.height / 3);
        else
            font.drawString(p.text, p.box.x, p.box.y + baselineShift);
    }

    ofSetColor(grey);
    ofDrawBitmapString(hint, M.x - hintLeft, M.y + whole.height);
}
