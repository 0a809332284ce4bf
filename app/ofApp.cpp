// Construction, set-up, the per-frame update, the draw dispatch with the base
// layers (background, reload hand-off, orbit zones, dot grid and globe, start-screen
// backdrop, cursor cross), exit and window resizing.
#include "ofApp.h"
#include "ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

// ---------------------------------------------------------------- set-up

void ofApp::setup() {
    ofSetDataPathRoot("./");

    ofDisableAntiAliasing();
    ofShowCursor();
    ofEnableAlphaBlending();
    ofDisableSmoothing();

    ofSetFrameRate(60);
    ofSetCircleResolution(120);
    ofSetVerticalSync(true);

    palette = Palette();

    frameTimeFactor = 1.0f;
    isDataAllocated_TLE = false;
    isSatDataAllocated = false;
    phase = Phase::FirstStart;
    resetupDownloadVarsOnce = false;
    isAltitudeDataShown = false;
    margin = 20;

    // A font that cannot be found stays unloaded and draws nothing; each missing one is named once below.
    fontDinLig10.loadFont("DINLig", 10, true, true, false, 0.3f, 0);
    fontDinLig10.setLetterSpacing(1.2f);
    fontDinBla10.loadFont("DINBla", 10, true, true, false, 0.3f, 0);
    fontDinBla10.setLetterSpacing(1.0f);
    fontDinBla24.loadFont("DINBla", 24, true, true, false, 0.3f, 0);
    fontDinBla24.setLetterSpacing(1.0f);
    fontDinBla36.loadFont("DINBla", 36, true, true, false, 0.3f, 0);
    fontDinBla36.setLetterSpacing(1.2f);
    fontDinEng14.loadFont("DINEng", 14, true, true, false, 0.3f, 0);
    fontDinEng14.setLetterSpacing(1.0f);
    fontDinEng24.loadFont("DINEng", 24, true, true, false, 0.3f, 0);
    fontDinBlaHalfHeight.loadFont("DINBla", ofGetHeight() / 2, true, true, false, 0.3f, 0);
    reportMissingFonts();
    // Each child is reaped by its pid, whatever disposition the program inherited.
    download::restoreDefaultChildSignal();
    // What an earlier run left in the data folder is settled off the frame thread.
    download.settleAtStart(ofToDataPath(""));

    zones.zoneLabelEarthRadius = "AVERAGE EARTH RADIUS";
    zones.zoneLabelLeo = "LOW EARTH ORBIT";
    zones.zoneLabelMeo = "MEDIUM EARTH ORBIT";
    zones.zoneLabelHeo = "HIGH EARTH ORBIT";
    zones.zoneLabelMoonApogee = "AVERAGE MOON APOGEE";
    zones.zoneLabelMoonPerigee = "AVERAGE MOON PERIGEE";

    areVarsInitiated = false;

    earthRadiusPx = 11.177193f;
    zones.moonApogeeKm = 405400;
    zones.moonPerigeeKm = 363396;
    zones.leoMinKm = 160;
    zones.geoKm = 35786;
    zones.leoMaxKm = 2000;
    kmPerPx = kmPerPxOf(Zoom::High);

    setUpProgressTable();

    zoom = ZoomControl();
    viewState = OrbitView::Apogee;

    startScreen.setup(fontDinEng24, fontDinBla10, fontDinBlaHalfHeight, margin);

    timeDataFetched_time = "";
    timeDataFetched_date = "";

    altitudeScale.setup(fontDinLig10, fontDinBla24, palette);

    ofEnableDepthTest();
    earthGlobe.setup(earthRadiusPx, palette);
    ofDisableDepthTest();

    controlMenu.setup(fontDinBla10, fontDinEng24, palette);

    dotGrid.dotSpacing = 30;

    // One column every 30 pixels, the last on or past the right edge.
    const int columnCount = ofGetWidth() / dotGrid.dotSpacing + 1;
    dotGrid.dotColumns.resize((size_t)columnCount, nullptr);
    for (int i = 0; i < columnCount; ++i) {
        dotGrid.dotColumns[(size_t)i] = new DotColumn(earthGlobe.isMouseLeftOfDeadZone, earthGlobe.isMouseRightOfDeadZone, (float)(i * 30));
        dotGrid.dotColumns[(size_t)i]->setX(i * 30);
    }

    dotGrid.dotGridFbo.allocate(ofGetWidth(), ofGetHeight(), OF_GL_RGBA, 0);
    dotGrid.dotGridFbo.begin();
    ofClear(255, 255, 255, 0);
    dotGrid.dotGridFbo.end();

    // The kept layers' buffers are made at their first frame, at the window's size then.
    const char* layerCache = std::getenv("LUMORA_LAYER_CACHE");
    setLayersKept(!(layerCache && std::string(layerCache) == "0"));
    const char* selectedView = std::getenv("LUMORA_SELECTED_VIEW");
    setSelectedViewLean(!(selectedView && std::string(selectedView) == "full"));

    dotGrid.isDotGridScrolledLeft = dotGrid.isDotGridScrolledRight = dotGrid.isDotGridDrawn = false;
    dotGrid.dotGridPos.set(0, 0, 0);
    isBackBtnHovered = isReleased_backBtn = false;

    filter.levels[1].boundaryAngles.reserve(11);
    ringHovered.resize(6);

    resetSelectionVars();
}

