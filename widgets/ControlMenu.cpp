// The control panel's set-up, update (tweens, layout, hover), its time, reload and
// frame-rate sections, and its mouse handling.
#include "ControlMenu.h"

#include <iostream>

#include "DrawHelpers.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofGraphics.h"
#include "ofUtils.h"

namespace {
constexpr float kLeft = 10;    // menu box left
constexpr float kTop = 10;     // menu box top
constexpr float kOpenWidth = 228;
constexpr float kOpenHeight = 210;
}  // namespace

void ControlMenu::setup(ofTrueTypeFont labelFont_, ofTrueTypeFont menuFont_, const Palette& palette_) {
    palette = palette_;
    isMenuHovered = isApogeeBtnHovered = isPerigeeBtnHovered = false;
    isLeoBandHovered = isMeoBandHovered = isHeoBandHovered = false;
    isToggleBtnHovered = isZoomAreaHovered = isViewAreaHovered = false;
    isZoneInfoBtnHovered = isTimeframeBtnHovered = isReloadDataBtnHovered = false;
    isReloadDataBtnReleased = false;
    isZoneInfoModeOn = false;
    areMenuTweensStarted = false;
    isMenuOpen = true;

    labelFont = labelFont_;
    menuFont = menuFont_;

    title = "Lumora_v0.9";
    titleBox = menuFont.getStringBoundingBox(title, 0, 0, true);

    menuWidth = kOpenWidth;
    originalTitleBoxHeight = titleBox.height + 15 + 12;
    menuHeight = originalTitleBoxHeight;
    std::cout << "originalTitleBoxHeight = " << originalTitleBoxHeight << '\n';

    menuTweenDuration = 250;
    menuTweenDelay = 0;
    pulsePhase = 0;
    currentPulseAlpha = 0;
    areTimerVarsInitiated = false;
}

float ControlMenu::openRightEdge() { return kLeft + kOpenWidth; }

void ControlMenu::initTimerVars() {
    captureTimestamp = ofGetTimestampString();
    timerStartMillis = ofGetElapsedTimeMillis();
    hoursAgo = minutesAgo = secondsAgo = 0;
    areTimerVarsInitiated = true;
    std::cout << "areTimerVarsInitiated = " << 1 << std::endl;
}

void ControlMenu::update(bool isMainView) {
    isMainViewShown = isMainView;
    pulsePhase = advancePulsePhase(pulsePhase);
    currentPulseAlpha = pulseAlpha(pulsePhase);

    if (areTimerVarsInitiated) {
        const uint64_t now = ofGetElapsedTimeMillis();
        const uint64_t elapsedSec = now > timerStartMillis ? (now - timerStartMillis) / 1000 : 0;
        hoursAgo = (int)(elapsedSec / 3600);
        minutesAgo = (int)((elapsedSec / 60) % 60);
        secondsAgo = (int)(elapsedSec % 60);
    }

    // The menu is drawn in the main view only: on the start screen it keeps its layout
    // and tweens, and none of its controls is live.
    if (isMainView) {
        shownFrame = ofGetFrameNum();
        layOut();
    }
    updateHoverAt((float)ofGetMouseX(), (float)ofGetMouseY());
}

