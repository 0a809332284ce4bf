// The filter engine: the level rules, the level blocks (object pass, ring build, offset
// count, collection, deselection), the decade ring of the record pass and the reset.
#include "FilterEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "CatalogueRules.h"
#include "RingSpacing.h"
#include "ofUtils.h"

namespace {

using Ids = std::vector<std::string>;
using Angles = std::vector<float>;

// Where an item of a ring starts: the record differs from the parent-selection record before it.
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

std::array<LevelRule, FilterEngine::levelCount> makeRules() {
    std::array<LevelRule, FilterEngine::levelCount> rules{};

    LevelRule& decade = rules[0];
    decade.ringName = "Decade";
    decade.nameGapFromDeg = 265, decade.nameGapToDeg = 275;
    decade.backLogStart = "Go back button pressed, decade ";
    decade.deselectedLine = "Decade deselected.";

    LevelRule& year = rules[1];
    year.ringName = "Year";
    year.nameGapFromDeg = 264, year.nameGapToDeg = 276;
    year.backLogStart = "Go back button pressed, year ";
    year.deselectedLine = "Year deselected.";
    year.closingDeg = 6;
    year.collects = collectsYear;
    year.collectedCountLine = "numSelectedYear = ";
    year.readyLine = "isSelectedYearAllocated = ";

    LevelRule& numId = rules[2];
    numId.ringName = "Num ID";
    numId.nameGapFromDeg = 263, numId.nameGapToDeg = 277;
    numId.backLogStart = "Go back button pressed, numID ";
    numId.deselectedLine = "NumID deselected.";
    numId.firstBoundaryDeg = 8;
    numId.closingDeg = 7;
    numId.spacingLimitDeg = 353;
    numId.startsItem = startsNumIdItem;
    numId.collects = collectsNumId;
    numId.logsOffsetRecord = true;
    numId.offsetLine = "numSatsBeforeSelectedNumID = ";
    numId.readyLine = "isSelectedNumIdAllocated = ";
    numId.selectsSingleObject = true;

    LevelRule& letter1 = rules[3];
    letter1.ringName = "Let ID\n1";
    letter1.nameGapFromDeg = 262, letter1.nameGapToDeg = 278;
    letter1.backLogStart = "Go back button pressed, letID_1 ";
    letter1.deselectedLine = "LetID_1 deselected.";
    letter1.firstBoundaryDeg = 9;
    letter1.closingDeg = 8;
    letter1.spacingLimitDeg = 352;
    letter1.startsItem = startsLetter1Item;
    letter1.anglesBuiltLine = "areLetIdAnglesAllocated_1 = ";
    letter1.collects = collectsLetter1;
    letter1.offsetLine = "numSatsBeforeSelectedLetID_1 = ";
    letter1.collectedCountLine = "numSelectedLetID_1 = ";
    letter1.readyLine = "isSelectedLetIdAllocated_1 = ";
    letter1.selectsSingleObject = true;

    LevelRule& letter2 = rules[4];
    letter2.ringName = "Let ID\n2";
    letter2.nameGapFromDeg = 259, letter2.nameGapToDeg = 281;
    letter2.backLogStart = "Go back button pressed, letID_2 ";
    letter2.deselectedLine = "LetID_2 deselected.";
    letter2.firstBoundaryDeg = 12;
    letter2.closingDeg = 11;
    letter2.spacingLimitDeg = 349;
    letter2.startsItem = startsLetter2Item;
    letter2.logsItemStarts = true;
    letter2.idsClosedLine = "num unique letIDs_2 in ";
    letter2.logsSpacing = true;
    letter2.collects = collectsLetter2;
    letter2.offsetLine = "numSatsBeforeSelectedLetID_2 = ";
    letter2.offsetCountedLine = "isNumSatsBeforeSelectedLetIdAllocated_2 = ";
    letter2.collectedCountLine = "numSelectedLetID_2 = ";
    letter2.readyLine = "isSelectedLetIdAllocated_2 = ";
    letter2.selectsSingleObject = true;

    LevelRule& letter3 = rules[5];
    letter3.ringName = "Let ID\n3";
    letter3.nameGapFromDeg = 254, letter3.nameGapToDeg = 286;
    letter3.backLogStart = "Go back button pressed, letID_3 ";
    letter3.firstBoundaryDeg = 17;
    letter3.closingDeg = 16;
    letter3.startsItem = startsLetter3Item;
    letter3.logsItemStarts = true;
    letter3.idsClosedLine = "num unique letIDs_3 in letID_2 = ";
    letter3.anglesBuiltLine = "areLetIdAnglesAllocated_3 = ";
    return rules;
}

const std::array<LevelRule, FilterEngine::levelCount> kRules = makeRules();

// Writes entry i of an id list sized ahead by its level's collection, growing it if that
// sizing fell short, so a build never writes past the end.
void setId(Ids& ids, int i, const std::string& id) {
    if (i < 0) return;
    if ((size_t)i >= ids.size()) ids.resize((size_t)i + 1);
    ids[(size_t)i] = id;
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

void logLine(const char* text, long value) { std::cout << text << value << '\n'; }

}  // namespace

const LevelRule& levelRule(int L) { return kRules[(size_t)std::clamp(L, 0, FilterEngine::levelCount - 1)]; }

bool FilterEngine::isReady(int L) const {
    if (L == 5) return isSatSelected;
    return L >= 0 && L < 5 && levels[(size_t)L].isReady;
}

bool FilterEngine::isInHoveredItem(int L, const Satellite& r, const HoverKeys& h) {
    switch (L) {
    case 0:
    case 1: return h.yearFrom <= r.launchYear && r.launchYear < h.yearTo;
    case 2: return r.launchYear == h.year && r.launchNumber == h.number;
    default: return L <= 5 && r.pieceLetters[L - 3] == h.letters[L - 3];
    }
}

HoverKeys FilterEngine::hoverKeys() const {
    HoverKeys k;
    k.yearFrom = hovered.yearFrom;
    k.yearTo = hovered.yearTo;
    k.year = hovered.numIdYear;
    k.number = threeDigits(hovered.numIdFrom);
    if (hovered.letIdFrom != "undefined")
        for (size_t i = 0; i < 3; ++i) k.letters[i] = i < hovered.letIdFrom.size() ? hovered.letIdFrom[i] : 0;
    return k;
}

void FilterEngine::reset() {
    isSatSelected = false;
    hovered = HoveredRange();
    selectionCount = 0;
    for (FilterLevel& level : levels) {
        level.itemCount = 0;
        level.selectedCount = 0;
        level.objectsBefore = 0;
        level.isReady = false;
        level.selectedAngles.clear();
    }
    isUnfiltered = true;
    isExpandTweenStarted = isFirstFilterTweenStarted = isHoverCounted = false;
    for (int L = 1; L < levelCount; ++L) {
        FilterLevel& level = levels[(size_t)L];
        level.areIdsBuilt = level.areAnglesBuilt = level.isOffsetCounted = false;
        level.boundaryAngles.clear();
        if (L >= 2) level.itemIds.clear();
    }
    isThisFilterAnimationDone = isFirstFilterAnimationDone = false;
    filteredFirstObjIds = {"undefined", "undefined"};
    levels[1].itemIds.assign(11, "undefined");
    // The decade ring starts with its seven slots; the record pass sizes it to the
    // decades of the data it reads.
    levels[0].itemIds.assign(7, "undefined");
    levels[0].boundaryAngles.assign(7, 0.0f);
}

void FilterEngine::placeRecords(int n) {
    angleIncrementation = TWO_PI / (n + 1);
    satAngles.assign((size_t)std::max(n, 0), 0.0);
    levels[0].selectedAngles.reserve((size_t)std::max(n, 0));
    const double top = 3 * HALF_PI;
    for (size_t i = 0; i < satAngles.size(); ++i) {
        double angle = (double)i * angleIncrementation + top;
        if (angle >= TWO_PI) angle -= TWO_PI;
        satAngles[i] = angle;
    }
    refreshTrigCache(n);
}

void FilterEngine::refreshTrigCache(int n) {
    n = std::clamp(n, 0, (int)satAngles.size());
    satSin.resize((size_t)n);
    satCos.resize((size_t)n);
    for (size_t i = 0; i < (size_t)n; ++i) {
        satSin[i] = (float)std::sin(satAngles[i]);
        satCos[i] = (float)std::cos(satAngles[i]);
    }
    ++recordsVersion;   // the unfiltered lines point elsewhere now
}

void FilterEngine::buildDecadeRing(RecordSpan recs) {
    FilterLevel& ring = levels[0];
    ring.itemIds.clear();
    ring.boundaryAngles.clear();
    ring.itemCount = 0;

    bool isFirstDecadePending = true;
    bool isLastYear = false;
    int openDecade = 0;                // decade of the item the last record belongs to
    double lastDecadeBoundary = 0;     // angle past the top of the last item boundary
    const float lead = ofDegToRad(6);
    const int n = std::min(recs.count, (int)satAngles.size());
    for (int k = 0; k < n; ++k) {
        const Satellite& s = recs[k];
        if (s.launchYear == 0) continue;   // no year to read: the record stays in the open item
        const double fromTop = k * angleIncrementation;
        if (isFirstDecadePending) {
            // The first item starts 6 degrees past the first record, unless that record
            // opens a decade (its year ends in 0): then at the record, as every later item.
            const bool opensDecade = s.launchYear % 10 == 0;
            ring.itemIds.push_back(s.objID);
            ring.boundaryAngles.push_back((float)satAngles[(size_t)k] + (opensDecade ? 0.f : lead));
            ring.itemCount = 1;
            isFirstDecadePending = false;
            openDecade = s.launchDecade;
            lastDecadeBoundary = fromTop + (opensDecade ? 0.0 : (double)lead);
            if (opensDecade) std::cout << "decadeCounter = " << ring.itemCount << std::endl;
        } else if (s.launchDecade != openDecade) {
            openDecade = s.launchDecade;
            // The 1960s open no item: the few objects of the 1950s share it. Nor does a
            // decade whose first record still lies in the first item's lead.
            if (s.launchDecade != 196 && fromTop > lastDecadeBoundary) {
                ring.itemIds.push_back(s.objID);
                ring.boundaryAngles.push_back((float)satAngles[(size_t)k]);
                ++ring.itemCount;
                lastDecadeBoundary = fromTop;
                std::cout << "decadeCounter = " << ring.itemCount << std::endl;
                // Six items fill the ring's seven default slots but for the end slot.
                if (ring.itemCount == 6) {
                    isLastYear = true;
                    std::cout << "isLastYear true?: " << isLastYear << std::endl;
                }
            }
        }
        if (isLastYear) {
            isLastYear = false;
            std::cout << "isLastYear false?: " << isLastYear << std::endl;
        }
    }

    // The end slot: an id past the last record's year and the angle just before the
    // top, leaving a free gap between the last item and the first.
    if (recs.count > 0) {
        const std::string endId = catalogue::endIdAfter(recs[recs.count - 1].objID);
        ring.itemIds.push_back(endId);
        ring.boundaryAngles.push_back((float)(3 * HALF_PI) - ofDegToRad(5));
        std::cout << "firstObjIdDecades[" << ring.itemIds.size() - 1 << "] = " << endId << std::endl;
    }
}

void FilterEngine::updateSelectionCount(int numResults) {
    isUnfiltered = false;
    if (isSatSelected) {
        selectionCount = 1;
        return;
    }
    for (int L = 4; L >= 0; --L) {
        if (levels[(size_t)L].isReady) {
            selectionCount = levels[(size_t)L].selectedCount;
            return;
        }
    }
    isUnfiltered = true;
    selectionCount = numResults;
}

void FilterEngine::copySelectedItemBounds(int L, const std::deque<bool>& selected) {
    if (L < 0 || L >= levelCount) return;
    // The scan never looks past this item index.
    constexpr size_t kMaxItemIndex = 3000;
    const FilterLevel& ring = levels[(size_t)L];
    // Item i reads angle i, ids i - 1 and i and flag i: stop at the shortest of the three lists.
    const size_t end = std::min({ring.boundaryAngles.size(), ring.itemIds.size(), selected.size(), kMaxItemIndex});
    for (size_t i = 1; i < end; ++i) {
        if (!selected[i]) continue;
        filteredFirstObjIds[0] = ring.itemIds[i - 1];
        filteredFirstObjIds[1] = ring.itemIds[i];
    }
}

void FilterEngine::setHoveredItem(int L, const std::string& from, const std::string& to) {
    if (L < 0 || L >= levelCount) return;
    if (L <= 1) {
        hovered.yearFrom = ofToInt(designatorPart(from, 0, 4));
        hovered.yearTo = ofToInt(designatorPart(to, 0, 4));
        return;
    }
    hovered.numIdFrom = designatorPart(from, 5, 3);
    hovered.numIdTo = designatorPart(to, 5, 3);
    hovered.numIdYear = ofToInt(designatorPart(from, 0, 4));
    if (L >= 3) {
        hovered.letIdFrom = designatorPart(from, 8, 3);
        hovered.letIdTo = designatorPart(to, 8, 3);
    }
}

void FilterEngine::beginFrame() {
    framePasses.passes.clear();
    framePasses.passSin.clear();
    framePasses.passCos.clear();
}

void FilterEngine::runUnfilteredBlock(RecordSpan recs, const RingFlags& rings) {
    const int n = std::min(recs.count, (int)satAngles.size());
    if (n <= 0) return;

    // The hovered decade's objects are counted once per hover; the number holds until the
    // ring is left.
    if (!rings.hovered[0]) {
        hoverCount = 0;
        isHoverCounted = false;
    } else if (!isHoverCounted) {
        int found = 0;
        for (int i = 0; i < n; ++i) {
            const int y = recs[i].launchYear;
            found += hovered.yearFrom <= y && y < hovered.yearTo;
        }
        hoverCount += found;
        isHoverCounted = true;
    }

    // A decade item is chosen: this frame gathers its objects (and shows none of them).
    FilterLevel& decade = levels[0];
    if (!rings.selected[0] || decade.isReady) return;
    const int y0 = designatorKey(filteredFirstObjIds[0]).year;
    const int y1 = designatorKey(filteredFirstObjIds[1]).year;
    bool ended = false;
    for (int i = 0; i < n && !ended; ++i) {
        const int y = recs[i].launchYear;
        if (y < y0) {
            ++decade.objectsBefore;
            continue;
        }
        if (y < y1) {
            decade.selectedAngles.push_back(satAngles[(size_t)i]);
            ++decade.selectedCount;
        } else if (y == y1) {
            ended = true;
        }
    }
    // Ends at the first record of the next item, or at the catalogue's last record.
    decade.isReady = true;
    levels[1].selectedAngles.reserve((size_t)decade.selectedCount);
    std::cout << "final numSelectedDecade = " << decade.selectedCount << '\n';
}

std::array<bool, FilterEngine::levelCount> FilterEngine::runLevelBlocks(RecordSpan recs, const RingFlags& rings,
                                                                          int numResults) {
    std::array<bool, levelCount> built{};
    // Each gate is tested with the flags as the block before left them, so a block that
    // makes its level ready hands over to the next within the same frame.
    for (int L = 1; L < levelCount; ++L)
        if (isReady(L - 1) && !isReady(L) && (L < 3 || !isSatSelected)) runLevelBlock(L, recs, rings, numResults, built);
    return built;
}

void FilterEngine::runLevelBlock(int L, RecordSpan recs, const RingFlags& rings, int numResults,
                                 std::array<bool, levelCount>& built) {
    const FilterLevel& parent = levels[(size_t)L - 1];
    if (!rings.selected[(size_t)L - 1]) {
        deselectLevel(L - 1, numResults);
        return;
    }
    const int before = parent.objectsBefore;
    // The parent selection is a run of records; never read past the records or its angles.
    const int count = (int)std::min<long>(
        {(long)parent.selectedCount, (long)parent.selectedAngles.size(), (long)recs.count - before});
    if (before < 0 || count <= 0) return;   // an empty selection waits for its unselection

    runObjectPass(L, recs, before, count, rings);
    built[(size_t)L] = L == 1 ? buildYearRing(recs, before, count) : buildLevelRing(L, recs, before, count);

    if (L <= 4) {
        countLevelOffset(L, recs, rings);
        collectLevelItem(L, recs, rings);
    } else if (rings.selected[5] && levels[5].areAnglesBuilt && !isSatSelected) {
        isSatSelected = true;
        logLine("isSatSelected = ", 1);
    }
}

void FilterEngine::runObjectPass(int L, RecordSpan recs, int before, int count, const RingFlags& rings) {
    std::vector<double>& stored = levels[(size_t)L - 1].selectedAngles;
    // Tween step, once per frame so that every object takes its angle from the same phase.
    if (rings.selected[(size_t)L]) {
        isThisFilterAnimationDone = isFirstFilterTweenStarted = isExpandTweenStarted = false;
    } else {
        const double start = L == 1 ? stored[0] : stored[0] - ofDegToRad(90);
        isFirstFilterAnimationDone = tweenFirstFilteredAngle(start);
        if (isFirstFilterAnimationDone) isThisFilterAnimationDone = tweenExpandAngles(count);
    }

    const float halfPi = ofDegToRad(90);
    const bool firstPhase = !isFirstFilterAnimationDone;
    const double t = firstPhase ? (double)tweenFirstFilter.update() : 0.0;
    const float v = firstPhase ? 0.0f : tweenExpand.update();
    const double inc = angleIncrementation;
    // The year block's spread starts at 0; its display adds one angleIncrementation.
    const double yearShift = (double)halfPi - inc;

    ObjectPass pass;
    pass.level = L;
    pass.before = before;
    pass.count = count;
    pass.first = framePasses.passSin.size();
    pass.isRingHovered = rings.hovered[(size_t)L];
    pass.angleIncrementation = inc;
    pass.keys = hoverKeys();
    if (!pass.isRingHovered) {
        hoverCount = 0;
        isHoverCounted = false;
    }
    const bool counting = pass.isRingHovered && !isHoverCounted;

    framePasses.passSin.resize(pass.first + (size_t)count);
    framePasses.passCos.resize(pass.first + (size_t)count);
    float* sinA = framePasses.passSin.data() + pass.first;
    float* cosA = framePasses.passCos.data() + pass.first;
    double* angle = stored.data();
    int found = 0;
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
        cosA[j] = (float)std::cos(d);
        sinA[j] = (float)std::sin(d);
        if (counting) found += isInHoveredItem(L, recs[before + j], pass.keys);
    }
    if (counting) {
        hoverCount += found;
        isHoverCounted = true;
    }
    framePasses.passes.push_back(pass);
}

