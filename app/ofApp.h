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
#include "DownloadState.h"
#include "FilterEngine.h"
#include "DotColumn.h"
#include "EarthGlobe.h"
#include "SatInfoCard.h"
#include "Satellite.h"
#include "StaticLayer.h"
#include "StartScreen.h"
#include "ofMain.h"

// Set only by the SIGCHLD handler, read and cleared by ofApp.
extern std::atomic<bool> isJsonMade_satcat;
extern std::atomic<bool> isJsonMade_tle;
static_assert(std::atomic<bool>::is_always_lock_free, "the child-exit flags must be lock-free");

class ofApp : public ofBaseApp {
public:
    ~ofApp() override = default;

    void setup() override;
    void update() override;
    void draw() override;
    void exit() override;
    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void keyReleased(int key) override {}
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override {}
    void mousePressed(int x, int y, int button) override {}
    void mouseReleased(int x, int y, int button) override;
    void mouseScrolled(int x, int y, float sx, float sy) override {}
    void mouseEntered(int x, int y) override {}
    void mouseExited(int x, int y) override {}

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
    std::vector<DotColumn*> dotColumns;
    std::vector<SatInfoCard*> satInfo;
    AltitudeScale altitudeScale;

    // ---- 2. Documents and zoom tween
    ofxJSONElement json_auth;
    ElementSetIndex elementSets;       // the element sets of the download, by designator
    ofxTween tweenZoom;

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
    std::deque<bool> zoomRequest;
    std::deque<bool> zoomState;
    std::deque<bool> viewState;
    std::deque<bool> ringHovered;

    // ---- 7. Geometry and zoom
    float windowWidth = 0, windowHeight = 0;
    float earthRadiusPx = 0;
    float moonApogeeKm = 0;
    float moonPerigeeKm = 0;
    float leoMinKm = 0;
    float geoKm = 0;
    float leoMaxKm = 0;
    float kmPerPx = 0;
    float frameTimeFactor = 0;
    float maxMouseSpeed = 0;

    // ---- 9. Counters and integers
    int isMainViewActive = 0;
    int numEntries_SATCAT = 0;
    int numResults_SATCAT = 0;
    int numResults_TLE = 0;
    int margin = 0;

    // ---- 10. Strings
    std::string zoneLabelEarthRadius;
    std::string zoneLabelLeo;
    std::string zoneLabelMeo;
    std::string zoneLabelHeo;
    std::string zoneLabelMoonApogee;
    std::string zoneLabelMoonPerigee;

    // ---- 11. Flags
    bool isStartScreenActive = false;
    bool resetupDownloadVarsOnce = false;
    bool isSatDataAllocated = false;
    bool isDataAllocated_TLE = false;
    bool isAltitudeDataShown = false;

    // ---- 12. Frame inputs, download flags, tweens and the rest
    ofVec3f windowCenter;
    ofVec3f mousePos;
    bool areVarsInitiated = false;
    bool isZoomTweenStarted = false;
    ofxEasingSine easingSine;
    bool isMouseLeftOfDeadZone = false, isMouseRightOfDeadZone = false;
    bool isBackBtnHovered = false;
    bool isReleased_backBtn = false;
    ofRectangle backBtnRect;
    int dotSpacing = 0;
    ofFbo dotGridFbo;
    bool isDotGridDrawn = false;
    bool isDotGridScrolledRight = false, isDotGridScrolledLeft = false;
    ofVec3f dotGridPos;
    std::string timeDataFetched_date, timeDataFetched_time;

    // ---- Additions of this program (not in the members above): declare each
    // helper's own private state and functions in its file's section below.

    // Layers of a frame, in the order draw calls them, each defined in the file named.
    // ofApp.cpp: the base layers.
    void drawReloadHandOff();          // A
    void drawOrbitZones();             // B: zone discs and Moon circles
    void drawDotGridAndGlobe();        // C
    void drawCursorCross();            // K
    void drawStartScreenBranch();      // J1-J4, then J5 through drawDownloadStep
    // catalogue.cpp
    void fillSatelliteRecords();       // the record pass, the first main-view frame
    // catalogue_view.cpp
    void drawUnfilteredView();         // the unfiltered block (or the record pass), then the lines
    void drawFilterRings();            // G
    // filter.cpp
    void drawFilterLevels();           // E3-E7
    void drawSingleSelection();        // E8; hands the selected object to drawSelectedObject
    // selection.cpp
    void lookUpElementSet(int thisSatIndex);
    // Where "< GO BACK" goes (labelBox: its ink box at the origin): left of the card's
    // title, pushed left of the breadcrumb.
    static ofRectangle placeBackButton(ofRectangle labelBox, float windowWidth, float titleWidth, float y,
                                       const ofRectangle& breadcrumbBox);
    void drawSelectedObject(int index); // E9: element-set lookup once, then the orbit
    void drawInfoCardAndBackButton();  // F
    // overlays.cpp
    ofRectangle breadcrumbBox;         // this frame's breadcrumb text box; the back button keeps clear of it
    std::string breadcrumbText() const;
    ofRectangle breadcrumbPlacement(const std::string& text) const;   // its box where it is drawn
    void drawBreadcrumb();             // D
    void drawSelectionShare();         // E1
    void drawAltitudeScaleLayer();     // H
    void drawTopLine();                // I1
    void drawMenuAndItemInfo();        // I2