// ---------------------------------------------------------------- update

void ofApp::update() {
    frameTimeFactor = (float)(60.0 * ofGetLastFrameTime());
    maxMouseSpeed = 0.05f * kmPerPx;

    windowWidth = (float)ofGetWidth();
    windowHeight = (float)ofGetHeight();
    windowCenter.x = 0.5f * windowWidth;
    windowCenter.y = 0.5f * windowHeight;

    mousePos.x = (float)ofGetMouseX();
    mousePos.y = (float)ofGetMouseY();

    startScreen.update(phase == Phase::FirstStart);
    // What a download being put away found, said once it is known.
    for (const std::string& note : download.takeNotes()) std::cout << note << std::endl;

    // CANCEL & GO BACK ends a download under way; the data in use stays.
    if (startScreen.isCancelBtnReleased && isDownloadUnderway()) cancelDownload();

    // The start screen hands over once its button was released and its fade has ended.
    if ((startScreen.isGoBtnReleased || startScreen.isCancelBtnReleased) && startScreen.fadeOutOnce &&
        startScreen.tweenFadeOut.isCompleted()) {
        phase = Phase::MainView;
    }

    if (startScreen.isDownloadRequested && !resetupDownloadVarsOnce) {
        resetDownloadVars();
        resetupDownloadVarsOnce = true;
        std::cout << "resetupDownloadVarsOnce = " << resetupDownloadVarsOnce << std::endl;
    }

    // From the zoom of the frame before: the tween step below changes kmPerPx afterwards.
    earthRadiusPx = 6371.0f / kmPerPx;

    // The start screen shows the globe as large as the geosynchronous orbit.
    const float globeRadius = phase == Phase::MainView ? earthRadiusPx : earthRadiusPx + zones.geoKm / kmPerPx;
    earthGlobe.update(globeRadius, windowCenter, maxMouseSpeed, frameTimeFactor, filter.isSatSelected, kmPerPx);

    zoom.update(kmPerPx);

    controlMenu.update(phase == Phase::MainView);
    // The start screen is drawn this frame: its typing, boxes and fade step now.
    if (phase != Phase::MainView)
        startScreen.updateShown({zones.geoKm / kmPerPx + earthRadiusPx, areVarsInitiated, timeDataFetched_date,
                                 timeDataFetched_time});


    if (filter.isSatSelected) {
        const int columnCount = (int)dotGrid.dotColumns.size();
        for (DotColumn* column : dotGrid.dotColumns)
            if (column)
                column->update(windowCenter.x, maxMouseSpeed, earthRadiusPx, earthGlobe.isMouseLeftOfDeadZone,
                               earthGlobe.isMouseRightOfDeadZone, kmPerPx, columnCount, dotGrid.dotSpacing);
        for (SatInfoCard* card : satInfo)
            if (card) card->update();
    } else {
        if (isBackBtnHovered) std::cout << "Go back button not hovering anymore." << std::endl;
        isBackBtnHovered = false;
    }

    // Back button: the deepest selected ring loses its selected arcs (the level itself
    // is undone by the single-selection block while drawing).
    if (isReleased_backBtn && zoom.zoomState == Zoom::Low) {
        const int L = deepestSelectedRing();
        if (L >= 0) {
            std::deque<bool>& selected = arcs.arcSelected[(size_t)L];
            for (size_t i = 0; i < selected.size(); ++i) {
                if (!selected[i]) continue;
                selected[i] = false;
                std::cout << levelRule(L).backLogStart << i << " unclicked." << std::endl;
            }
        }
    }

    updateDotGridScroll();

    if (isSatDataAllocated) updateSelection();

    altitudeScale.update(earthRadiusPx, kmPerPx);

    // The download step: children started or reaped, the meter read, and once both
    // documents are in, the load.
    wasDownloadStepRun = isDownloadStepDue();
    if (wasDownloadStepRun) updateDownloadStep();
    const bool wasSatSelected = filter.isSatSelected;
    updateMainView();
    // A selection made or ended just now changes the globe's rule (the dead zone and its
    // speed): the frame that first shows the selected globe turns it, and tilts the orbit,
    // by that rule.
    if (filter.isSatSelected != wasSatSelected)
        earthGlobe.update(globeRadius, windowCenter, maxMouseSpeed, frameTimeFactor, filter.isSatSelected, kmPerPx);
    // The globe drawn this frame (the start screen's, or the main view's behind a selection) turns now.
    if (!isMainViewShown || filter.isSatSelected) earthGlobe.updateShown(isMainViewShown);
}

