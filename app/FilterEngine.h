#pragma once
// The filter levels as data, and the one engine that runs them. The catalogue is
// filtered in six levels cut from the international designator: 0 decade, 1 year,
// 2 launch number, 3-5 the first, second and third piece letter. Each level is one
// FilterLevel: its ring of items (ids and boundary angles) and its selected item (the
// stored angles of its objects, how many there are and how many records come before
// them). What makes one level's block differ from another's is a row of LevelRule,
// with named fields; the year and decade rings keep their own build where they differ.
//
// Every frame (in the application's update) the engine runs the blocks whose gates
// hold, in level order, so that a block that makes its level ready hands over to the
// next one within the frame: the object pass (rotate, spread and place the parent
// selection, count the hovered item's objects), the ring build, the offset count, the
// collection of the chosen item, and the deselection of a level that lost its choice.
// The object passes of the frame are kept with each object's display angle, for the
// catalogue view to draw; the engine itself draws nothing and knows no widget.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "DesignatorKey.h"
#include "Satellite.h"
#include "ofxTween.h"

// The catalogue's records in designator order, as far as the filter may read them.
struct RecordSpan {
    const Satellite* data = nullptr;
    int count = 0;
    const Satellite& operator[](int i) const { return data[i]; }
};

// The rings' latched flags for this frame (what the rings widget reports).
struct RingFlags {
    std::array<bool, 6> selected{};   // ring L has a selected item
    std::array<bool, 6> hovered{};    // some item of ring L is under the mouse
};

struct FilterLevel {
    // The ring: the first designator of every item in order, then the designator that
    // ends the last item (item i spans ids i - 1 to i), and the items' boundary angles
    // in the stored frame (radians; item i spans angles i - 1 to i).
    std::vector<std::string> itemIds;
    std::vector<float> boundaryAngles;
    int itemCount = 0;
    bool areIdsBuilt = false;       // rings 2-5 build their ids a frame before their angles
    bool areAnglesBuilt = false;    // the ring is built and shown
    // The selected item: the stored angles of its objects (radians), their number, and
    // the records before it in catalogue order (its first object's catalogue index).
    std::vector<double> selectedAngles;
    int selectedCount = 0;
    int objectsBefore = 0;
    bool isOffsetCounted = false;   // objectsBefore is final
    bool isReady = false;           // the item is collected (levels 0-4; level 5's is isSatSelected)
};

// The bounds of the ring item under the mouse, taken from its designators while a ring
// without a selection is hovered; the object passes compare their objects with them.
struct HoveredRange {
    int yearFrom = 0, yearTo = 0;   // rings 0 and 1: the item's first year, the next item's
    int numIdYear = 0;              // ring 2 and deeper: the year of the item's first designator
    std::string numIdFrom = "undefined", numIdTo = "undefined";   // launch numbers, three digits
    std::string letIdFrom = "undefined", letIdTo = "undefined";   // piece letters
};

// The hovered range as the colour test of an object pass reads it.
struct HoverKeys {
    int yearFrom = 0, yearTo = 0, year = 0, number = -1;
    char letters[3] = {-1, -1, -1};   // -1: no letter item hovered yet
};

// One object pass of the frame: the parent selection of level `level` (its objects are
// the records before .. before + count - 1), each at the display angle this frame gave it.
struct ObjectPass {
    int level = 0;                    // the block's level: 1 to 5
    int before = 0;                   // catalogue index of the first object
    int count = 0;
    size_t first = 0;                 // where its objects start in the frame's sine and cosine lists
    bool isRingHovered = false;       // ring `level` was hovered: objects in the hovered item stand out
    double angleIncrementation = 0;   // as the pass found it (the dim colour of levels 2 to 5)
    HoverKeys keys;
};

// This frame's object passes and every passed object's display angle: all that the level
// drawing reads of the filter, taken whole (a kept picture of them compares it whole).
struct ObjectPasses {
    std::vector<ObjectPass> passes;
    std::vector<float> passSin, passCos;
};

class FilterEngine {
public:
    static constexpr int levelCount = 6;

    std::array<FilterLevel, levelCount> levels;

    // Shared by the levels.
    double angleIncrementation = 0;        // angle between neighbouring objects (radians)
    ofxTween tweenFirstFilter, tweenExpand;
    ofxEasingSine easingSine;
    bool isFirstFilterTweenStarted = false, isExpandTweenStarted = false;
    bool isFirstFilterAnimationDone = false;   // the first-filter rotation has ended
    bool isThisFilterAnimationDone = false;    // the expand tween has ended: the ring can be built
    bool isUnfiltered = true;              // no level is ready: the unfiltered view is shown
    bool isSatSelected = false;            // exactly one object is selected (level 5's readiness)
    int selectionCount = 0;                // objects in the deepest selection
    int hoverCount = 0;                    // objects in the hovered item, counted once per hover
    bool isHoverCounted = false;
    HoveredRange hovered;
    // The bounds of the selected item of the deepest selected ring.
    std::array<std::string, 2> filteredFirstObjIds{"undefined", "undefined"};

