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
    rects[8] = menuFont.getStringBoundingBox(title, 0, 0, true);

    menuWidth = kOpenWidth;
    originalTitleBoxHeight = rects[8].height + 15 + 12;
    menuHeight = originalTitleBoxHeight;
    std::cout << "originalTitleBoxHeight = " << originalTitleBoxHeight << '\n';

    menuTweenDuration = 250;
    menuTweenDelay = 0;
    pulsePhase = 0;
    currentPulseAlpha = 0;
    areTimerVarsInitiated = false;
}

void ControlMenu::initTimerVars() {
    captureTimestamp = ofGetTimestampString();
    timerStartMillis = ofGetElapsedTimeMillis();
    hoursAgo = minutesAgo = secondsAgo = 0;
    areTimerVarsInitiated = true;
    std::cout << "areTimerVarsInitiated = " << 1 << std::endl;
}

void ControlMenu::update(bool isMainView) {
    isMainViewShown = isMainView;
    const float mx = (float)ofGetMouseX(), my = (float)ofGetMouseY();
    const ofRectangle& box = rects[1];
    // The hover region reaches well below the box, over the contents' background.
    isMenuHovered = mx >= box.getMinX() - 5 && mx <= box.getMaxX() + 5 && my >= box.getMinY() - 5 &&
                    my <= box.getMaxY() + 156;

    pulsePhase = advancePulsePhase(pulsePhase);
    currentPulseAlpha = pulseAlpha(pulsePhase);

    if (areTimerVarsInitiated) {
        const uint64_t now = ofGetElapsedTimeMillis();
        const uint64_t elapsedSec = now > timerStartMillis ? (now - timerStartMillis) / 1000 : 0;
        hoursAgo = (int)(elapsedSec / 3600);
        minutesAgo = (int)((elapsedSec / 60) % 60);
        secondsAgo = (int)(elapsedSec % 60);
    }

    if (!isMainView) {
        // The menu is not drawn on the start screen, so none of its controls is live.
        isMenuHovered = false;
        isReloadDataBtnHovered = false;
        isToggleBtnHovered = false;
        isZoneInfoBtnHovered = false;
        isTimeframeBtnHovered = false;
        isApogeeBtnHovered = false;
        isPerigeeBtnHovered = false;
    }
}

void ControlMenu::draw(std::deque<bool> zoomState, std::deque<bool> viewState) {
    const ofColor& p3 = palette[PaletteRole::Mid];
    const ofColor& p4 = palette[PaletteRole::Background];
    const ofColor hoverColor(palette[PaletteRole::Light], (int)currentPulseAlpha);
    const float T = rects[8].height;
    const float Tw = rects[8].width;
    const float H = originalTitleBoxHeight;
    const float mx = (float)ofGetMouseX(), my = (float)ofGetMouseY();

    // Set before the style is saved: they stay in force for the caller's frame-rate bar.
    ofSetRectMode(OF_RECTMODE_CORNER);
    ofSetColor(p4, 220);
    ofSetLineWidth(1);

    drawnFrame = ofGetFrameNum();
    rects[1].set(kLeft, kTop, menuWidth, menuHeight);
    const float W = menuWidth, Hm = menuHeight;

    ofPushStyle();
    if (isMenuHovered) {
        ofFill();
        const float h = isMenuOpen ? rects[2].getMaxY() + 15 - 10 : 2 * H + Hm;
        ofDrawRectangle(kLeft - 5, kTop - 5, W + 10, h);
    }
    ofNoFill();
    ofSetColor(p3);
    ofDrawLine(kLeft, kTop + H, kLeft + W, kTop + H);
    ofDrawLine(kLeft, kTop + Hm + H, kLeft + W - 20, kTop + Hm + H);
    menuFont.drawString(title, kLeft + 3, kTop + 10 + T);
    ofPopStyle();

    ofPushStyle();
    toggleBtnRect.set(kLeft + W - 18, kTop + 10 + (T - 14) / 2, 14, 14);
    drawButton(toggleBtnRect, labelFont, isMenuOpen ? "-" : "+", p3, hoverColor, currentPulseAlpha, 5,
               isToggleBtnHovered, false);
    // Set after drawing, so the button shows the previous frame's hover.
    isToggleBtnHovered = toggleBtnRect.inside(mx, my);
    ofPopStyle();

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
            contentsDrawnFrame = drawnFrame;
            drawZoomSection(zoomState);
            drawViewSection(viewState);
            drawModeSection();
            drawTimeSection();
            drawReloadSection();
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
        // The capture date under the collapsed title.
        ofPushStyle();
        ofSetColor(p3);
        ofDrawBitmapString(captureTimestamp.substr(0, 10), kLeft, rects[1].getMaxY() + 8 + H + 20);
        ofPopStyle();
    }
}