void ofApp::updateMainView() {
    // The view the frame begins with is the view it draws, even if the reload hand-off
    // switches to the start screen on the way.
    isMainViewShown = phase == Phase::MainView;
    isRecordPassFrame = false;
    if (!isMainViewShown) {
        wereFilterRingsDrawn = false;
        wasBackBtnDrawn = false;
        return;
    }
    if (controlMenu.isReloadDataBtnReleased) handOffToReload();
    refreshStaleSatTrigCache();
    // The next selection fills the dot buffer again from the columns as they are then.
    if (!filter.isSatSelected) dotGrid.isDotGridDrawn = false;

    selectedObjectIndex = -1;
    if (areVarsInitiated) {
        // Each block's gate is tested with the flags as the blocks before it left them,
        // so a block that makes its level ready hands over within the same frame.
        if (filter.isUnfiltered) runUnfilteredBlock();
        runFilterLevels();
        if (filter.isSatSelected) selectedObjectIndex = updateSingleSelection();
    }

    // The back button keeps clear of the breadcrumb even in frames that do not draw it.
    breadcrumbBox = breadcrumbPlacement(breadcrumbText());
    wasBackBtnDrawn = filter.isSatSelected && isDataAllocated_TLE;
    if (wasBackBtnDrawn) placeBackButton();
    wereFilterRingsDrawn = areFilterRingsShown();
    if (wereFilterRingsDrawn) placeFilterRings();
    // This frame's draw fills the dot buffer: its rows of dots are found with it.
    if (filter.isSatSelected && !dotGrid.isDotGridDrawn) dotGrid.placeRows();
}

void DotGrid::placeRows() {
    // The columns are drawn into the buffer down to the window's height as it is then.
    dotRows = DotColumn::litRows(dotSpacing, ofGetHeight(), (int)dotGridFbo.getHeight());
}