bool FilterEngine::buildYearRing(RecordSpan recs, int before, int count) {
    FilterLevel& ring = levels[1];
    if (!isThisFilterAnimationDone || ring.areAnglesBuilt || recs.count <= 0) return false;
    Ids& ids = ring.itemIds;
    Angles& angles = ring.boundaryAngles;
    if (ids.size() < 11) ids.resize(11, "undefined");
    angles.clear();
    ring.itemCount = 0;

    // The first decade item (the catalogue's first records) gathers 1959 and 1960 into
    // 1958 to keep within ten items; the last one runs to the catalogue's end.
    const bool inFirstDecade = before == 0;
    const bool inLastDecade = before + count >= recs.count;
    const float sevenDeg = ofDegToRad(7);
    const std::vector<double>& decadeAngles = levels[0].selectedAngles;

    int prevYear = -1;
    for (int j = 0; j < count; ++j) {
        const Satellite& r = recs[before + j];
        // Ten items at most, in every decade item: the later years join the tenth.
        if (ring.itemCount >= 10) break;
        if (r.launchYear != prevYear) {
            const bool merged = inFirstDecade && (r.launchYear == 1959 || r.launchYear == 1960);
            if (!merged) {
                angles.push_back((float)(decadeAngles[(size_t)j] + sevenDeg));
                setId(ids, ring.itemCount, r.objID);
                ++ring.itemCount;
                if (!inFirstDecade) logLine("yearCounter = ", ring.itemCount);
            }
            prevYear = r.launchYear;
        }
    }

    // Close the ring at the selection's end: the last item runs to the decade's bound.
    angles.push_back((float)(TWO_PI - ofDegToRad(levelRule(1).closingDeg)));
    // A year whose first object lies in the last few degrees (the first weeks of a new
    // year) would start past that end and wrap round the ring: keep each item 2 degrees wide.
    for (size_t k = angles.size() - 1; k-- > 0;) angles[k] = std::min(angles[k], angles[k + 1] - ofDegToRad(2));
    setId(ids, ring.itemCount, filteredFirstObjIds[1]);
    ids.resize((size_t)ring.itemCount + 1);
    ring.areAnglesBuilt = true;
    if (inLastDecade) {
        for (size_t k = 0; k < angles.size(); ++k)
            std::cout << "yearAngles[" << k << "] = " << ofRadToDeg(angles[k]) << '\n';
        for (size_t k = 0; k < ids.size(); ++k) std::cout << "firstObjIdYears[" << k << "] = " << ids[k] << '\n';
    } else {
        std::cout << "firstObjIdYears[" << ring.itemCount << "] = " << ids[(size_t)ring.itemCount] << '\n';
        logLine("areYearAnglesAllocated?: ", 1);
    }
    return true;
}

