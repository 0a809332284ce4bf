// The filter-level engine. Levels 1 to 5 (year, launch number, first, second and third
// piece letter) run one pattern, parameterised by the table below: gate, object pass
// (rotate, spread, colour and draw the parent selection), ring build, offset count,
// collection of the chosen item, and deselection. Level 0 (the decade) lives in the
// unfiltered view; the year ring keeps its own build.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "DesignatorKey.h"
#include "RingSpacing.h"
#include "ofApp.h"

namespace {

using Ids = std::vector<std::string>;
using Angles = std::vector<float>;
using Stored = std::vector<double>;

// Whether record `rec` starts a new item of ring L, `prev` being the parent-selection
// record before it.
bool startsNumIdItem(const Satellite& p, const Satellite& r) {
    // Year and launch number together: items of year items that hold several years
    // never merge two years' equal launch numbers.
    return p.launchYear != r.launchYear || p.launchNumber != r.launchNumber;
}
bool startsLetter1Item(const Satellite& p, const Satellite& r) { return p.pieceLetters[0] != r.pieceLetters[0]; }
bool startsLetter2Item(const Satellite& p, const Satellite& r) { return p.pieceLetters[1] != r.pieceLetters[1]; }
bool startsLetter3Item(const Satellite& p, const Satellite& r) { return p.pieceLetters[2] != r.pieceLetters[2]; }

// Collection tests: which records of the parent selection belong to the chosen item,
// with k0 and k1 the keys of the item's bounds. Worded per level as the levels differ.
bool collectsYear(const Satellite& r, const DesignatorKey& k0, const DesignatorKey& k1) {
    return k0.year <= r.launchYear && r.launchYear < k1.year;
}
bool collectsNumId(const Satellite& r, const DesignatorKey& k0, const DesignatorKey& k1) {
    return k0.year <= r.launchYear && r.launchYear <= k1.year && r.launchNumber >= k0.number;
}
bool collectsLetter1(const Satellite& r, const DesignatorKey& k0, const DesignatorKey& k1) {
    return k0.year <= r.launchYear && r.launchYear <= k1.year && r.launchNumber == k0.number &&
           r.pieceLetters[0] == k0.letters[0];
}
bool collectsLetter2(const Satellite& r, const DesignatorKey& k0, const DesignatorKey& k1) {
    return collectsLetter1(r, k0, k1) && r.pieceLetters[1] == k0.letters[1];
}

// One row per level: the members that hold its state, and the parameters of its steps.
struct LevelRow {
    bool ofApp::*ready;                 // the selected item is collected
    int ofApp::*selectedCount;          // objects of the selected item (none for level 5)
    int ofApp::*before;                 // objects before the selected item
    Stored ofApp::*selectedAngles;      // stored angles of the selected item's objects
    Ids ofApp::*ids;                    // ring item ids
    Angles ofApp::*angles;              // ring boundary angles
    int ofApp::*counter;                // ring item count
    bool ofApp::*idsBuilt;              // none where the ids come with the angles
    bool ofApp::*anglesBuilt;
    bool ofApp::*offsetCounted;
    const char* deselectedLine;         // deselection of this level
    // Ring build (rings 2-5).
    float firstBoundaryDeg;
    float closingDeg;                   // the ring ends at 2π minus this
    float spacingLimitDeg;              // 0: no spacing adjustment
    bool (*startsItem)(const Satellite&, const Satellite&);
    bool logsItemStarts;                // "sats[i].objID = " per item
    const char* idsClosedLine;          // after the ids pass
    const char* anglesBuiltLine;        // after the angles pass
    bool logsSpacing;                   // "totalDegreesAdded = ", "largestArcAngle = "
    // Offset count and collection (levels 1-4).
    bool (*collects)(const Satellite&, const DesignatorKey&, const DesignatorKey&);
    bool logsOffsetRecord;              // the record, the bound and the count
    const char* offsetLine;
    const char* offsetCountedLine;
    const char* collectedCountLine;
    const char* readyLine;
    bool selectsSingleObject;
};

const LevelRow kLevels[6] = {
    {&ofApp::isSelectedDecadeAllocated, &ofApp::numSelectedDecade, &ofApp::numSatsBeforeSelectedDecade,
     &ofApp::decadeSatAngles, &ofApp::firstObjIdDecades, &ofApp::decadeAngles, &ofApp::decadeCounter, nullptr,
     nullptr, nullptr, "Decade deselected.", 0, 0, 0, nullptr, false, nullptr, nullptr, false, nullptr, false,
     nullptr, nullptr, nullptr, nullptr, false},
    {&ofApp::isSelectedYearAllocated, &ofApp::numSelectedYear, &ofApp::numSatsBeforeSelectedYear,
     &ofApp::yearSatAngles, &ofApp::firstObjIdYears, &ofApp::yearAngles, &ofApp::yearCounter, nullptr,
     &ofApp::areYearAnglesAllocated, &ofApp::isNumSatsBeforeSelectedYearAllocated, "Year deselected.", 0, 6, 0,
     nullptr, false, nullptr, nullptr, false, collectsYear, false, nullptr, nullptr, "numSelectedYear = ",
     "isSelectedYearAllocated = ", false},
    {&ofApp::isSelectedNumIdAllocated, &ofApp::numSelectedNumID, &ofApp::numSatsBeforeSelectedNumID,
     &ofApp::numIdSatAngles, &ofApp::firstObjIdNumIds, &ofApp::numIdAngles, &ofApp::numIdCounter,
     &ofApp::areNumIdsAllocated, &ofApp::areNumIdAnglesAllocated, &ofApp::isNumSatsBeforeSelectedNumIdAllocated,
     "NumID deselected.", 8, 7, 353, startsNumIdItem, false, nullptr, nullptr, false, collectsNumId, true,
     "numSatsBeforeSelectedNumID = ", nullptr, nullptr, "isSelectedNumIdAllocated = ", true},
    {&ofApp::isSelectedLetIdAllocated_1, &ofApp::numSelectedLetID_1, &ofApp::numSatsBeforeSelectedLetID_1,
     &ofApp::letIdSatAngles_1, &ofApp::firstObjIdLetIds_1, &ofApp::letIdAngles_1, &ofApp::letIdCounter_1,
     &ofApp::areLetIdsAllocated_1, &ofApp::areLetIdAnglesAllocated_1, &ofApp::isNumSatsBeforeSelectedLetIdAllocated_1,
     "LetID_1 deselected.", 9, 8, 352, startsLetter1Item, false, nullptr, "areLetIdAnglesAllocated_1 = ", false,
     collectsLetter1, false, "numSatsBeforeSelectedLetID_1 = ", nullptr, "numSelectedLetID_1 = ",
     "isSelectedLetIdAllocated_1 = ", true},
    {&ofApp::isSelectedLetIdAllocated_2, &ofApp::numSelectedLetID_2, &ofApp::numSatsBeforeSelectedLetID_2,
     &ofApp::letIdSatAngles_2, &ofApp::firstObjIdLetIds_2, &ofApp::letIdAngles_2, &ofApp::letIdCounter_2,
     &ofApp::areLetIdsAllocated_2, &ofApp::areLetIdAnglesAllocated_2, &ofApp::isNumSatsBeforeSelectedLetIdAllocated_2,
     "LetID_2 deselected.", 12, 11, 349, startsLetter2Item, true, "num unique letIDs_2 in ", nullptr, true,
     collectsLetter2, false, "numSatsBeforeSelectedLetID_2 = ", "isNumSatsBeforeSelectedLetIdAllocated_2 = ",
     "numSelectedLetID_2 = ", "isSelectedLetIdAllocated_2 = ", true},
    {&ofApp::isSatSelected, nullptr, &ofApp::numSatsBeforeSelectedLetID_3, &ofApp::letIdSatAngles_3,
     &ofApp::firstObjIdLetIds_3, &ofApp::letIdAngles_3, &ofApp::letIdCounter_3, &ofApp::areLetIdsAllocated_3,
     &ofApp::areLetIdAnglesAllocated_3, &ofApp::isNumSatsBeforeSelectedLetIdAllocated_3, nullptr, 17, 16, 0,
     startsLetter3Item, true, "num unique letIDs_3 in letID_2 = ", "areLetIdAnglesAllocated_3 = ", false, nullptr,
     false, nullptr, nullptr, nullptr, nullptr, false},
};

// Writes entry i of an id list sized ahead by its level's collection, growing it if that
// sizing fell short, so a build never writes past the end.
void setId(Ids& ids, int i, const std::string& id) {
    if (i < 0) return;
    if ((size_t)i >= ids.size()) ids.resize((size_t)i + 1);
    ids[(size_t)i] = id;
}

const std::string& boundOf(const Ids& bounds, size_t k) {
    static const std::string undefined = "undefined";
    return k < bounds.size() ? bounds[k] : undefined;
}

// The dim alpha of levels 2 to 5, brought into the colour's range.
int dimAlpha(double angleIncrementation) {
    double a = angleIncrementation * 10000 + 30;
    if (!(a < 255)) return 255;   // also NaN
    return a < 0 ? 0 : (int)a;
}

// The hovered item a level compares its objects with in the colour step.
struct HoverKeys {
    int yearFrom, yearTo, year, number;
    char letters[3];
};

template <class InRange>
void colourAndDraw(ofApp& app, int L, int before, int count, Stored& stored, const HoverKeys& hk, InRange inRange) {
    const float halfPi = ofDegToRad(90);
    const bool firstPhase = !app.isFirstFilterAnimationDone;
    // Every object of the frame takes its angle from the same phase of the tweens.
    const double t = firstPhase ? (double)app.tweenFirstFilter.update() : 0.0;
    const float v = firstPhase ? 0.0f : app.tweenExpand.update();
    const double inc = app.angleIncrementation;
    const double yearShift = (double)halfPi - inc;

    const bool hovered = app.isLevelHovered(L);
    const Palette& pal = app.palette;
    const ofColor hi = L == 1 ? ofColor(pal[PaletteRole::Highlight], 150) : pal[PaletteRole::Highlight];
    const ofColor dim = L == 1 ? ofColor(pal[PaletteRole::Light], 30) : ofColor(pal[PaletteRole::Light], dimAlpha(inc));
    if (!hovered) {
        ofSetColor(pal[PaletteRole::Light], app.isAltitudeDataShown ? 50 : 128);
        app.hoverCount = 0;
        app.isHoverCounted = false;
    }
    const bool counting = hovered && !app.isHoverCounted;
    int found = 0;

    const bool apo = app.viewState.size() > 2 && (app.viewState[0] || app.viewState[2]);
    const bool peri = app.viewState.size() > 2 && (app.viewState[1] || app.viewState[2]);
    ofSetLineWidth(1);
    const Satellite* recs = app.sats.data() + before;
    double* angle = stored.data();
    for (int j = 0; j < count; ++j) {
        double s, d;
        if (firstPhase) {
            s = d = j * inc + t;
        } else if (L == 1) {
            s = j * (double)v;
            d = s - yearShift;
        } else {
            s = (float)(j + 1) * v;
            d = s - halfPi;
        }
        angle[j] = s;
        app.satCos = (float)std::cos(d);
        app.satSin = (float)std::sin(d);
        const Satellite& r = recs[j];
        if (hovered) {
            const bool in = inRange(r, hk);
            ofSetColor(in ? hi : dim);
            found += in;
        }
        app.drawSatelliteLines(apo, peri, app.satSin, app.satCos, r.apogee, r.perigee);
    }
    if (counting) {
        app.hoverCount += found;
        app.isHoverCounted = true;
    }
}

// A launch number written as three digits, -1 for anything else.
int threeDigits(const std::string& s) {
    if (s.size() != 3) return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Records the filter may read: the catalogue's records, as many as were counted.
long recordCount(const ofApp& app) { return (long)std::min(app.sats.size(), (size_t)std::max(app.numResults_SATCAT, 0)); }

void logLine(const char* text, long value) { std::cout << text << value << '\n'; }

}  // namespace

bool ofApp::isLevelSelected(int L) const {
    return L >= 0 && (size_t)L < arcs.levelSelected.size() && arcs.levelSelected[(size_t)L];
}
bool ofApp::isLevelHovered(int L) const {
    return L >= 0 && (size_t)L < arcs.levelHovered.size() && arcs.levelHovered[(size_t)L];
}
bool ofApp::isZoomAt(int z) const { return z >= 0 && (size_t)z < zoomState.size() && zoomState[(size_t)z]; }

void ofApp::resetSelectionVars() {
    isLastYear = false;
    isFirstDecadePending = true;
    wasDecadeEndYear = true;
    isSatSelected = false;
    isDataAllocated_TLE = false;

    decadeCounter = yearCounter = numIdCounter = letIdCounter_1 = letIdCounter_2 = letIdCounter_3 = 0;
    hoveredYearFrom = hoveredYearTo = 0;
    hoveredNumIdYear = 0;
    hoveredNumIdFrom = hoveredNumIdTo = hoveredLetIdFrom = hoveredLetIdTo = "undefined";

    selectionCount = 0;
    for (const LevelRow& row : kLevels) {
        if (row.selectedCount) this->*row.selectedCount = 0;
        this->*row.before = 0;
    }

    for (int L = 0; L <= 4; ++L) this->*kLevels[L].ready = false;
    isUnfiltered = true;
    isExpandTweenStarted = isFirstFilterTweenStarted = isHoverCounted = false;
    for (int L = 1; L <= 5; ++L) {
        const LevelRow& row = kLevels[L];
        if (row.idsBuilt) this->*row.idsBuilt = false;
        this->*row.anglesBuilt = false;
        this->*row.offsetCounted = false;
    }
    isThisFilterAnimationDone = isFirstFilterAnimationDone = false;

    filteredFirstObjIds.assign(2, "undefined");

    firstObjIdYears.assign(11, "undefined");
    // The decade ring starts with its seven slots; the record pass sizes it to the
    // decades of the data it reads.
    firstObjIdDecades.assign(7, "undefined");
    decadeAngles.assign(7, 0.0f);

    for (const LevelRow& row : kLevels) (this->*row.selectedAngles).clear();
    for (int L = 1; L <= 5; ++L) (this->*kLevels[L].angles).clear();
    for (int L = 2; L <= 5; ++L) (this->*kLevels[L].ids).clear();

    for (auto&& f : ringHovered) f = false;
}

void ofApp::deselectLevel(int level) {
    if (level < 0 || level > 4) return;
    const LevelRow& row = kLevels[level];
    const LevelRow& child = kLevels[level + 1];

    isThisFilterAnimationDone = isFirstFilterAnimationDone = false;
    isFirstFilterTweenStarted = isExpandTweenStarted = false;
    // Level 0 spaces the whole catalogue again, the deeper levels the decade.
    const int spacingCount = level == 0 ? numResults_SATCAT : numSelectedDecade;
    angleIncrementation = TWO_PI / std::max(spacingCount, 1);

    this->*row.ready = false;
    if (row.offsetCounted) this->*row.offsetCounted = false;
    if (child.idsBuilt) this->*child.idsBuilt = false;
    this->*child.offsetCounted = false;
    this->*child.anglesBuilt = false;

    (this->*row.selectedAngles).clear();
    (this->*child.selectedAngles).clear();
    (this->*child.angles).clear();
    if (level == 0)
        firstObjIdYears.assign(11, "undefined");
    else
        (this->*child.ids).clear();

    this->*row.selectedCount = 0;
    this->*row.before = 0;
    this->*child.counter = 0;
    this->*child.before = 0;

    std::cout << row.deselectedLine << '\n';
}

bool ofApp::tweenFirstFilteredAngle(double firstFilteredAngle) {
    if (!isFirstFilterTweenStarted) {
        const float from = (float)firstFilteredAngle;
        tweenFirstFilter.setParameters(1, easingSine, ofxTween::easeIn, from, 4.712389f, 1000, 0);
        std::cout << "firstFilteredAngle = " << ofRadToDeg(from) << '\n';
        isFirstFilterTweenStarted = true;
    } else if (tweenFirstFilter.isCompleted()) {
        isFirstFilterAnimationDone = true;
    }
    return isFirstFilterAnimationDone;
}

bool ofApp::tweenExpandAngles(int count) {
    if (!isExpandTweenStarted) {
        const double from = angleIncrementation;
        angleIncrementation = TWO_PI / (count + 1 > 0 ? count + 1 : 1);
        tweenExpand.setParameters(1, easingSine, ofxTween::easeOut, (float)from, (float)angleIncrementation, 1000, 0);
        isExpandTweenStarted = true;
        std::cout << "Expand tween has begun." << '\n';
    } else if (tweenExpand.isCompleted()) {
        if (!isThisFilterAnimationDone) std::cout << "isThisFilterAnimationDone = true." << '\n';
        isThisFilterAnimationDone = true;
    }
    return isThisFilterAnimationDone;
}

void ofApp::drawFilterLevels() {
    // Each gate is tested with the flags as the block before left them, so a block that
    // makes its level ready hands over to the next within the same frame.
    for (int L = 1; L <= 5; ++L) {
        const bool open = this->*kLevels[L - 1].ready && !(this->*kLevels[L].ready) && (L < 3 || !isSatSelected);
        if (open) runLevelBlock(L);
    }
}

void ofApp::runLevelBlock(int L) {
    const LevelRow& parent = kLevels[L - 1];
    if (!isLevelSelected(L - 1)) {
        deselectLevel(L - 1);
        return;
    }
    Stored& stored = this->*parent.selectedAngles;
    const int before = this->*parent.before;
    int count = this->*parent.selectedCount;
    // The parent selection is a run of records; never read past the records or its angles.
    count = (int)std::min<long>({(long)count, (long)stored.size(), recordCount(*this) - before});
    if (before < 0 || count <= 0) return;   // an empty selection waits for its unselection

    drawLevelObjects(L, before, count, stored);
    if (L == 1)
        buildYearRing(before, count);
    else
        buildLevelRing(L, before, count);

    if (L <= 4) {
        countLevelOffset(L);
        collectLevelItem(L);
    } else if (isLevelSelected(5) && areLetIdAnglesAllocated_3 && !isSatSelected) {
        isSatSelected = true;
        logLine("isSatSelected = ", 1);
    }
}

void ofApp::drawLevelObjects(int L, int before, int count, Stored& stored) {
    // Tween step, once per frame so that every object is drawn in the same phase.
    if (isLevelSelected(L)) {
        isThisFilterAnimationDone = isFirstFilterTweenStarted = isExpandTweenStarted = false;
    } else {
        const double start = L == 1 ? stored[0] : stored[0] - ofDegToRad(90);
        isFirstFilterAnimationDone = tweenFirstFilteredAngle(start);
        if (isFirstFilterAnimationDone) isThisFilterAnimationDone = tweenExpandAngles(count);
    }

    HoverKeys hk{};
    hk.yearFrom = hoveredYearFrom;
    hk.yearTo = hoveredYearTo;
    hk.year = hoveredNumIdYear;
    hk.number = threeDigits(hoveredNumIdFrom);
    for (int k = 0; k < 3; ++k) hk.letters[k] = (size_t)k < hoveredLetIdFrom.size() ? hoveredLetIdFrom[(size_t)k] : 0;
    if (hoveredLetIdFrom == "undefined") hk.letters[0] = hk.letters[1] = hk.letters[2] = -1;

    switch (L) {
    case 1:
        colourAndDraw(*this, L, before, count, stored, hk, [](const Satellite& r, const HoverKeys& h) {
            return h.yearFrom <= r.launchYear && r.launchYear < h.yearTo;
        });
        break;
    case 2:
        colourAndDraw(*this, L, before, count, stored, hk, [](const Satellite& r, const HoverKeys& h) {
            return r.launchYear == h.year && r.launchNumber == h.number;
        });
        break;
    default: {
        const int k = L - 3;
        colourAndDraw(*this, L, before, count, stored, hk, [k](const Satellite& r, const HoverKeys& h) {
            return r.pieceLetters[k] == h.letters[k];
        });
    }
    }
}

void ofApp::buildYearRing(int before, int count) {
    if (!isThisFilterAnimationDone || areYearAnglesAllocated || numResults_SATCAT <= 0) return;
    if (firstObjIdYears.size() < 11) firstObjIdYears.resize(11, "undefined");
    yearAngles.clear();
    yearCounter = 0;

    // The first decade item (the catalogue's first records) gathers 1959 and 1960 into
    // 1958 to keep within ten items; the last one runs to the catalogue's end.
    const bool inFirstDecade = before == 0;
    const bool inLastDecade = before + count >= recordCount(*this);
    const float sevenDeg = ofDegToRad(7);

    int prevYear = -1;
    for (int j = 0; j < count; ++j) {
        const Satellite& r = sats[(size_t)(before + j)];
        // Ten items at most, in every decade item: the later years join the tenth.
        if (yearCounter >= 10) break;
        if (r.launchYear != prevYear) {
            const bool merged = inFirstDecade && (r.launchYear == 1959 || r.launchYear == 1960);
            if (!merged) {
                yearAngles.push_back((float)(decadeSatAngles[(size_t)j] + sevenDeg));
                setId(firstObjIdYears, yearCounter, r.objID);
                ++yearCounter;
                if (!inFirstDecade) logLine("yearCounter = ", yearCounter);
            }
            prevYear = r.launchYear;
        }
    }

    // Close the ring at the selection's end: the last item runs to the decade's bound.
    yearAngles.push_back((float)(TWO_PI - ofDegToRad(6)));
    // A year whose first object lies in the last few degrees (the first weeks of a new
    // year) would start past that end and wrap round the ring: keep each item 2 degrees wide.
    for (size_t k = yearAngles.size() - 1; k-- > 0;)
        yearAngles[k] = std::min(yearAngles[k], yearAngles[k + 1] - ofDegToRad(2));
    setId(firstObjIdYears, yearCounter, boundOf(filteredFirstObjIds, 1));
    firstObjIdYears.resize((size_t)yearCounter + 1);
    areYearAnglesAllocated = true;
    if (inLastDecade) {
        for (size_t k = 0; k < yearAngles.size(); ++k)
            std::cout << "yearAngles[" << k << "] = " << ofRadToDeg(yearAngles[k]) << '\n';
        for (size_t k = 0; k < firstObjIdYears.size(); ++k)
            std::cout << "firstObjIdYears[" << k << "] = " << firstObjIdYears[k] << '\n';
    } else {
        std::cout << "firstObjIdYears[" << yearCounter << "] = " << firstObjIdYears[(size_t)yearCounter] << '\n';
        logLine("areYearAnglesAllocated?: ", 1);
    }
    arcs.setRingSize(1, (int)yearAngles.size());
}

void ofApp::buildLevelRing(int L, int before, int count) {
    const LevelRow& row = kLevels[L];
    if (!isThisFilterAnimationDone || this->*row.anglesBuilt || numResults_SATCAT <= 0) return;
    const Satellite* recs = sats.data() + before;

    if (!(this->*row.idsBuilt)) {
        // Ids frame: the first designator of every item, then the parent item's bound.
        Ids& ids = this->*row.ids;
        int& counter = this->*row.counter;
        counter = 0;
        for (int j = 0; j < count; ++j) {
            if (j > 0 && !row.startsItem(recs[j - 1], recs[j])) continue;
            if (row.logsItemStarts) std::cout << "sats[i].objID = " << recs[j].objID << '\n';
            setId(ids, counter++, recs[j].objID);
        }
        const std::string& bound = boundOf(filteredFirstObjIds, 1);
        setId(ids, counter, bound);
        this->*row.idsBuilt = true;
        if (row.idsClosedLine) {
            if (L == 4) {
                // The record that closes the list: the catalogue's last record when the
                // selection runs to the end of the catalogue (it belongs to the chosen
                // launch), else the record at the bound, in the same launch or a later one.
                const bool closedByLastRecord = before + count >= recordCount(*this);
                const bool sameLaunch =
                    closedByLastRecord || compareKeys(designatorKey(bound), designatorKey(recs[0]), 2) == 0;
                std::cout << row.idsClosedLine << (sameLaunch ? "letID_1 = " : "year = ") << counter << '\n';
            } else {
                logLine(row.idsClosedLine, counter);
            }
        }
        // The list was sized ahead for the largest possible ring: keep items + 1 entries.
        ids.resize((size_t)counter + 1);
        return;
    }

    // Angles frame: each item starts at the stored angle of its first object.
    const Stored& stored = this->*kLevels[L - 1].selectedAngles;
    Angles& angles = this->*row.angles;
    angles.clear();
    Angles raw;
    raw.reserve((size_t)count + 1);
    raw.push_back(ofDegToRad(row.firstBoundaryDeg));
    for (int j = 1; j < count; ++j)
        if (row.startsItem(recs[j - 1], recs[j])) raw.push_back((float)stored[(size_t)j]);
    raw.push_back((float)(TWO_PI - ofDegToRad(row.closingDeg)));
    angles = raw;
    this->*row.anglesBuilt = true;
    if (row.anglesBuiltLine) logLine(row.anglesBuiltLine, 1);
    if (row.spacingLimitDeg > 0) {
        const RingSpacingResult res = adjustRingSpacing(angles, raw, row.spacingLimitDeg);
        if (row.logsSpacing) {
            std::cout << "totalDegreesAdded = " << res.overflow << '\n';
            std::cout << "largestArcAngle = " << ofRadToDeg(res.largestGap) << '\n';
        }
    } else {
        // Without the spacing adjustment, the last object of an item of 22 or more pieces
        // lies past the ring's end: its item starts 2 degrees before the end instead of wrapping round.
        for (size_t k = angles.size() - 1; k-- > 0;)
            angles[k] = std::min(angles[k], angles[k + 1] - ofDegToRad(2));
    }
    arcs.setRingSize(L, (int)angles.size());
}

void ofApp::countLevelOffset(int L) {
    const LevelRow& row = kLevels[L];
    if (!(this->*row.anglesBuilt) || this->*row.offsetCounted || numResults_SATCAT <= 0) return;
    // Until an item is chosen the visit would change nothing.
    if (!isLevelSelected(L) || this->*row.ready) return;

    const DesignatorKey k0 = designatorKey(boundOf(filteredFirstObjIds, 0));
    int& before = this->*row.before;
    const size_t n = (size_t)recordCount(*this);
    for (size_t i = 0; i < n; ++i) {
        const int c = compareKeys(sats[i], k0, L);
        if (c < 0) {
            ++before;
        } else if (c == 0) {
            this->*row.offsetCounted = true;
            if (row.logsOffsetRecord) {
                std::cout << "sats[" << i << "].objID = " << sats[i].objID << '\n';
                std::cout << "filteredFirstObjIds[0] = " << boundOf(filteredFirstObjIds, 0) << '\n';
            }
            if (row.offsetLine) logLine(row.offsetLine, before);
            if (row.offsetCountedLine) logLine(row.offsetCountedLine, 1);
            break;
        }
    }
}

void ofApp::collectLevelItem(int L) {
    const LevelRow& row = kLevels[L];
    const LevelRow& parent = kLevels[L - 1];
    if (!isLevelSelected(L) || !(this->*row.offsetCounted) || this->*row.ready || numResults_SATCAT <= 0) return;

    const std::string& bound0 = boundOf(filteredFirstObjIds, 0);
    const std::string& bound1 = boundOf(filteredFirstObjIds, 1);
    const DesignatorKey k0 = designatorKey(bound0), k1 = designatorKey(bound1);
    const Stored& from = this->*parent.selectedAngles;
    Stored& into = this->*row.selectedAngles;
    int& n = this->*row.selectedCount;
    // Only records of the parent selection have stored angles to gather.
    const long first = std::max(this->*parent.before, 0);
    const long end = std::min<long>({first + this->*parent.selectedCount, first + (long)from.size(), recordCount(*this)});
    for (long i = first; i < end; ++i) {
        const Satellite& r = sats[(size_t)i];
        if (compareKeys(r, k1, 5) == 0 && r.objID == bound1) break;
        if (row.collects(r, k0, k1)) {
            into.push_back(from[(size_t)(i - first)]);
            ++n;
        }
    }

    this->*row.ready = true;
    isFirstFilterAnimationDone = isThisFilterAnimationDone = false;
    isFirstFilterTweenStarted = isExpandTweenStarted = false;
    const LevelRow& next = kLevels[L + 1];
    (this->*next.selectedAngles).reserve((size_t)n);
    (this->*next.angles).reserve((size_t)n);
    (this->*next.ids).assign((size_t)n + 1, std::string());
    if (row.collectedCountLine) logLine(row.collectedCountLine, n);
    logLine(row.readyLine, 1);
    if (row.selectsSingleObject && n == 1) {
        isSatSelected = true;
        logLine("isSatSelected = ", 1);
    }
}

void ofApp::drawSingleSelection() {
    if (!isSatSelected) return;
    int thisSatIndex = -1;
    if (isLevelSelected(5)) {
        if (!isNumSatsBeforeSelectedLetIdAllocated_3) {
            countSelectedObjectOffset();   // the object is shown from the next frame
            return;
        }
        if (isReleased_backBtn) {
            stepBackFromSelection();
            return;
        }
        thisSatIndex = numSatsBeforeSelectedLetID_3;
    } else if (isReleased_backBtn) {
        stepBackFromSelection();
        return;
    } else {
        for (int L = 4; L >= 0 && thisSatIndex < 0; --L)
            if (isLevelSelected(L)) thisSatIndex = this->*kLevels[L].before;
    }
    if (thisSatIndex >= 0 && thisSatIndex < numResults_SATCAT && (size_t)thisSatIndex < sats.size())
        drawSelectedObject(thisSatIndex);
}

void ofApp::countSelectedObjectOffset() {
    if (numResults_SATCAT <= 0) return;
    const DesignatorKey k0 = designatorKey(boundOf(filteredFirstObjIds, 0));
    const size_t n = (size_t)recordCount(*this);
    for (size_t i = 0; i < n; ++i) {
        const int c = compareKeys(sats[i], k0, 5);
        if (c < 0) {
            ++numSatsBeforeSelectedLetID_3;
        } else if (c == 0) {
            isNumSatsBeforeSelectedLetIdAllocated_3 = true;
            logLine("numSatsBeforeSelectedLetID_3 = ", numSatsBeforeSelectedLetID_3);
            const size_t after = (size_t)numSatsBeforeSelectedLetID_3 + 1;
            std::cout << "sats[numSatsBeforeSelectedLetID_3 + 1].objID = " << (after < n ? sats[after].objID : "none")
                      << '\n';
            logLine("isNumSatsBeforeSelectedLetIdAllocated_3 = ", 1);
            break;
        }
    }
}

void ofApp::stepBackFromSelection() {
    // The release asked for the low-orbit zoom; the level is undone once it is reached.
    if (!isZoomAt(0)) return;
    int level = 0;
    for (int L = 5; L >= 1 && level == 0; --L)
        if (isLevelSelected(L)) level = L;
    if (level == 5) {
        isNumSatsBeforeSelectedLetIdAllocated_3 = false;
        numSatsBeforeSelectedLetID_3 = 0;
    } else {
        deselectLevel(level);
    }
    // The update unselected the level's arc; its latch follows now, not at the next unlocked
    // update (the menu holds the latches while hovered), so the stale latch cannot select again.
    if ((size_t)level < arcs.levelSelected.size()) arcs.levelSelected[(size_t)level] = false;
    isSatSelected = false;
    isReleased_backBtn = false;
    isBackBtnHovered = false;   // the button goes with the selection: a second click must not step back again
    isDataAllocated_TLE = false;
    std::cout << "Sat deselected." << '\n';
}