void ofApp::updateDotGridScroll() {
    // Speed 0 inside the dead zone, growing to 0.5 px per step at the window's edge.
    const float deadZone = earthRadiusPx * kDeadZoneFraction;
    float speed = 0;
    if (mousePos.x > windowCenter.x + deadZone)
        speed = ofMap(mousePos.x, windowCenter.x + deadZone, windowWidth, 0, maxMouseSpeed) / (kmPerPx / 10);
    else if (mousePos.x < windowCenter.x - deadZone)
        speed = ofMap(mousePos.x, windowCenter.x - deadZone, 0, 0, maxMouseSpeed) / (kmPerPx / 10);

    if (earthGlobe.isMouseLeftOfDeadZone && dotGrid.isDotGridDrawn) {
        dotGrid.dotGridPos.x += 6 * speed;
        if (dotGrid.dotGridPos.x > 0) dotGrid.isDotGridScrolledRight = true;
        if (dotGrid.dotGridPos.x >= windowWidth) dotGrid.dotGridPos.x = 0;
    } else if (earthGlobe.isMouseRightOfDeadZone && dotGrid.isDotGridDrawn) {
        dotGrid.dotGridPos.x -= 6 * speed;
        if (dotGrid.dotGridPos.x < 0) dotGrid.isDotGridScrolledLeft = true;
        if (dotGrid.dotGridPos.x <= -windowWidth) dotGrid.dotGridPos.x = 0;
    }
}

void ofApp::updateSelection() {
    filter.updateSelectionCount(numResults_SATCAT);
    if (zoom.zoomState == Zoom::Low && !filter.isSatSelected) {
        arcs.update(windowCenter, mousePos, earthRadiusPx, controlMenu.isMenuHovered);
        const int L = deepestSelectedRing();
        if (L >= 0) filter.copySelectedItemBounds(L, arcs.arcSelected[(size_t)L]);
    }
}

int ofApp::deepestSelectedRing() const {
    for (int L = 5; L >= 0; --L)
        if ((size_t)L < arcs.levelSelected.size() && arcs.levelSelected[(size_t)L]) return L;
    return -1;
}

// ---------------------------------------------------------------- draw

void ofApp::draw() const {
    ofBackground(palette[PaletteRole::Background]);
    if (isMainViewShown)
        drawMainViewBranch();
    else
        drawStartScreenBranch();
    drawCursorCross();
}

bool ofApp::areFilterRingsShown() const {
    return isSatDataAllocated && !filter.isSatSelected && !isAltitudeDataShown && zoom.zoomState == Zoom::Low;
}

void ofApp::drawMainViewBranch() const {
    // Zones (+ breadcrumb, share, lines; grid, globe), then what is drawn over them up to the
    // orbit, unless the layers drew that too.
    if (!drawStaticAndGlobeLayers()) drawOverGlobe();
    if (wasBackBtnDrawn) drawInfoCardAndBackButton();

    {
        ofScopedMatrix matrix;
        ofSetupScreenOrtho(windowWidth, windowHeight, -1000, 1000);
        ofTranslate(0, 0, 100);
        drawFilterRings();   // under the same gate as update's placement
        if (isAltitudeDataShown && (arcs.levelHovered.empty() || !arcs.levelHovered[0]))
            drawAltitudeScaleLayer();
        ofSetupScreenPerspective(-1, -1, 60, 0, 0);
    }

    if (!filter.isSatSelected) drawTopLine();
    drawMenuAndItemInfo();
}

void ofApp::drawOverGlobe() const {
    // With an object selected the static layer ends before the dot grid and globe: the
    // breadcrumb follows them.
    if (filter.isSatSelected) drawBreadcrumbShareAndLines();

    const ObjectPasses* passes = passesShown();
    if (!passes) return;
    ofScopedMatrix matrix;
    ofScopedStyle style;
    ofTranslate(windowCenter.x, windowCenter.y);
    ofSetRectMode(OF_RECTMODE_CENTER);
    drawFilterLevels(*passes);
    if (const Satellite* sat = orbitShown()) drawSelectedObject(SelectedOrbit::of(*sat));
}

const ObjectPasses* ofApp::passesShown() const { return areVarsInitiated ? &filter.framePasses : nullptr; }