bool FilterEngine::buildLevelRing(int L, RecordSpan recs, int before, int count) {
    const LevelRule& rule = levelRule(L);
    FilterLevel& ring = levels[(size_t)L];
    if (!isThisFilterAnimationDone || ring.areAnglesBuilt || recs.count <= 0) return false;
    const Satellite* parent = recs.data + before;

    if (!ring.areIdsBuilt) {
        // Ids frame: the first designator of every item, then the parent item's bound.
        Ids& ids = ring.itemIds;
        int& counter = ring.itemCount;
        counter = 0;
        for (int j = 0; j < count; ++j) {
            if (j > 0 && !rule.startsItem(parent[j - 1], parent[j])) continue;
            if (rule.logsItemStarts) std::cout << "sats[i].objID = " << parent[j].objID << '\n';
            setId(ids, counter++, parent[j].objID);
        }
        const std::string& bound = filteredFirstObjIds[1];
        setId(ids, counter, bound);
        ring.areIdsBuilt = true;
        if (rule.idsClosedLine) {
            if (L == 4) {
                // The record that closes the list: the catalogue's last record when the
                // selection runs to the end of the catalogue (it belongs to the chosen
                // launch), else the record at the bound, in the same launch or a later one.
                const bool closedByLastRecord = before + count >= recs.count;
                const bool sameLaunch =
                    closedByLastRecord || compareKeys(designatorKey(bound), designatorKey(parent[0]), 2) == 0;
                std::cout << rule.idsClosedLine << (sameLaunch ? "letID_1 = " : "year = ") << counter << '\n';
            } else {
                logLine(rule.idsClosedLine, counter);
            }
        }
        // The list was sized ahead for the largest possible ring: keep items + 1 entries.
        ids.resize((size_t)counter + 1);
        return false;
    }

    // Angles frame: each item starts at the stored angle of its first object.
    const std::vector<double>& stored = levels[(size_t)L - 1].selectedAngles;
    Angles& angles = ring.boundaryAngles;
    Angles raw;
    raw.reserve((size_t)count + 1);
    raw.push_back(ofDegToRad(rule.firstBoundaryDeg));
    for (int j = 1; j < count; ++j)
        if (rule.startsItem(parent[j - 1], parent[j])) raw.push_back((float)stored[(size_t)j]);
    raw.push_back((float)(TWO_PI - ofDegToRad(rule.closingDeg)));
    angles = raw;
    ring.areAnglesBuilt = true;
    if (rule.anglesBuiltLine) logLine(rule.anglesBuiltLine, 1);
    if (rule.spacingLimitDeg > 0) {
        const RingSpacingResult res = adjustRingSpacing(angles, raw, rule.spacingLimitDeg);
        if (rule.logsSpacing) {
            std::cout << "totalDegreesAdded = " << res.overflow << '\n';
            std::cout << "largestArcAngle = " << ofRadToDeg(res.largestGap) << '\n';
        }
    } else {
        // Without the spacing adjustment, the last object of an item of 22 or more pieces
        // lies past the ring's end: its item starts 2 degrees before the end instead of wrapping round.
        for (size_t k = angles.size() - 1; k-- > 0;) angles[k] = std::min(angles[k], angles[k + 1] - ofDegToRad(2));
    }
    return true;
}

