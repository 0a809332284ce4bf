// Construction, set-up, the per-frame update, the draw dispatch with the base
// layers (background, reload hand-off, orbit zones, dot grid and globe, start-screen
// backdrop, cursor cross), exit and window resizing.
#include "ofApp.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace {
// Zoom levels in kilometres per pixel.
constexpr float kLowOrbitKmPerPx = 18;
constexpr float kMediumOrbitKmPerPx = 90;
constexpr float kHighOrbitKmPerPx = 570;
constexpr unsigned kZoomTweenMillis = 1000;
}  // namespace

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
    isStartScreenActive = true;
    resetupDownloadVarsOnce = false;
    isAltitudeDataShown = false;
    isMainViewActive = 0;
    margin = 20;

    // A font that cannot be found stays unloaded and draws nothing; the loads are not checked.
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

    zoneLabelEarthRadius = "AVERAGE EARTH RADIUS";
    zoneLabelLeo = "LOW EARTH ORBIT";
    zoneLabelMeo = "MEDIUM EARTH ORBIT";
    zoneLabelHeo = "HIGH EARTH ORBIT";
    zoneLabelMoonApogee = "AVERAGE MOON APOGEE";
    zoneLabelMoonPerigee = "AVERAGE MOON PERIGEE";

    areVarsInitiated = false;

    earthRadiusPx = 11.177193f;
    moonApogeeKm = 405400;
    moonPerigeeKm = 363396;
    leoMinKm = 160;
    geoKm = 35786;
    leoMaxKm = 2000;
    kmPerPx = kHighOrbitKmPerPx;

    setUpProgressTable();

    zoomRequest.resize(4);
    zoomState.resize(3);
    viewState.resize(3);
    std::fill(zoomRequest.begin(), zoomRequest.end(), false);
    zoomState[0] = false;
    zoomState[1] = false;
    zoomState[2] = true;
    viewState[0] = true;
    viewState[1] = false;
    viewState[2] = false;
    zoomRequestServed.assign(4, false);
    zoomRequestSeen.assign(4, false);
    latestZoomRequest = -1;
    isLatestZoomRequestNamed = false;

    isZoomTweenStarted = false;

    startScreen.setup(fontDinEng24, fontDinBla10, fontDinBlaHalfHeight, margin);

    timeDataFetched_time = "";
    timeDataFetched_date = "";

    altitudeScale.setup(fontDinLig10, fontDinBla24, palette);

    ofEnableDepthTest();
    earthGlobe.setup(earthRadiusPx, palette);
    ofDisableDepthTest();

    controlMenu.setup(fontDinBla10, fontDinEng24, palette);

    isMouseRightOfDeadZone = isMouseLeftOfDeadZone = false;
    dotSpacing = 30;

    // One column every 30 pixels, the last on or past the right edge.
    const int columnCount = ofGetWidth() / dotSpacing + 1;
    dotColumns.resize((size_t)columnCount, nullptr);
    for (int i = 0; i < columnCount; ++i) {
        dotColumns[(size_t)i] = new DotColumn(isMouseLeftOfDeadZone, isMouseRightOfDeadZone, (float)(i * 30));
        dotColumns[(size_t)i]->setX(i * 30);
    }

    dotGridFbo.allocate(ofGetWidth(), ofGetHeight(), OF_GL_RGBA, 0);
    dotGridFbo.begin();
    ofClear(255, 255, 255, 0);
    dotGridFbo.end();

    // The static layer's buffer is made at the first main-view frame, at the window's size then.
    const char* layerCache = std::getenv("LUMORA_LAYER_CACHE");
    isStaticLayerCached = !(layerCache && std::string(layerCache) == "0");

    isDotGridScrolledLeft = isDotGridScrolledRight = isDotGridDrawn = false;
    dotGridPos.set(0, 0, 0);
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

    startScreen.update(isStartScreenActive);

    // The start screen hands over once its button was released and its fade has ended.
    if ((startScreen.isGoBtnReleased || startScreen.isCancelBtnReleased) && startScreen.fadeOutOnce &&
        startScreen.tweenFadeOut.isCompleted()) {
        isMainViewActive = 1;
        isStartScreenActive = false;
    }

    if (startScreen.isDownloadRequested && !resetupDownloadVarsOnce) {
        resetDownloadVars();
        resetupDownloadVarsOnce = true;
        std::cout << "resetupDownloadVarsOnce = " << resetupDownloadVarsOnce << std::endl;
    }

    // From the zoom of the frame before: the tween step below changes kmPerPx afterwards.
    earthRadiusPx = 6371.0f / kmPerPx;

    // The start screen shows the globe as large as the geosynchronous orbit.
    const float globeRadius = isMainViewActive ? earthRadiusPx : earthRadiusPx + geoKm / kmPerPx;
    earthGlobe.update(globeRadius, windowCenter, maxMouseSpeed, frameTimeFactor, filter.isSatSelected, kmPerPx);

    updateZoom();

    controlMenu.update(isMainViewActive != 0);

    isMouseLeftOfDeadZone = earthGlobe.isMouseLeftOfDeadZone;
    isMouseRightOfDeadZone = earthGlobe.isMouseRightOfDeadZone;

    if (filter.isSatSelected) {
        const int columnCount = (int)dotColumns.size();
        for (DotColumn* column : dotColumns)
            if (column)
                column->update(windowCenter.x, maxMouseSpeed, earthRadiusPx, isMouseLeftOfDeadZone,
                               isMouseRightOfDeadZone, kmPerPx, columnCount, dotSpacing);
        for (SatInfoCard* card : satInfo)
            if (card) card->update();
    } else {
        if (isBackBtnHovered) std::cout << "Go back button not hovering anymore." << std::endl;
        isBackBtnHovered = false;
    }

    // Back button: the deepest selected ring loses its selected arcs (the level itself
    // is undone by the single-selection block while drawing).
    if (isReleased_backBtn && zoomState[0]) {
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

    // Last of the update, so the frame's draw shows what it left: children started or
    // reaped, the meter read, and once both documents are in, the load.
    if (isDownloadStepDue()) updateDownloadStep();
}

