#pragma once
// The application object: all state of the program but the two download-finished
// flags. Its sources are split by concern:
//   ofApp.cpp           construction, setup, update, draw dispatch, exit
//   download.cpp        the download step, the curl child, the progress table
//   catalogue.cpp       the set-up of a downloaded pair and the record pass
//   filter.cpp          the filter-level engine and its per-level table
//   catalogue_view.cpp  drawSatellite, the unfiltered view, ring drawing
//   selection.cpp       element-set lookup, orbit, card
//   overlays.cpp        breadcrumb, share ring, altitude layers, item info
//   input.cpp           mouse and keys
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "AltitudeScale.h"
#include "Arcs.h"
#include "CatalogueDocuments.h"
#include "ControlMenu.h"
#include "FilterEngine.h"
#include "DotColumn.h"
#include "EarthGlobe.h"
#include "SatInfoCard.h"
#include "Satellite.h"
#include "StaticLayer.h"
#include "StartScreen.h"
#include "ZoomControl.h"
#include "ofMain.h"

// Set only by the SIGCHLD handler, read and cleared by ofApp.
extern std::atomic<bool> isJsonMade_satcat;
extern std::atomic<bool> isJsonMade_tle;
static_assert(std::atomic<bool>::is_always_lock_free, "the child-exit flags must be lock-free");

// Which screen the program is on: the start screen before the main view was first
// shown (its offer reads "to generate the visualization."), the main view, or the start
// screen again after RELOAD DATA.
enum class Phase { FirstStart, MainView, StartAgain };

// The orbit zones' bounds (kilometres above the surface) and their labels in the altitude layer.
struct OrbitZones {
    float leoMinKm = 0, leoMaxKm = 0, geoKm = 0, moonPerigeeKm = 0, moonApogeeKm = 0;
    std::string zoneLabelEarthRadius, zoneLabelLeo, zoneLabelMeo, zoneLabelHeo, zoneLabelMoonApogee,
        zoneLabelMoonPerigee;
};

// The dot grid behind a selected object: its columns and their spacing, the buffer the
// first frame of a selection draws them into (what draw keeps of its own pixels, hence
// mutable), and where the mouse has scrolled it.
struct DotGrid {
    std::vector<DotColumn*> dotColumns;
    int dotSpacing = 0;
    mutable ofFbo dotGridFbo;
    mutable bool isDotGridDrawn = false;
    bool isDotGridScrolledRight = false, isDotGridScrolledLeft = false;
    ofVec3f dotGridPos;
};

class ofApp : public ofBaseApp {
public:
    ~ofApp() override = default;

    // The handlers this program uses; the kit's defaults ignore the other events.

    void setup() override;
    void update() override;
    void draw() override;
    void exit() override;
    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseReleased(int x, int y, int button) override;

    // Filter state: the engine back to the unfiltered state, and what the application keeps of it.
    void resetSelectionVars();
    // Download.
    void resetDownloadVars();
    void fetchQueryResult(bool isTleQuery, bool isChildStarted, const std::string& queryPath,
                          const std::string& fileName);

    // ---- 1. Widgets, records and owned objects
    StartScreen startScreen;
    Palette palette;
    std::vector<Satellite> sats;
    Arcs arcs;
    EarthGlobe earthGlobe;
    ControlMenu controlMenu;
    std::vector<SatInfoCard*> satInfo;
    DotGrid dotGrid;
    AltitudeScale altitudeScale;

    // ---- 2. Documents and zoom tween
    ElementSetIndex elementSets;       // the element sets of the download, by designator

    // ---- 3. Fonts
    ofTrueTypeFont fontDinLig10;
    ofTrueTypeFont fontDinBla10;
    ofTrueTypeFont fontDinBla24;
    ofTrueTypeFont fontDinBla36;
    ofTrueTypeFont fontDinEng24;
    ofTrueTypeFont fontDinEng14;
    ofTrueTypeFont fontDinBlaHalfHeight;

    // ---- 4. The filter levels, their rings and selections (FilterEngine.h)
    FilterEngine filter;

    // ---- 5. Flag queues
    ZoomControl zoom;                         // zoom requests, their tween, the level
    OrbitView viewState = OrbitView::Apogee;  // which end of each orbit the lines reach
    std::deque<bool> ringHovered;