    // Private state and helpers of each file go in its section.
    // ofApp.cpp
    // The requests the running zoom tween serves; a request made while it runs stays
    // pending and starts the next tween once this one ends.
    std::deque<bool> zoomRequestServed = std::deque<bool>(4, false);
    // The user's last zoom choice not yet served (-1: none): of the requests made while a
    // tween runs, it alone decides where the zoom goes next.
    int latestZoomRequest = -1;
    bool isLatestZoomRequestNamed = false;   // requestZoom named it since the last update
    std::deque<bool> zoomRequestSeen = std::deque<bool>(4, false);   // the flags the last update left
    // Sets request flag k (0 low, 1 medium from closer, 2 medium from farther, 3 high) as the
    // user's latest choice.
    void requestZoom(int k);
    // The last frame drew the filter rings: a release reaches them only then, so it
    // never acts on hover flags they kept from before they were hidden.
    bool wereFilterRingsDrawn = false;
    // The last frame drew "< GO BACK": only then does a release on its place step back.
    bool wasBackBtnDrawn = false;
    void updateZoom();                 // zoom tween and zoom state
    void updateDotGridScroll();
    void updateSelection();            // selection count, rings, bounds copy
    int deepestSelectedRing() const;   // -1 when no ring has a selection
    void drawMainViewBranch();
    bool areFilterRingsShown() const;  // the gate of the ring layer
    // The static layer (StaticLayer.h): the orbit zones, and unless an object is selected the
    // breadcrumb, the share ring and the unfiltered lines, kept in staticLayerFbo and drawn
    // again only when staticLayerKey() changes.
    StaticLayerKey staticLayerKey() const;   // every input of the layer, as it stands now
    void drawStaticLayer();                  // drawn (and kept) or shown from the buffer
    void drawStaticLayerContent();
    void drawBreadcrumbShareAndLines();      // what follows the dot grid and globe
    // Set-up turns it off when LUMORA_LAYER_CACHE is 0: the layer is then drawn every frame.
    bool isStaticLayerCached = true;
    ofFbo staticLayerFbo;
    StaticLayerCache staticLayerCache;

    // download.cpp
    DownloadSession downloadSession;   // the running download: its child, pipe and progress
    ProgressTable progressTable;       // the curl meter's lines, drawn while a download runs
    void setUpProgressTable();         // the table's layout and its blank row
    bool startFetchChild(const std::string& queryPath, const std::string& fileName);
    // Ends a running curl child, closes its pipe and removes its partial files.
    void abandonDownload();
    void readProgressPipe();           // every byte the pipe holds now, without waiting
    // A download was asked for on the start screen and has not loaded yet: update runs
    // its step and draw shows its progress.
    bool isDownloadStepDue() const;
    // Starts each child, reads the meter, reaps, and once both documents are in, the load.
    void updateDownloadStep();
    void drawDownloadStep() const;     // the progress table, once the meter is captured
    void drawProgressTable() const;
    void reapFetchChild(bool isTleQuery, const std::string& fileName);
    // Both fetched: the first call starts reading the two documents off the frame
    // thread; the call that finds the read done checks the pair, replaces the files
    // and sets the data up, or rejects the pair and keeps the data in use.
    void completeDownload();
    bool isReadingDownloads() const;   // a read started by completeDownload has not been taken
    void waitForDownloadRead();        // blocks until that read has ended (tests, benchmarks)
    void failDownload(const std::string& reason);
    void closeProgressPipe();

    // catalogue.cpp
    // The load after the read: records and element sets in, angles, widgets, flags.
    void setUpLoadedData(CatalogueRecords&& catalogue, ElementSetRecords&& elementSets);

    // filter.cpp
    RecordSpan records() const;            // the records the filter may read
    RingFlags ringFlags() const;           // the rings' latched flags, all clear before the rings are set up
    bool isLevelSelected(int L) const;     // arcs.levelSelected[L], false before the rings are set up
    bool isLevelHovered(int L) const;      // arcs.levelHovered[L], likewise
    bool isZoomAt(int z) const;            // zoomState[z], false while unset
    void drawLevelObjects(const ObjectPass& pass);   // one object pass of the frame
    void stepBackFromSelection();

    // catalogue_view.cpp
    void refreshStaleSatTrigCache();         // when the records were set up without it
    int unfilteredRecordCount() const;
    // The unfiltered block in two halves: the lines (part of the static layer) and the rest (the
    // record pass, the hover count, the decade collection), which runs every frame.
    bool areUnfilteredLinesShown() const;
    void drawUnfilteredLines();
    void runUnfilteredBlock();
    // A filter ring's circle, name-gap marks and name, drawn once per ring.
    void drawFilterRingPieces(int L, float a1, float a2);
    void drawSatelliteLines(bool apogeeShown, bool perigeeShown, float sinA, float cosA, double apogeeKm,
                            double perigeeKm);
    void drawFilterRingItems(const std::vector<float>& angles, const std::vector<std::string>& ids, int L);
    void drawHoveredItemText(const std::vector<std::string>& ids, int L, int i, bool setsHoveredRange);

    // selection.cpp

    // overlays.cpp

    // input.cpp
    void updateRingHover(int x, int y);
};