void ofApp::requestZoom(int k) {
    if (k < 0 || (size_t)k >= zoomRequest.size()) return;
    zoomRequest[(size_t)k] = true;
    latestZoomRequest = k;
    isLatestZoomRequestNamed = true;
}

namespace {
float zoomTarget(int request) {
    return request == 0 ? kLowOrbitKmPerPx : request == 3 ? kHighOrbitKmPerPx : kMediumOrbitKmPerPx;
}
bool anySet(const std::deque<bool>& flags) { return std::find(flags.begin(), flags.end(), true) != flags.end(); }
}  // namespace

void ofApp::updateZoom() {
    if (zoomRequestSeen.size() != zoomRequest.size()) zoomRequestSeen.assign(zoomRequest.size(), false);
    // A flag set since the last update without requestZoom is the latest choice as well; of
    // several set at once, the closest zoom is taken.
    if (!isLatestZoomRequestNamed)
        for (int k = (int)zoomRequest.size() - 1; k >= 0; --k)
            if (zoomRequest[(size_t)k] && !zoomRequestSeen[(size_t)k]) latestZoomRequest = k;
    isLatestZoomRequestNamed = false;

    if (anySet(zoomRequest) || isZoomTweenStarted) {
        if (isZoomTweenStarted) {
            if (tweenZoom.isCompleted()) {
                // Only the requests this tween served are done.
                for (size_t k = 0; k < zoomRequest.size() && k < zoomRequestServed.size(); ++k) {
                    if (zoomRequestServed[k]) zoomRequest[k] = false;
                    zoomRequestServed[k] = false;
                }
                isZoomTweenStarted = false;
                // Requests made while it ran: the user's last choice alone decides where the
                // zoom goes next (nowhere, when this tween already went there).
                if (latestZoomRequest >= 0 && (size_t)latestZoomRequest < zoomRequest.size()) {
                    std::fill(zoomRequest.begin(), zoomRequest.end(), false);
                    if (zoomTarget(latestZoomRequest) != tweenZoom.getTarget())
                        zoomRequest[(size_t)latestZoomRequest] = true;
                    else
                        latestZoomRequest = -1;
                }
            } else {
                kmPerPx = tweenZoom.update();
            }
        }
        if (!isZoomTweenStarted && anySet(zoomRequest)) {
            int k = -1;
            if (latestZoomRequest >= 0 && (size_t)latestZoomRequest < zoomRequest.size() &&
                zoomRequest[(size_t)latestZoomRequest])
                k = latestZoomRequest;
            else
                k = zoomRequest[0] ? 0 : zoomRequest[1] ? 1 : zoomRequest[2] ? 2 : 3;
            // This tween serves every pending request: the choice among them is made.
            zoomRequestServed.assign(zoomRequest.begin(), zoomRequest.end());
            latestZoomRequest = -1;
            tweenZoom.setParameters(1, easingSine, ofxTween::easeInOut, kmPerPx, zoomTarget(k), kZoomTweenMillis, 0);
            isZoomTweenStarted = true;
        }
    }
    zoomRequestSeen.assign(zoomRequest.begin(), zoomRequest.end());

    // The state changes only when the zoom sits exactly on a level.
    if (kmPerPx == kLowOrbitKmPerPx) {
        zoomState[0] = true, zoomState[1] = false, zoomState[2] = false;
    } else if (kmPerPx == kMediumOrbitKmPerPx) {
        zoomState[0] = false, zoomState[1] = true, zoomState[2] = false;
    } else if (kmPerPx == kHighOrbitKmPerPx) {
        zoomState[0] = false, zoomState[1] = false, zoomState[2] = true;
    }
}