    // The unfiltered view: every record's fixed angle, record 0 at the top, and their
    // sines and cosines; recordsVersion grows whenever they are filled.
    std::vector<double> satAngles;
    std::vector<float> satSin, satCos;
    uint64_t recordsVersion = 0;

    ObjectPasses framePasses;

    // Level 5's readiness is the single selection.
    bool isReady(int L) const;
    // Puts every level back to the unfiltered state.
    void reset();
    // Spreads n records evenly around the circle, record 0 at the top, the rest clockwise.
    void placeRecords(int n);
    // The sines and cosines of the first n fixed angles.
    void refreshTrigCache(int n);
    // Ring 0 from the records, in the record pass: one item per decade of the data (a
    // decade whose first record lies in the first item's lead joins that item), then the end slot.
    void buildDecadeRing(RecordSpan recs);
    // The selection count and isUnfiltered from the ready levels (numResults when none is ready).
    void updateSelectionCount(int numResults);
    // Copies the bounds of the selected item of ring L (its flags per item) into filteredFirstObjIds.
    void copySelectedItemBounds(int L, const std::deque<bool>& itemSelected);
    // The hovered range from the item of ring L that spans designators from .. to.
    void setHoveredItem(int L, const std::string& from, const std::string& to);

    // One frame of the catalogue view's decisions, after the frame's ring flags are latched:
    // the unfiltered block's hover count and decade collection (while isUnfiltered), then
    // the level blocks under their gates. The object passes start empty each frame.
    void beginFrame();
    void runUnfilteredBlock(RecordSpan recs, const RingFlags& rings);
    // Returns, per ring, whether it was built in this call.
    std::array<bool, levelCount> runLevelBlocks(RecordSpan recs, const RingFlags& rings, int numResults);
    // Level 5's offset count, run by the single selection once the letter is chosen.
    void countSelectedObjectOffset(RecordSpan recs);

    // Undoes the selection of level 0 to 4; other levels do nothing. numResults spaces
    // the whole catalogue again when the decade goes.
    void deselectLevel(int level, int numResults);
    bool tweenFirstFilteredAngle(double firstFilteredAngle);
    bool tweenExpandAngles(int count);

    // Whether record r lies in the hovered item of ring L (the colour test of an object pass).
    static bool isInHoveredItem(int L, const Satellite& r, const HoverKeys& keys);
    HoverKeys hoverKeys() const;

private:
    void runLevelBlock(int L, RecordSpan recs, const RingFlags& rings, int numResults,
                       std::array<bool, levelCount>& built);
    void runObjectPass(int L, RecordSpan recs, int before, int count, const RingFlags& rings);
    bool buildYearRing(RecordSpan recs, int before, int count);
    bool buildLevelRing(int L, RecordSpan recs, int before, int count);
    void countLevelOffset(int L, RecordSpan recs, const RingFlags& rings);
    void collectLevelItem(int L, RecordSpan recs, const RingFlags& rings);
};

// How the levels differ, one row per level with named fields.
struct LevelRule {
    // The ring as drawn: its name (levels 3 to 5 in two lines) and the gap for the name
    // at the top, from and to these angles (degrees; 270 points straight up).
    const char* ringName = "";
    float nameGapFromDeg = 0, nameGapToDeg = 0;
    // Log lines: the back button clearing this ring's choice, and its deselection.
    const char* backLogStart = "";
    const char* deselectedLine = nullptr;
    // Ring build of rings 2-5: the first boundary, the end at 2π minus closingDeg, the
    // spacing limit (0: none), where an item starts, and what the build logs.
    float firstBoundaryDeg = 0;
    float closingDeg = 0;
    float spacingLimitDeg = 0;
    bool (*startsItem)(const Satellite& previous, const Satellite& record) = nullptr;
    bool logsItemStarts = false;           // "sats[i].objID = " per item
    const char* idsClosedLine = nullptr;   // after the ids pass
    const char* anglesBuiltLine = nullptr;
    bool logsSpacing = false;              // "totalDegreesAdded = ", "largestArcAngle = "
    // Offset count and collection (levels 1-4): which records of the parent selection
    // the chosen item gathers, given its bounds' keys, and what they log.
    bool (*collects)(const Satellite& record, const DesignatorKey& from, const DesignatorKey& to) = nullptr;
    bool logsOffsetRecord = false;         // the first record of the item and the bound
    const char* offsetLine = nullptr;
    const char* offsetCountedLine = nullptr;
    const char* collectedCountLine = nullptr;
    const char* readyLine = nullptr;
    bool selectsSingleObject = false;      // an item of one object selects it
};

const LevelRule& levelRule(int L);
