#pragma once
// The application object: all state of the program. Each frame, update decides everything (the download step, the record pass,
// the filter levels, the selection, what the rings and buttons show) and draw only
// draws: every draw function is const. Its sources are split by concern:
//   ofApp.cpp                  set-up, update, the frame's layers, exit
//   ofApp_download.cpp         the download step over its owner (Download), the progress table
//   ofApp_catalogue.cpp        the set-up of a downloaded pair and the record pass
//   ofApp_filter.cpp           the filter engine's inputs, its object passes, the single selection
//   ofApp_catalogue_view.cpp   the objects' lines, the unfiltered view, the filter rings
//   ofApp_selection.cpp        element-set lookup, orbit, card and back button
//   ofApp_overlays.cpp         breadcrumb, share ring, altitude layer, menu and item info
//   ofApp_input.cpp            mouse and keys
// Stand-alone modules beside it (FilterEngine, ZoomControl, StaticLayer, ...) know
// nothing of the application object.
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AltitudeScale.h"
#include "Arcs.h"
#include "CatalogueDocuments.h"
#include "ControlMenu.h"
#include "Download.h"
#include "ProgressTable.h"
#include "FilterEngine.h"
#include "DotColumn.h"
#include "EarthGlobe.h"
#include "SatInfoCard.h"
#include "Satellite.h"
#include "KeptLayer.h"
#include "StaticLayer.h"
#include "StartScreen.h"
#include "ZoomControl.h"
#include "ofMain.h"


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
    mutable uint64_t fills = 0;   // how often the buffer was filled: a kept picture of it is stale after
    // The buffer's rows that hold dots (DotColumn::litRows), found when it is to be filled:
    // the rest of it is clear, and the lean view shows only these.
    std::vector<std::pair<int, int>> dotRows;
    void placeRows();
    bool isDotGridScrolledRight = false, isDotGridScrolledLeft = false;
    ofVec3f dotGridPos;
};

class ofApp : public ofBaseApp {
public:
    ~ofApp() override = default;

    // The handlers this program uses; the kit's defaults ignore the other events.
    void setup() override;
    void update() override;
    void draw() const override;
    void exit() override;
    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseReleased(int x, int y, int button) override;

    // ---- Where the program is
    Phase phase = Phase::FirstStart;
    bool isMainViewShown = false;      // this frame draws the main view (else the start screen)
    bool areVarsInitiated = false;     // a downloaded pair is set up (off while a download runs)
    bool isSatDataAllocated = false;   // the record pass has filled the records
    bool isDataAllocated_TLE = false;  // the selected object's element set was looked up
    bool resetupDownloadVarsOnce = false;   // this download request has reset the download state

    // ---- Widgets
    Palette palette;
    StartScreen startScreen;
    EarthGlobe earthGlobe;
    ControlMenu controlMenu;
    Arcs arcs;
    AltitudeScale altitudeScale;
    std::vector<SatInfoCard*> satInfo;   // one card per selection; the last is shown
    DotGrid dotGrid;

    // ---- Fonts
    ofTrueTypeFont fontDinLig10;
    ofTrueTypeFont fontDinBla10;
    ofTrueTypeFont fontDinBla24;
    ofTrueTypeFont fontDinBla36;
    ofTrueTypeFont fontDinEng24;
    ofTrueTypeFont fontDinEng14;
    ofTrueTypeFont fontDinBlaHalfHeight;

    // ---- The catalogue and its filter
    std::vector<Satellite> sats;       // the records in designator order
    ElementSetIndex elementSets;       // the element sets of the download, by designator
    int numEntries_SATCAT = 0;
    int numResults_SATCAT = 0;
    int numResults_TLE = 0;
    std::string timeDataFetched_date, timeDataFetched_time;
    FilterEngine filter;               // the six filter levels, their rings and selections
    std::deque<bool> ringHovered;      // per ring: the mouse is over it (its items drawn opaque)

    // ---- The view: zoom, orbit ends, geometry of this frame
    ZoomControl zoom;                         // zoom requests, their tween, the level
    OrbitView viewState = OrbitView::Apogee;  // which end of each orbit the lines reach
    bool isAltitudeDataShown = false;         // the zone-info mode
    OrbitZones zones;
    float kmPerPx = 0;
    float earthRadiusPx = 0;
    float windowWidth = 0, windowHeight = 0;
    ofVec3f windowCenter;
    ofVec3f mousePos;
    float frameTimeFactor = 0;         // this frame's length in 60 Hz frames
    float maxMouseSpeed = 0;
    int margin = 0;