const Satellite* ofApp::orbitShown() const {
    // Without any element set in the download every orbit would be a flat one drawn from
    // zero elements: the selection then shows its card and the way back, and no orbit.
    // With sets but none for this object the orbit is drawn from the record's elements.
    const bool shown = areVarsInitiated && selectedObjectIndex >= 0 && selectedObjectIndex < (int)sats.size() &&
                       !elementSets.empty();
    return shown ? &sats[(size_t)selectedObjectIndex] : nullptr;
}

void ofApp::setLayersKept(bool kept) {
    staticLayer.setKept(kept);
    globeLayer.setKept(kept);
}

void ofApp::setSelectedViewLean(bool lean) {
    // The view's parts in the kit and here are one choice: the globe's back faces go with the rest.
    selectedViewLean = lean;
    ofSetBackFaceCulling(lean);
}

// ---------------------------------------------------------------- the static layer

StaticLayerKey ofApp::staticLayerKey() const {
    StaticLayerKey k;
    k.rendererGeneration = ofGetRendererGeneration();
    k.targetWidth = ofGetWindowWidth();
    k.targetHeight = ofGetWindowHeight();
    k.windowWidth = windowWidth;
    k.windowHeight = windowHeight;
    k.centerX = windowCenter.x;
    k.centerY = windowCenter.y;
    const ofDrawState& style = ofGetDrawState();
    k.fill = style.fill;
    k.lineWidth = style.lineWidth;
    k.circleResolution = style.circleResolution;
    k.blendMode = style.blendMode;
    k.smoothing = style.smoothing;
    k.depthTest = style.depthTest;
    k.palette = palette;

    k.earthRadiusPx = earthRadiusPx;
    k.kmPerPx = kmPerPx;
    k.geoKm = zones.geoKm;
    k.leoMaxKm = zones.leoMaxKm;
    k.leoMinKm = zones.leoMinKm;
    k.moonApogeeKm = zones.moonApogeeKm;
    k.moonPerigeeKm = zones.moonPerigeeKm;
    k.viewState = viewState;
    k.isSatSelected = filter.isSatSelected;

    k.breadcrumb = breadcrumbText();
    k.breadcrumbFont = fontDinBla10.isLoaded() ? fontDinBla10.getSize() : 0;

    k.areVarsInitiated = areVarsInitiated;
    k.selectionCount = filter.selectionCount;
    k.numResults = numResults_SATCAT;
    k.hoverCount = filter.hoverCount;
    k.shareFont = fontDinLig10.isLoaded() ? fontDinLig10.getSize() : 0;

    k.isUnfiltered = filter.isUnfiltered;
    k.areLinesShown = areUnfilteredLinesShown();
    k.isDecadeHovered = isLevelHovered(0);
    if (k.isDecadeHovered) {
        k.hoveredYearFrom = filter.hovered.yearFrom;
        k.hoveredYearTo = filter.hovered.yearTo;
    }
    k.isAltitudeDataShown = isAltitudeDataShown;
    k.zoomState = zoom.zoomState;
    k.recordsVersion = filter.recordsVersion;
    k.recordCount = unfilteredRecordCount();
    return k;
}

void ofApp::drawStaticLayer() const {
    staticLayer.draw([this] { return staticLayerKey(); }, [this] { drawStaticLayerContent(); });
}

GlobeLayerKey ofApp::globeLayerKey() const {
    GlobeLayerKey k;
    k.layer = staticLayerKey();
    const ofSpherePrimitive& globe = earthGlobe.detailedSphere;
    k.orientation = globe.getOrientationMatrix();
    k.position = globe.getPosition();
    k.radius = globe.getRadius();
    k.texture = earthGlobe.earthTexture ? earthGlobe.earthTexture->getTextureData().textureID : 0;
    k.isDotGridDrawn = dotGrid.isDotGridDrawn;
    k.dotGridFills = dotGrid.fills;
    k.dotGridX = dotGrid.dotGridPos.x;
    k.dotGridY = dotGrid.dotGridPos.y;
    k.isScrolledRight = dotGrid.isDotGridScrolledRight;
    k.isScrolledLeft = dotGrid.isDotGridScrolledLeft;
    // What drawOverGlobe draws from beyond the static layer's inputs, as it takes it.
    if (const ObjectPasses* passes = passesShown()) k.overGlobe.passes = *passes;
    if (const Satellite* sat = orbitShown()) {
        k.overGlobe.isOrbitShown = true;
        k.overGlobe.orbit = SelectedOrbit::of(*sat);
    }
    return k;
}