    // ---- 7. Geometry and zoom
    float windowWidth = 0, windowHeight = 0;
    float earthRadiusPx = 0;
    OrbitZones zones;
    float kmPerPx = 0;
    float frameTimeFactor = 0;
    float maxMouseSpeed = 0;

    // ---- 9. Counters and integers
    Phase phase = Phase::FirstStart;
    int numEntries_SATCAT = 0;
    int numResults_SATCAT = 0;
    int numResults_TLE = 0;
    int margin = 0;

    // ---- 10. Strings

    // ---- 11. Flags
    bool resetupDownloadVarsOnce = false;
    bool isSatDataAllocated = false;
    bool isDataAllocated_TLE = false;
    bool isAltitudeDataShown = false;

    // ---- 12. Frame inputs, download flags, tweens and the rest
    ofVec3f windowCenter;
    ofVec3f mousePos;
    bool areVarsInitiated = false;
    bool isSatcatChildStarted = false, isTleChildStarted = false;
    bool isBackBtnHovered = false;
    bool isReleased_backBtn = false;
    ofRectangle backBtnRect;
    std::string timeDataFetched_date, timeDataFetched_time;
    bool isProgressCaptured = false;
    int progressPipe[2] = {0, 0};
    char progressByte = 0;
    pid_t childPid = 0;
    int progressColumn = 0, progressRow = 0;
    int progressCellWidth = 0, progressCellHeight = 0;
    int progressRowCount = 0;
    int progressRowLength = 0;
    std::vector<int> progressColumnStarts;
    std::vector<std::string> loadingProgressTxt_rows;
    std::vector<std::string> progressColumnLabels;

    // ---- Additions of this program (not in the members above): declare each
    // helper's own private state and functions in its file's section below.

    // Layers of a frame, in the order draw calls them, each defined in the file named.
    // ofApp.cpp: the base layers.
    void drawOrbitZones() const;             // zone discs and Moon circles
    void drawDotGridAndGlobe() const;
    void drawCursorCross() const;
    void drawStartScreenBranch();      // backdrop, globe, start screen, frame rate, progress table
    // download.cpp
    void drawDownloadStep();           // the download step and, when both are in, the load
    // catalogue.cpp
    void fillSatelliteRecords();       // the record pass, the first main-view frame
    // catalogue_view.cpp
    void drawFilterRings() const;
    // filter.cpp
    void runFilterLevels();            // the level blocks of the frame, under their gates
    void drawFilterLevels() const;           // this frame's object passes
    // The single selection's step: its offset count, the way back, the element-set lookup
    // and card; returns the object to draw this frame, -1 for none.
    int updateSingleSelection();
    // selection.cpp
    void lookUpElementSet(int thisSatIndex);
    // Where "< GO BACK" goes (labelBox: its ink box at the origin): left of the card's
    // title, pushed left of the breadcrumb.
    static ofRectangle backButtonBox(ofRectangle labelBox, float windowWidth, float titleWidth, float y,
                                       const ofRectangle& breadcrumbBox);
    void placeBackButton();            // backBtnRect for this frame's card
    void drawSelectedObject(int index) const; // its orbit around the Earth
    void drawInfoCardAndBackButton() const;
    // overlays.cpp
    ofRectangle breadcrumbBox;         // this frame's breadcrumb text box; the back button keeps clear of it
    std::string breadcrumbText() const;
    ofRectangle breadcrumbPlacement(const std::string& text) const;   // its box where it is drawn
    void drawBreadcrumb() const;
    void drawSelectionShare() const;
    void drawAltitudeScaleLayer() const;
    void drawTopLine() const;
    void drawMenuAndItemInfo() const;
    // Private state and helpers of each file go in its section.
    // ofApp.cpp
    // The last frame drew the filter rings: a release reaches them only then, so it
    // never acts on hover flags they kept from before they were hidden.
    bool wereFilterRingsDrawn = false;
    // The last frame drew "< GO BACK": only then does a release on its place step back.
    bool wasBackBtnDrawn = false;
    void updateDotGridScroll();
    void updateSelection();            // selection count, rings, bounds copy
    // The main view's decisions of the frame, after the rest of update: the reload hand-off,
    // the record pass and level blocks, the single selection, what the rings and the back
    // button show, so that draw only draws.
    void updateMainView();
    void handOffToReload();
    bool isMainViewShown = false;      // this frame draws the main view (else the start screen)
    int selectedObjectIndex = -1;      // the selected object this frame draws, -1 none
    int deepestSelectedRing() const;   // -1 when no ring has a selection
    void drawMainViewBranch() const;
    bool areFilterRingsShown() const;  // the gate of the ring layer
    // The static layer (StaticLayer.h): the orbit zones, and unless an object is selected the
    // breadcrumb, the share ring and the unfiltered lines, kept in staticLayerFbo and drawn
    // again only when staticLayerKey() changes.
    StaticLayerKey staticLayerKey() const;   // every input of the layer, as it stands now
    void drawStaticLayer() const;                  // drawn (and kept) or shown from the buffer
    void drawStaticLayerContent() const;
    void drawBreadcrumbShareAndLines() const;      // what follows the dot grid and globe
    // The layer's buffer and what it holds are what draw keeps of its own pixels, so draw
    // writes them (mutable). Set-up turns the cache off when LUMORA_LAYER_CACHE is 0, and
    // draw does when no buffer can be made: the layer is then drawn every frame.
    mutable bool isStaticLayerCached = true;
    mutable ofFbo staticLayerFbo;
    mutable StaticLayerCache staticLayerCache;