void ControlMenu::drawTimeSection() {
    const ofColor& p3 = palette[PaletteRole::Mid];
    const float H = originalTitleBoxHeight;
    const float lh = menuFont.getLineHeight();

    ofPushStyle();
    rects[0].set(kLeft, rects[1].getMaxY() + 8 + H + 15, 200, lh + 20 + 20);
    ofSetColor(p3);
    menuFont.drawString("TIME OF DATA CAPTURE:", kLeft, rects[0].y);
    ofDrawBitmapString(captureTimestamp, kLeft, rects[0].y + 20);

    // Numbers in the bitmap font at fixed offsets, units in the menu font.
    const int yr = (int)(rects[0].y + 40);
    const ofRectangle hrBox = menuFont.getStringBoundingBox("HR", kLeft + 16, (float)yr, true);
    const ofRectangle minBox = menuFont.getStringBoundingBox("MIN", hrBox.getMaxX() + 10 + 16, (float)yr, true);
    ofDrawBitmapString(ofToString(hoursAgo), kLeft, (float)yr);
    menuFont.drawString("HR", hrBox.x, hrBox.getMaxY());
    ofDrawBitmapString(ofToString(minutesAgo), hrBox.getMaxX() + 10, (float)yr);
    menuFont.drawString("MIN", minBox.x, minBox.getMaxY());
    ofDrawBitmapString(ofToString(secondsAgo), minBox.getMaxX() + 10, (float)yr);
    menuFont.drawString("SEC AGO", minBox.getMaxX() + 26, (float)yr);
    ofPopStyle();
}

void ControlMenu::drawReloadSection() {
    const ofColor hoverColor(palette[PaletteRole::Light], (int)currentPulseAlpha);
    ofPushStyle();
    rects[2].set(kLeft + 5, rects[0].getMaxY(), 200, menuFont.getLineHeight() - 5);
    drawButton(rects[2], menuFont, "RELOAD DATA", palette[PaletteRole::Mid], hoverColor, currentPulseAlpha, 5,
               isReloadDataBtnHovered, false);
    isReloadDataBtnHovered = rects[2].inside((float)ofGetMouseX(), (float)ofGetMouseY());
    ofPopStyle();
}

void ControlMenu::drawFps(float width, float height, int margin) {
    ofPushStyle();
    ofPushMatrix();
    ofSetColor(palette[PaletteRole::Mid], 150);
    ofTranslate(0, 0, 1);
    ofDrawRectangle(0, height - (float)margin, width, 20);
    ofTranslate(0, 0, 2);
    ofSetColor(palette[PaletteRole::Light]);
    labelFont.drawString(ofToString(ofGetFrameRate()), 7, height - 7);
    ofSetColor(palette[PaletteRole::Mid]);
    labelFont.drawString("FPS", 54, height - 7);
    ofPopMatrix();
    ofPopStyle();
}

bool ControlMenu::isOnScreen() const { return isMainViewShown && drawnFrame == ofGetFrameNum(); }

bool ControlMenu::areContentsOnScreen() const { return isOnScreen() && contentsDrawnFrame == drawnFrame; }

void ControlMenu::updateHoverAt(float x, float y) {
    const bool shown = isOnScreen(), contents = areContentsOnScreen();
    const ofRectangle& box = rects[1];
    // The same region as update's: well below the box, over the contents' background.
    isMenuHovered = shown && x >= box.getMinX() - 5 && x <= box.getMaxX() + 5 && y >= box.getMinY() - 5 &&
                    y <= box.getMaxY() + 156;
    isToggleBtnHovered = shown && toggleBtnRect.inside(x, y);
    isZoomAreaHovered = contents && rects[3].inside(x, y);
    isLeoBandHovered = contents && polylines[1].inside(x, y);
    isMeoBandHovered = contents && polylines[2].inside(x, y);
    isHeoBandHovered = contents && polylines[3].inside(x, y);
    isViewAreaHovered = contents && rects[4].inside(x, y);
    isApogeeBtnHovered = contents && apogeeBtnRect.inside(x, y);
    isPerigeeBtnHovered = contents && perigeeBtnRect.inside(x, y);
    isZoneInfoBtnHovered = contents && rects[6].inside(x, y);
    isTimeframeBtnHovered = contents && rects[7].inside(x, y);
    isReloadDataBtnHovered = contents && rects[2].inside(x, y);
}

void ControlMenu::mouseReleased(int x, int y) {
    // The release acts where it happens, exactly as if the mouse had moved there first: a
    // control under a resting cursor takes it, a hover the last draw left behind does not.
    updateHoverAt((float)x, (float)y);
    if (isToggleBtnHovered) {
        isMenuOpen = !isMenuOpen;
        areMenuTweensStarted = false;   // the next draw starts the other tween pair
        // The contents were not drawn while closed, so nothing else takes this release.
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