bool ofApp::drawStaticAndGlobeLayers() const {
    if (!filter.isSatSelected || !selectedViewLean) {
        drawStaticLayer();
        drawDotGridAndGlobe();
        return false;
    }
    // Kept, the orbit hid behind the globe: nothing drawn later tests depths.
    globeLayer.draw([this] { return globeLayerKey(); }, [this] {
        drawStaticLayer();
        drawDotGridAndGlobe();
        drawOverGlobe();
    });
    return true;
}

void ofApp::drawStaticLayerContent() const {
    drawOrbitZones();
    if (!filter.isSatSelected) drawBreadcrumbShareAndLines();
}

void ofApp::drawBreadcrumbShareAndLines() const {
    drawBreadcrumb();
    if (!areVarsInitiated) return;
    if (!filter.isSatSelected) drawSelectionShare();
    if (!filter.isUnfiltered) return;
    ofScopedMatrix matrix;
    ofScopedStyle style;
    ofTranslate(windowCenter.x, windowCenter.y);
    ofSetRectMode(OF_RECTMODE_CENTER);
    drawUnfilteredLines();
}

void ofApp::handOffToReload() {
    // The start screen comes back live: nothing of an earlier download may still run.
    if (isDownloadUnderway()) cancelDownload();
    startScreen.reset();
    zoom.request(Zoom::High);   // served after any tween that runs now
    phase = Phase::StartAgain;
    controlMenu.isReloadDataBtnReleased = false;
}

void ofApp::drawOrbitZones() const {
    ofScopedStyle style;
    ofFill();
    ofSetRectMode(OF_RECTMODE_CENTER);

    // Translucent discs, largest first: the zones darken toward the Earth.
    ofSetColor(palette[PaletteRole::Mid], 50);
    ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + zones.geoKm / kmPerPx);
    ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + zones.leoMaxKm / kmPerPx);
    ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + zones.leoMinKm / kmPerPx);
    ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx);

    ofSetColor(palette[PaletteRole::Background]);
    ofNoFill();
    if (!filter.isSatSelected) {
        if (showsApogee(viewState))
            ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + zones.moonApogeeKm / kmPerPx);
        if (showsPerigee(viewState))
            ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + zones.moonPerigeeKm / kmPerPx);
    }
}

void ofApp::drawDotGridAndGlobe() const {
    if (!filter.isSatSelected) return;
    if (dotGrid.isDotGridDrawn) {
        ofSetColor(palette[PaletteRole::Mid]);
        // Only the rows of dots: the buffer is clear between them and leaves the window as it is.
        const float x = dotGrid.dotGridPos.x, y = dotGrid.dotGridPos.y;
        auto show = [&](float at) {
            if (selectedViewLean) dotGrid.dotGridFbo.drawInRows(at, y, dotGrid.dotRows);
            else dotGrid.dotGridFbo.draw(at, y);
        };
        show(x);
        // Copies fill the gap the scroll opens on either side.
        if (dotGrid.isDotGridScrolledRight) show(x - windowWidth);
        if (dotGrid.isDotGridScrolledLeft) show(x + windowWidth);
    } else {
        // First frame of a selection: render the dots once; they show from the next frame.
        ofClearAlpha();
        ofScopedStyle style;
        dotGrid.dotGridFbo.begin();
        ofGetRenderer().clear(0, 0, 0, 0, false, true);
        ofClear(255, 255, 255, 0);
        ofSetColor(palette[PaletteRole::Mid]);
        for (DotColumn* column : dotGrid.dotColumns)
            if (column) column->draw(dotGrid.dotSpacing);
        dotGrid.dotGridFbo.end();
        dotGrid.isDotGridDrawn = true;
        ++dotGrid.fills;
    }
    ofScopedMatrix matrix;
    ofScopedStyle style;
    if (!selectedViewLean) {
        earthGlobe.draw(earthRadiusPx, filter.isSatSelected, isMainViewShown);
        return;
    }
    // A software rasteriser draws what is handed over while this thread goes on: the layer
    // and the grid while the globe's triangles are set up, the globe while the rest of the
    // frame is prepared.
    ofSubmitDrawing();
    earthGlobe.draw(earthRadiusPx, filter.isSatSelected, isMainViewShown);
    ofSubmitDrawing();
}