    // ---- What this frame shows, decided by update for draw and for the input between frames
    int selectedObjectIndex = -1;      // the selected object this frame draws, -1 none
    bool isRecordPassFrame = false;    // this frame's update ran the record pass: no lines drawn yet
    bool wasDownloadStepRun = false;   // this frame's update ran the download step: draw shows its table
    // The filter rings were shown: a release reaches them only then, so it never acts on
    // hover flags they kept from before they were hidden.
    bool wereFilterRingsDrawn = false;
    // "< GO BACK" was shown: only then does a release on its place step back.
    bool wasBackBtnDrawn = false;
    bool isBackBtnHovered = false;
    bool isReleased_backBtn = false;
    ofRectangle backBtnRect;
    ofRectangle breadcrumbBox;         // the breadcrumb's text box; the back button keeps clear of it

    // ---- The kept layers (KeptLayer.h, their keys in StaticLayer.h): the static layer (the
    // orbit zones, and unless an object is selected the breadcrumb, the share ring and the
    // unfiltered lines) and, with an object selected and the view drawn lean, the globe
    // layer (the static layer, the dot grid, the globe and its outlines, the breadcrumb, the
    // object passes, the orbit that hides behind the globe), each drawn again only when its
    // key changes. What a layer keeps are draw's own pixels, so draw writes them (mutable).
    // LUMORA_LAYER_CACHE=0 draws both in every frame (setLayersKept), as does a layer for
    // which no buffer can be made.
    mutable KeptLayer<StaticLayerKey> staticLayer;
    mutable KeptLayer<GlobeLayerKey> globeLayer;
    void setLayersKept(bool kept);
    StaticLayerKey staticLayerKey() const;   // every input of the layer, as it stands now
    GlobeLayerKey globeLayerKey() const;
    // What drawOverGlobe draws beyond the static layer's inputs, read by it and by the globe
    // layer's key alike: the frame's object passes (none before a pair is set up) and the
    // object whose orbit is drawn (none: nullptr).
    const ObjectPasses* passesShown() const;
    const Satellite* orbitShown() const;

    // ---- The selected view drawn lean: the dot grid's buffer shown only in its rows of dots,
    // the globe's back faces skipped and the globe handed to the rasteriser on its own, and
    // the globe layer kept. Full (LUMORA_SELECTED_VIEW=full): drawn as before, every face.
    // One call sets the view and the kit's back-face skipping together.
    void setSelectedViewLean(bool lean);
    bool isSelectedViewLean() const { return selectedViewLean; }

    // ---- Update steps (ofApp.cpp unless named)
    void updateDotGridScroll();
    void updateSelection();            // selection count, rings' latches, bounds copy
    int deepestSelectedRing() const;   // -1 when no ring has a selection
    // The main view's decisions of the frame, after the rest of update: the reload hand-off,
    // the record pass and level blocks, the single selection, what the rings and the back
    // button show.
    void updateMainView();
    void handOffToReload();
    bool areFilterRingsShown() const;  // the gate of the ring layer
    // ofApp_catalogue.cpp
    // The load after the read: records and element sets in, angles, widgets, flags.
    void setUpLoadedData(CatalogueRecords&& catalogue, ElementSetRecords&& elementSets);
    void fillSatelliteRecords();       // the record pass, the first main-view frame
    // ofApp_filter.cpp
    void resetSelectionVars();         // the engine back to the unfiltered state, and what the app keeps of it
    RecordSpan records() const;        // the records the filter may read
    RingFlags ringFlags() const;       // the rings' latched flags, all clear before the rings are set up
    bool isLevelSelected(int L) const; // arcs.levelSelected[L], false before the rings are set up
    bool isLevelHovered(int L) const;  // arcs.levelHovered[L], likewise
    void runFilterLevels();            // the level blocks of the frame, under their gates
    // The single selection's step: its offset count, the way back, the element-set lookup
    // and card; returns the object to draw this frame, -1 for none.
    int updateSingleSelection();
    void stepBackFromSelection();
    // ofApp_catalogue_view.cpp
    void refreshStaleSatTrigCache();   // when the records were set up without their sines and cosines
    int unfilteredRecordCount() const;
    bool areUnfilteredLinesShown() const;
    void runUnfilteredBlock();         // the record pass, the hover count, the decade collection
    // The rings shown this frame placed in the widget (hit-tested), and the hovered range set.
    void placeFilterRings();
    // ofApp_selection.cpp
    void lookUpElementSet(int thisSatIndex);
    void placeBackButton();            // backBtnRect for this frame's card
    // Where "< GO BACK" goes (labelBox: its ink box at the origin): left of the card's
    // title, pushed left of the breadcrumb.
    static ofRectangle backButtonBox(ofRectangle labelBox, float windowWidth, float titleWidth, float y,
                                     const ofRectangle& breadcrumbBox);
    // ofApp_overlays.cpp
    std::string breadcrumbText() const;
    ofRectangle breadcrumbPlacement(const std::string& text) const;   // its box where it is drawn
    // ofApp_input.cpp
    void updateRingHover(int x, int y);