void FilterEngine::countLevelOffset(int L, RecordSpan recs, const RingFlags& rings) {
    const LevelRule& rule = levelRule(L);
    FilterLevel& level = levels[(size_t)L];
    if (!level.areAnglesBuilt || level.isOffsetCounted || recs.count <= 0) return;
    // Until an item is chosen the visit would change nothing.
    if (!rings.selected[(size_t)L] || level.isReady) return;

    const DesignatorKey k0 = designatorKey(filteredFirstObjIds[0]);
    for (int i = 0; i < recs.count; ++i) {
        const int c = compareKeys(recs[i], k0, L);
        if (c < 0) {
            ++level.objectsBefore;
        } else if (c == 0) {
            level.isOffsetCounted = true;
            if (rule.logsOffsetRecord) {
                std::cout << "sats[" << i << "].objID = " << recs[i].objID << '\n';
                std::cout << "filteredFirstObjIds[0] = " << filteredFirstObjIds[0] << '\n';
            }
            if (rule.offsetLine) logLine(rule.offsetLine, level.objectsBefore);
            if (rule.offsetCountedLine) logLine(rule.offsetCountedLine, 1);
            break;
        }
    }
}

void FilterEngine::collectLevelItem(int L, RecordSpan recs, const RingFlags& rings) {
    const LevelRule& rule = levelRule(L);
    FilterLevel& level = levels[(size_t)L];
    const FilterLevel& parent = levels[(size_t)L - 1];
    if (!rings.selected[(size_t)L] || !level.isOffsetCounted || level.isReady || recs.count <= 0) return;

    const std::string& bound1 = filteredFirstObjIds[1];
    const DesignatorKey k0 = designatorKey(filteredFirstObjIds[0]), k1 = designatorKey(bound1);
    const std::vector<double>& from = parent.selectedAngles;
    std::vector<double>& into = level.selectedAngles;
    // Only records of the parent selection have stored angles to gather.
    const long first = std::max(parent.objectsBefore, 0);
    const long end = std::min<long>({first + parent.selectedCount, first + (long)from.size(), (long)recs.count});
    for (long i = first; i < end; ++i) {
        const Satellite& r = recs[(int)i];
        if (compareKeys(r, k1, 5) == 0 && r.objID == bound1) break;
        if (rule.collects(r, k0, k1)) {
            into.push_back(from[(size_t)(i - first)]);
            ++level.selectedCount;
        }
    }

    level.isReady = true;
    isFirstFilterAnimationDone = isThisFilterAnimationDone = false;
    isFirstFilterTweenStarted = isExpandTweenStarted = false;
    FilterLevel& next = levels[(size_t)L + 1];
    next.selectedAngles.reserve((size_t)level.selectedCount);
    next.boundaryAngles.reserve((size_t)level.selectedCount);
    next.itemIds.assign((size_t)level.selectedCount + 1, std::string());
    if (rule.collectedCountLine) logLine(rule.collectedCountLine, level.selectedCount);
    logLine(rule.readyLine, 1);
    if (rule.selectsSingleObject && level.selectedCount == 1) {
        isSatSelected = true;
        logLine("isSatSelected = ", 1);
    }
}