void ofApp::drawStartScreenBranch() const {
    {
        ofScopedStyle style;
        ofSetColor(palette[PaletteRole::Light]);
        ofFill();
        ofSetRectMode(OF_RECTMODE_CORNER);
        ofDrawRectangle(0, 0, windowWidth, windowHeight);

        {
            ofScopedMatrix matrix;
            ofScopedStyle globeStyle;
            earthGlobe.draw(earthRadiusPx, false, isMainViewShown);
        }

        startScreen.draw(palette);
    }

    controlMenu.drawFps(windowWidth, windowHeight, margin);
    if (wasDownloadStepRun) drawDownloadStep();   // the progress table, also in the frame that ends the download
}

void ofApp::drawCursorCross() const {
    ofScopedMatrix matrix;
    ofScopedStyle style;
    ofSetColor(255, 50, 50, 255);
    ofTranslate(0, 0, 1);
    ofDrawLine(mousePos.x - 5, mousePos.y - 5, mousePos.x + 5, mousePos.y + 5);
    ofDrawLine(mousePos.x + 5, mousePos.y - 5, mousePos.x - 5, mousePos.y + 5);
    ofNoFill();
    ofDrawCircle(mousePos.x, mousePos.y, 7);
}

void ofApp::reportMissingFonts() const {
    const std::pair<const ofTrueTypeFont*, const char*> fonts[] = {
        {&fontDinLig10, "DINLig"}, {&fontDinBla10, "DINBla"}, {&fontDinEng14, "DINEng"}};
    for (const auto& font : fonts) {
        if (font.first->isLoaded()) continue;
        // A file that is there but empty, cut short or no font is not missing.
        const std::string& unreadable = font.first->getUnreadableFile();
        if (!unreadable.empty())
            ofLogError("ofApp::setup", "The font file " + unreadable +
                                           " is not a font file the program can read; run scripts/prepare-data.sh "
                                           "to put the fonts there.");
        else
            ofLogError("ofApp::setup", std::string("The font file ") + font.second + ".ttf (or " + font.second +
                                           ".otf) is missing from the data folder " + ofToDataPath("") +
                                           "; run scripts/prepare-data.sh to put the fonts there.");
    }
}

// ---------------------------------------------------------------- exit and window

void ofApp::exit() {
    // A download still running when the program ends stops; its child dies with the program.
    // What it wrote and did not store goes now, as far as the disk allows within a second;
    // the next start removes the rest.
    download.cancel();
    download.waitUntilIdle(std::chrono::seconds(1));
    for (DotColumn*& column : dotGrid.dotColumns) {
        delete column;
        column = nullptr;
    }
    for (SatInfoCard*& card : satInfo) {
        delete card;
        card = nullptr;
    }
    // Nothing may reach the deleted objects through the vectors afterwards.
    dotGrid.dotColumns.clear();
    satInfo.clear();
    std::cout << "\nExiting." << std::flush;
}

void ofApp::windowResized(int w, int h) {
    // The frame buffer, the dot columns and the half-height font keep their set-up sizes.
    std::cout << "window resized..." << std::endl;
}