void ControlMenu::layOut() {
    const float T = titleBox.height;
    const float Tw = titleBox.width;
    // The frame shows the panel at the size the tweens reached last frame; this frame's
    // step shows in the next.
    menuBox.set(kLeft, kTop, menuWidth, menuHeight);
    toggleBtnBox.set(kLeft + menuWidth - 18, kTop + 10 + (T - 14) / 2, 14, 14);

    const unsigned duration = (unsigned)menuTweenDuration;
    const unsigned delay = (unsigned)menuTweenDelay;
    if (isMenuOpen) {
        if (!areMenuTweensStarted) {
            tweenOpenWidth.setParameters(1, easingSine, ofxTween::easeIn, Tw + 50, kOpenWidth, duration, delay);
            tweenOpenHeight.setParameters(1, easingSine, ofxTween::easeOut, 0, kOpenHeight, duration,
                                          duration + delay);
            areMenuTweensStarted = true;
        }
        menuWidth = tweenOpenWidth.update();
        if (tweenOpenWidth.isCompleted()) menuHeight = tweenOpenHeight.update();
        if (tweenOpenHeight.isCompleted()) {
            // The contents show once the panel is fully open.
            contentsShownFrame = shownFrame;
            layOutZoomSection();
            layOutViewSection();
            layOutModeSection();
            const float H = originalTitleBoxHeight;
            captureTimeBox.set(kLeft, menuBox.getMaxY() + 8 + H + 15, 200, menuFont.getLineHeight() + 20 + 20);
            reloadBtnBox.set(kLeft + 5, captureTimeBox.getMaxY(), 200, menuFont.getLineHeight() - 5);
        }
    } else {
        if (!areMenuTweensStarted) {
            tweenCloseHeight.setParameters(1, easingSine, ofxTween::easeIn, kOpenHeight, 0, duration, delay);
            tweenCloseWidth.setParameters(1, easingSine, ofxTween::easeOut, kOpenWidth, Tw + 50, duration,
                                          duration + delay);
            areMenuTweensStarted = true;
        }
        menuHeight = tweenCloseHeight.update();
        if (tweenCloseHeight.isCompleted()) menuWidth = tweenCloseWidth.update();
    }
}

void ControlMenu::draw(Zoom zoom, OrbitView view) const {
    const ofColor& p3 = palette[PaletteRole::Mid];
    const ofColor& p4 = palette[PaletteRole::Background];
    const ofColor hoverColor = palette(PaletteRole::Light, (int)currentPulseAlpha);
    const float T = titleBox.height;
    const float H = originalTitleBoxHeight;

    // Set before the style is saved: they stay in force for the caller's frame-rate bar.
    ofSetRectMode(OF_RECTMODE_CORNER);
    ofSetColor(p4, 220);
    ofSetLineWidth(1);

    const float W = menuBox.width, Hm = menuBox.height;
    {
        ofScopedStyle style;
        if (isMenuHovered) {
            ofFill();
            const float h = isMenuOpen ? reloadBtnBox.getMaxY() + 15 - 10 : 2 * H + Hm;
            ofDrawRectangle(kLeft - 5, kTop - 5, W + 10, h);
        }
        ofNoFill();
        ofSetColor(p3);
        ofDrawLine(kLeft, kTop + H, kLeft + W, kTop + H);
        ofDrawLine(kLeft, kTop + Hm + H, kLeft + W - 20, kTop + Hm + H);
        menuFont.drawString(title, kLeft + 3, kTop + 10 + T);
    }
    {
        ofScopedStyle style;
        drawButton(toggleBtnBox, labelFont, isMenuOpen ? "-" : "+", p3, hoverColor, currentPulseAlpha, 5,
                   isToggleBtnHovered, false);
    }

    if (isMenuOpen) {
        if (areContentsOnScreen()) {
            drawZoomSection(zoom);
            drawViewSection(view);
            drawModeSection();
            drawTimeSection();
            drawReloadSection();
        }
    } else {
        // The capture date under the collapsed title.
        ofScopedStyle style;
        ofSetColor(p3);
        ofDrawBitmapString(captureTimestamp.substr(0, 10), kLeft, menuBox.getMaxY() + 8 + H + 20);
    }
}

void ControlMenu::drawTimeSection() const {
    ofScopedStyle style;
    ofSetColor(palette[PaletteRole::Mid]);
    menuFont.drawString("TIME OF DATA CAPTURE:", kLeft, captureTimeBox.y);
    ofDrawBitmapString(captureTimestamp, kLeft, captureTimeBox.y + 20);

    // Numbers in the bitmap font at fixed offsets, units in the menu font.
    const int yr = (int)(captureTimeBox.y + 40);
    const ofRectangle hrBox = menuFont.getStringBoundingBox("HR", kLeft + 16, (float)yr, true);
    const ofRectangle minBox = menuFont.getStringBoundingBox("MIN", hrBox.getMaxX() + 10 + 16, (float)yr, true);
    ofDrawBitmapString(ofToString(hoursAgo), kLeft, (float)yr);
    menuFont.drawString("HR", hrBox.x, hrBox.getMaxY());
    ofDrawBitmapString(ofToString(minutesAgo), hrBox.getMaxX() + 10, (float)yr);
    menuFont.drawString("MIN", minBox.x, minBox.getMaxY());
    ofDrawBitmapString(ofToString(secondsAgo), minBox.getMaxX() + 10, (float)yr);
    menuFont.drawString("SEC AGO", minBox.getMaxX() + 26, (float)yr);
}