void ofApp::updateDotGridScroll() {
    // Speed 0 inside the dead zone, growing to 0.5 px per step at the window's edge.
    const float deadZone = earthRadiusPx * 0.125f;
    float speed = 0;
    if (mousePos.x > windowCenter.x + deadZone)
        speed = ofMap(mousePos.x, windowCenter.x + deadZone, windowWidth, 0, maxMouseSpeed) / (kmPerPx / 10);
    else if (mousePos.x < windowCenter.x - deadZone)
        speed = ofMap(mousePos.x, windowCenter.x - deadZone, 0, 0, maxMouseSpeed) / (kmPerPx / 10);

    if (isMouseLeftOfDeadZone && isDotGridDrawn) {
        dotGridPos.x += 6 * speed;
        if (dotGridPos.x > 0) isDotGridScrolledRight = true;
        if (dotGridPos.x >= windowWidth) dotGridPos.x = 0;
    } else if (isMouseRightOfDeadZone && isDotGridDrawn) {
        dotGridPos.x -= 6 * speed;
        if (dotGridPos.x < 0) isDotGridScrolledLeft = true;
        if (dotGridPos.x <= -windowWidth) dotGridPos.x = 0;
    }
}

void ofApp::updateSelection() {
    filter.updateSelectionCount(numResults_SATCAT);
    if (zoomState[0] && !filter.isSatSelected) {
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

void ofApp::draw() {
    ofBackground(palette[PaletteRole::Background]);
    // The view at the start of the frame decides the whole frame, even if the reload
    // hand-off switches it on the way.
    if (isMainViewActive) {
        drawMainViewBranch();
    } else {
        wereFilterRingsDrawn = false;
        wasBackBtnDrawn = false;
        drawStartScreenBranch();
    }
    drawCursorCross();
}

bool ofApp::areFilterRingsShown() const {
    return isSatDataAllocated && !filter.isSatSelected && !isAltitudeDataShown && zoomState[0];
}

void ofApp::drawMainViewBranch() {
    if (controlMenu.isReloadDataBtnReleased) drawReloadHandOff();   // A
    drawStaticLayer();                                               // zones (+ breadcrumb, share, lines)
    drawDotGridAndGlobe();                                           // C
    // With an object selected the layer ends before the dot grid and globe: the breadcrumb
    // follows them live.
    if (filter.isSatSelected) drawBreadcrumbShareAndLines();

    if (areVarsInitiated) {                                          // E
        ofPushMatrix();
        ofPushStyle();
        ofTranslate(windowCenter.x, windowCenter.y);
        ofSetRectMode(OF_RECTMODE_CENTER);
        // Each block's gate is tested with the flags as the blocks before it left them,
        // so a block that makes its level ready hands over within the same frame.
        if (filter.isUnfiltered) runUnfilteredBlock();               // the unfiltered block (or the record pass)
        drawFilterLevels();                                          // E3-E7, each under its own gate
        if (filter.isSatSelected) drawSingleSelection();                    // E8, handing over to E9
        ofPopStyle();
        ofPopMatrix();
    }

    wasBackBtnDrawn = filter.isSatSelected && isDataAllocated_TLE;
    if (wasBackBtnDrawn) drawInfoCardAndBackButton();               // F

    ofPushMatrix();
    ofSetupScreenOrtho(windowWidth, windowHeight, -1000, 1000);
    ofTranslate(0, 0, 100);
    wereFilterRingsDrawn = areFilterRingsShown();
    if (wereFilterRingsDrawn) drawFilterRings();                     // G
    if (isAltitudeDataShown && (arcs.levelHovered.empty() || !arcs.levelHovered[0]))
        drawAltitudeScaleLayer();                                    // H
    ofSetupScreenPerspective(-1, -1, 60, 0, 0);
    ofPopMatrix();

    if (!filter.isSatSelected) drawTopLine();                               // I1
    drawMenuAndItemInfo();                                           // I2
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
    k.geoKm = geoKm;
    k.leoMaxKm = leoMaxKm;
    k.leoMinKm = leoMinKm;
    k.moonApogeeKm = moonApogeeKm;
    k.moonPerigeeKm = moonPerigeeKm;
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
    k.zoomState = zoomState;
    k.recordsVersion = filter.recordsVersion;
    k.recordCount = unfilteredRecordCount();
    return k;
}

void ofApp::drawStaticLayer() {
    refreshStaleSatTrigCache();
    const StaticLayerKey key = staticLayerKey();
    // The back button keeps clear of the breadcrumb even in frames that do not draw it.
    breadcrumbBox = breadcrumbPlacement(key.breadcrumb);

    bool usable = false;
    if (isStaticLayerCached) {
        const int w = key.targetWidth, h = key.targetHeight;
        if (!staticLayerFbo.isOnCurrentRenderer() || (int)staticLayerFbo.getWidth() != w ||
            (int)staticLayerFbo.getHeight() != h) {
            staticLayerCache.invalidate();
            staticLayerFbo.allocate(w, h, OF_GL_RGBA, 0);
            // Shown on a pixel-aligned quad of its own size: every texel lands on its pixel.
            staticLayerFbo.getTexture().setTextureMinMagFilter(OF_GL_NEAREST, OF_GL_NEAREST);
            // Without a buffer the layer is drawn every frame, as it was before the cache.
            if (!staticLayerFbo.isOnCurrentRenderer()) isStaticLayerCached = false;
        }
        usable = isStaticLayerCached;
    }

    switch (staticLayerCache.next(key, usable)) {
    case StaticLayerCache::Step::Draw:
        drawStaticLayerContent();
        return;
    case StaticLayerCache::Step::DrawAndKeep:
        // Drawn into the window as in any frame, then its pixels are kept as they are: a
        // second rendering into the buffer could place a line's end pixel differently.
        drawStaticLayerContent();
        staticLayerFbo.loadScreenData();
        return;
    case StaticLayerCache::Step::Show:
        break;
    }
    // An opaque copy over the background the frame began with: the kept pixels as they were.
    ofPushStyle();
    ofPushMatrix();
    ofLoadIdentityMatrix();
    ofDisableAlphaBlending();
    ofSetColor(255);
    ofSetRectMode(OF_RECTMODE_CORNER);
    staticLayerFbo.draw(0, 0);
    ofPopMatrix();
    ofPopStyle();
}

void ofApp::drawStaticLayerContent() {
    drawOrbitZones();
    if (!filter.isSatSelected) drawBreadcrumbShareAndLines();
}

void ofApp::drawBreadcrumbShareAndLines() {
    drawBreadcrumb();
    if (!areVarsInitiated) return;
    if (!filter.isSatSelected) drawSelectionShare();
    if (!filter.isUnfiltered) return;
    ofPushMatrix();                                                  // the unfiltered lines
    ofPushStyle();
    ofTranslate(windowCenter.x, windowCenter.y);
    ofSetRectMode(OF_RECTMODE_CENTER);
    drawUnfilteredLines();
    ofPopStyle();
    ofPopMatrix();
}

void ofApp::drawReloadHandOff() {
    startScreen.reset();
    requestZoom(3);   // back to high orbit, served after any tween that runs now
    isMainViewActive = 0;
    controlMenu.isReloadDataBtnReleased = false;
}

void ofApp::drawOrbitZones() {
    ofPushStyle();
    ofFill();
    ofSetRectMode(OF_RECTMODE_CENTER);

    // Translucent discs, largest first: the zones darken toward the Earth.
    ofSetColor(palette[PaletteRole::Mid], 50);
    ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + geoKm / kmPerPx);
    ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + leoMaxKm / kmPerPx);
    ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + leoMinKm / kmPerPx);
    ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx);

    ofSetColor(palette[PaletteRole::Background]);
    ofNoFill();
    if (!filter.isSatSelected) {
        if (viewState[0] || viewState[2])
            ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + moonApogeeKm / kmPerPx);
        if (viewState[1] || viewState[2])
            ofDrawCircle(windowCenter.x, windowCenter.y, earthRadiusPx + moonPerigeeKm / kmPerPx);
    }
    ofPopStyle();
}