    // ---- The frame's layers, in the order draw calls them (ofApp.cpp unless named)
    void drawMainViewBranch() const;
    // The static layer, then with a selection the grid and globe; true when it drew what
    // drawOverGlobe draws as well (the selected view drawn lean, kept up to the orbit).
    bool drawStaticAndGlobeLayers() const;
    void drawOverGlobe() const;   // the breadcrumb of a selection, the object passes, the orbit
    void drawStaticLayer() const;      // drawn (and kept) or shown from the buffer
    void drawStaticLayerContent() const;
    void drawOrbitZones() const;       // zone discs and Moon circles
    void drawDotGridAndGlobe() const;
    void drawBreadcrumbShareAndLines() const;   // what follows the dot grid and globe
    void drawStartScreenBranch() const;   // backdrop, globe, start screen, frame rate, progress table
    void drawCursorCross() const;
    // ofApp_filter.cpp
    void drawFilterLevels(const ObjectPasses& passes) const;
    void drawLevelObjects(const ObjectPass& pass, const ObjectPasses& passes) const;
    // ofApp_catalogue_view.cpp
    void drawUnfilteredLines() const;
    void drawSatelliteLines(bool apogeeShown, bool perigeeShown, float sinA, float cosA, double apogeeKm,
                            double perigeeKm) const;
    void drawFilterRings() const;
    void drawFilterRingItems(const std::vector<float>& angles, const std::vector<std::string>& ids, int L) const;
    // A filter ring's circle, name-gap marks and name, drawn once per ring.
    void drawFilterRingPieces(int L, float a1, float a2) const;
    void drawHoveredItemText(const std::vector<std::string>& ids, int L, int i, const char* hint,
                             float hintLeft) const;
    // ofApp_selection.cpp
    void drawSelectedObject(const SelectedOrbit& orbit) const;   // its orbit around the Earth
    void drawInfoCardAndBackButton() const;
    // ofApp_overlays.cpp
    void drawBreadcrumb() const;
    void drawSelectionShare() const;
    void drawAltitudeScaleLayer() const;
    void drawTopLine() const;
    void drawMenuAndItemInfo() const;

    // ---- The download (ofApp_download.cpp): the frame's steps over its owner, which works
    // on a thread of its own and is read once a frame.
    download::Download download;
    download::DownloadReport downloadReport;   // what this frame's step reported
    ProgressTable progressTable;       // the curl meter's lines, drawn while a download runs
    // The catalogue's child, and the element sets' child, of this download has been reaped.
    bool isJsonMade_satcat = false, isJsonMade_tle = false;
    bool isSatcatChildStarted = false, isTleChildStarted = false;
    bool wasSatcatExitReported = false, wasTleExitReported = false;
    bool hadDataBeforeDownload = false;   // data from an earlier download was in use at the request
    void resetDownloadVars();
    void setUpProgressTable();         // the table's layout and its blank row
    void fetchQueryResult(bool isTleQuery, bool isChildStarted, const std::string& queryPath,
                          const std::string& fileName);
    // One error line for each font family set-up could not load, naming its file.
    void reportMissingFonts() const;
    // A download was asked for on the start screen and has not loaded yet: update runs
    // its step, and draw shows its progress in that frame.
    bool isDownloadStepDue() const;
    // The driver: each fetch's child asked for, its meter and end taken, and once both
    // documents are in, the load.
    void updateDownloadStep();
    // The load: the frame that finds both documents read and stored sets them up.
    void completeDownload();
    void failDownload(std::string reason);
    // A download requested, or still running.
    bool isDownloadUnderway() const;
    // CANCEL & GO BACK during a download: it ends, and the data from before it stays.
    void cancelDownload();
    // The end of a download that did not load: its work ended off the frame thread, the
    // offer back and the data from before the download in use again.
    download::Cancelled endDownload();
    void drawDownloadStep() const;     // the progress table, once the meter is captured
    void drawProgressTable() const;

private:
    bool selectedViewLean = true;   // set with setSelectedViewLean
};