void ControlMenu::drawReloadSection() const {
    ofScopedStyle style;
    drawButton(reloadBtnBox, menuFont, "RELOAD DATA", palette[PaletteRole::Mid],
               palette(PaletteRole::Light, (int)currentPulseAlpha), currentPulseAlpha, 5, isReloadDataBtnHovered,
               false);
}

void ControlMenu::drawFps(float width, float height, int margin) const {
    ofScopedStyle style;
    ofScopedMatrix matrix;
    ofSetColor(palette[PaletteRole::Mid], 150);
    ofTranslate(0, 0, 1);
    ofDrawRectangle(0, height - (float)margin, width, 20);
    ofTranslate(0, 0, 2);
    ofSetColor(palette[PaletteRole::Light]);
    labelFont.drawString(ofToString(ofGetFrameRate()), 7, height - 7);
    ofSetColor(palette[PaletteRole::Mid]);
    labelFont.drawString("FPS", 54, height - 7);
}

bool ControlMenu::isOnScreen() const { return isMainViewShown && shownFrame == ofGetFrameNum(); }

bool ControlMenu::areContentsOnScreen() const { return isOnScreen() && contentsShownFrame == shownFrame; }

void ControlMenu::updateHoverAt(float x, float y) {
    const bool shown = isOnScreen(), contents = areContentsOnScreen();
    const ofRectangle& box = menuBox;
    // The hover region reaches well below the box, over the contents' background.
    isMenuHovered = shown && x >= box.getMinX() - 5 && x <= box.getMaxX() + 5 && y >= box.getMinY() - 5 &&
                    y <= box.getMaxY() + 156;
    isToggleBtnHovered = shown && toggleBtnBox.inside(x, y);
    isZoomAreaHovered = contents && zoomAreaBox.inside(x, y);
    isLeoBandHovered = contents && lowBand.inside(x, y);
    isMeoBandHovered = contents && mediumBand.inside(x, y);
    isHeoBandHovered = contents && highBand.inside(x, y);
    isViewAreaHovered = contents && viewAreaBox.inside(x, y);
    isApogeeBtnHovered = contents && apogeeBtnBox.inside(x, y);
    isPerigeeBtnHovered = contents && perigeeBtnBox.inside(x, y);
    // The release acts on the plain boxes; the hover dots follow the rounded shapes.
    isZoneInfoBtnHovered = contents && zoneInfoBtnBox.inside(x, y);
    isTimeframeBtnHovered = contents && timeframeBtnBox.inside(x, y);
    isZoneInfoDotHovered = contents && zoneInfoDotShape.inside(x, y);
    isTimeframeDotHovered = contents && timeframeDotShape.inside(x, y);
    isReloadDataBtnHovered = contents && reloadBtnBox.inside(x, y);
}

void ControlMenu::mouseReleased(int x, int y) {
    // The release acts where it happens, exactly as if the mouse had moved there first: a
    // control under a resting cursor takes it, a hover the last draw left behind does not.
    updateHoverAt((float)x, (float)y);
    if (isToggleBtnHovered) {
        isMenuOpen = !isMenuOpen;
        areMenuTweensStarted = false;   // the next update starts the other tween pair
        // The contents are not shown while closed, so nothing else takes this release.
        return;
    }
    if (!isMenuOpen) return;

    if (isZoneInfoBtnHovered && !isZoneInfoModeOn) isZoneInfoModeOn = true;
    if (isTimeframeBtnHovered && isZoneInfoModeOn) isZoneInfoModeOn = false;

    if (isReloadDataBtnHovered) {
        isReloadDataBtnReleased = true;
        std::cout << "isReloadDataBtnReleased = " << 1 << std::endl;
        isReloadDataBtnHovered = false;
    }
}