void ofApp::drawDotGridAndGlobe() {
    if (!filter.isSatSelected) {
        // The next selection fills the buffer again from the columns as they are then.
        isDotGridDrawn = false;
        return;
    }
    if (isDotGridDrawn) {
        ofSetColor(palette[PaletteRole::Mid]);
        dotGridFbo.draw(dotGridPos.x, dotGridPos.y);
        // Copies fill the gap the scroll opens on either side.
        if (isDotGridScrolledRight) dotGridFbo.draw(dotGridPos.x - windowWidth, dotGridPos.y);
        if (isDotGridScrolledLeft) dotGridFbo.draw(dotGridPos.x + windowWidth, dotGridPos.y);
    } else {
        // First frame of a selection: render the dots once; they show from the next frame.
        ofClearAlpha();
        ofPushStyle();
        dotGridFbo.begin();
        ofGetRenderer().clear(0, 0, 0, 0, false, true);
        ofClear(255, 255, 255, 0);
        ofSetColor(palette[PaletteRole::Mid]);
        for (DotColumn* column : dotColumns)
            if (column) column->draw(dotSpacing);
        dotGridFbo.end();
        isDotGridDrawn = true;
        ofPopStyle();
    }
    ofPushMatrix();
    ofPushStyle();
    earthGlobe.draw(earthRadiusPx, filter.isSatSelected, isMainViewActive != 0);
    ofPopStyle();
    ofPopMatrix();
}