    // download.cpp
    bool startFetchChild(const std::string& queryPath, const std::string& fileName);
    // Ends a running curl child, closes its pipe and removes its partial files.
    void abandonDownload();
    void readProgressPipe();           // every byte the pipe holds now, without waiting
    void takeProgressByte(char byte);  // the progress parser
    void drawProgressTable();
    void reapFetchChild(bool isTleQuery, const std::string& fileName);
    // Both fetched: the first call starts reading the two documents off the frame
    // thread; the call that finds the read done checks the pair, replaces the files
    // and sets the data up, or rejects the pair and keeps the data in use.
    void completeDownload();
    bool isReadingDownloads() const;   // a read started by completeDownload has not been taken
    void waitForDownloadRead();        // blocks until that read has ended (tests, benchmarks)
    std::unique_ptr<catalogue::PairRead> downloadRead;
    void failDownload(const std::string& reason);
    void closeProgressPipe();
    bool isProgressPipeOpen = false;
    int progressNewestRow = 0, progressNewestColumn = 0;   // the newest cell
    int progressHeaderNewlines = 0, progressHeaderBytes = 0;
    std::string progressTail;          // the end of the child's standard error
    std::string fetchFileName;         // output of the running child
    bool isSatcatFetched = false, isTleFetched = false;    // reaped, with a usable document
    bool wasSatcatExitReported = false, wasTleExitReported = false;
    bool hadDataBeforeDownload = false;

    // catalogue.cpp
    // The load after the read: records and element sets in, angles, widgets, flags.
    void setUpLoadedData(CatalogueRecords&& catalogue, ElementSetRecords&& elementSets);

    // filter.cpp
    RecordSpan records() const;            // the records the filter may read
    RingFlags ringFlags() const;           // the rings' latched flags, all clear before the rings are set up
    bool isLevelSelected(int L) const;     // arcs.levelSelected[L], false before the rings are set up
    bool isLevelHovered(int L) const;      // arcs.levelHovered[L], likewise
    void drawLevelObjects(const ObjectPass& pass) const;   // one object pass of the frame
    void stepBackFromSelection();

    // catalogue_view.cpp
    void refreshStaleSatTrigCache();         // when the records were set up without it
    int unfilteredRecordCount() const;
    // The unfiltered block in two halves: the lines (part of the static layer) and the rest (the
    // record pass, the hover count, the decade collection), which runs every frame.
    bool areUnfilteredLinesShown() const;
    void drawUnfilteredLines() const;
    void runUnfilteredBlock();
    // A filter ring's circle, name-gap marks and name, drawn once per ring.
    void drawFilterRingPieces(int L, float a1, float a2) const;
    void drawSatelliteLines(bool apogeeShown, bool perigeeShown, float sinA, float cosA, double apogeeKm,
                            double perigeeKm) const;
    // The rings shown this frame placed in the widget (hit-tested), and the hovered range set.
    void placeFilterRings();
    void drawFilterRingItems(const std::vector<float>& angles, const std::vector<std::string>& ids, int L) const;
    void drawHoveredItemText(const std::vector<std::string>& ids, int L, int i, const char* hint, float hintLeft) const;

    // selection.cpp

    // overlays.cpp

    // input.cpp
    void updateRingHover(int x, int y);
};