void FilterEngine::countSelectedObjectOffset(RecordSpan recs) {
    FilterLevel& level = levels[5];
    if (recs.count <= 0) return;
    const DesignatorKey k0 = designatorKey(filteredFirstObjIds[0]);
    for (int i = 0; i < recs.count; ++i) {
        const int c = compareKeys(recs[i], k0, 5);
        if (c < 0) {
            ++level.objectsBefore;
        } else if (c == 0) {
            level.isOffsetCounted = true;
            logLine("numSatsBeforeSelectedLetID_3 = ", level.objectsBefore);
            const int after = level.objectsBefore + 1;
            std::cout << "sats[numSatsBeforeSelectedLetID_3 + 1].objID = "
                      << (after < recs.count ? recs[after].objID : "none") << '\n';
            logLine("isNumSatsBeforeSelectedLetIdAllocated_3 = ", 1);
            break;
        }
    }
}

void FilterEngine::deselectLevel(int level, int numResults) {
    if (level < 0 || level > 4) return;
    FilterLevel& row = levels[(size_t)level];
    FilterLevel& child = levels[(size_t)level + 1];

    isThisFilterAnimationDone = isFirstFilterAnimationDone = false;
    isFirstFilterTweenStarted = isExpandTweenStarted = false;
    // Level 0 spaces the whole catalogue again, the deeper levels the decade.
    const int spacingCount = level == 0 ? numResults : levels[0].selectedCount;
    angleIncrementation = TWO_PI / std::max(spacingCount, 1);

    row.isReady = false;
    row.isOffsetCounted = false;
    child.areIdsBuilt = false;
    child.isOffsetCounted = false;
    child.areAnglesBuilt = false;

    row.selectedAngles.clear();
    child.selectedAngles.clear();
    child.boundaryAngles.clear();
    if (level == 0)
        child.itemIds.assign(11, "undefined");
    else
        child.itemIds.clear();

    row.selectedCount = 0;
    row.objectsBefore = 0;
    child.itemCount = 0;
    child.objectsBefore = 0;

    std::cout << levelRule(level).deselectedLine << '\n';
}

bool FilterEngine::tweenFirstFilteredAngle(double firstFilteredAngle) {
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

bool FilterEngine::tweenExpandAngles(int count) {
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