void ofApp::drawStartScreenBranch() {
    ofPushStyle();
    ofSetColor(palette[PaletteRole::Light]);                                          // J1
    ofFill();
    ofSetRectMode(OF_RECTMODE_CORNER);
    ofDrawRectangle(0, 0, windowWidth, windowHeight);

    ofPushMatrix();                                                  // J2
    ofPushStyle();
    earthGlobe.draw(earthRadiusPx, false, isMainViewActive != 0);
    ofPopStyle();
    ofPopMatrix();

    startScreen.draw(geoKm / kmPerPx + earthRadiusPx, areVarsInitiated, timeDataFetched_date,   // J3
                     timeDataFetched_time, palette);
    ofPopStyle();

    controlMenu.drawFps(windowWidth, windowHeight, margin);          // J4

    if (isDownloadStepDue()) drawDownloadStep();                     // the progress table
}

void ofApp::drawCursorCross() {
    ofPushMatrix();
    ofPushStyle();
    ofSetColor(255, 50, 50, 255);
    ofTranslate(0, 0, 1);
    ofDrawLine(mousePos.x - 5, mousePos.y - 5, mousePos.x + 5, mousePos.y + 5);
    ofDrawLine(mousePos.x + 5, mousePos.y - 5, mousePos.x - 5, mousePos.y + 5);
    ofNoFill();
    ofDrawCircle(mousePos.x, mousePos.y, 7);
    ofPopStyle();
    ofPopMatrix();
}

// ---------------------------------------------------------------- exit and window

void ofApp::exit() {
    // A download still running when the program ends must not leave curl behind.
    abandonDownload();
    for (DotColumn*& column : dotColumns) {
        delete column;
        column = nullptr;
    }
    for (SatInfoCard*& card : satInfo) {
        delete card;
        card = nullptr;
    }
    // Nothing may reach the deleted objects through the vectors afterwards.
    dotColumns.clear();
    satInfo.clear();
    std::cout << "\nExiting." << std::flush;
}

void ofApp::windowResized(int w, int h) {
    // The frame buffer, the dot columns and the half-height font keep their set-up sizes.
    std::cout << "window resized..." << std::endl;
}
