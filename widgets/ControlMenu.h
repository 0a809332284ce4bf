#pragma once
// The collapsible control panel in the top-left corner: ZOOM, VIEW and MODE
// selectors, the time since the data capture, "RELOAD DATA", and the frame-rate bar.
// It only records hover state; ofApp reads the public flags and band outlines.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Palette.h"
#include "ofPolyline.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"
#include "ofxTween.h"

class ControlMenu {
public:
    Palette palette;
    // 0 planet, 1-3 low/medium/high band outlines, 4-5 APOGEE/PERIGEE, 6-7 mode hit shapes, 8 mode capsule.
    std::array<ofPolyline, 9> polylines;
    // 0 capture time, 1 menu box, 2 RELOAD DATA, 3 ZOOM, 4 VIEW, 5 MODE, 6-7 mode toggles, 8 title box.
    std::array<ofRectangle, 9> rects;
    std::string title;
    std::string captureTimestamp;
    float menuWidth = 228;
    float menuHeight = 0;
    float originalTitleBoxHeight = 0;
    float menuTweenDuration = 250;
    float menuTweenDelay = 0;

    bool isMenuHovered = false;
    bool isApogeeBtnHovered = false;
    bool isPerigeeBtnHovered = false;
    bool isLeoBandHovered = false;
    bool isMeoBandHovered = false;
    bool isHeoBandHovered = false;
    bool isMenuOpen = true;
    bool isToggleBtnHovered = false;
    bool isZoomAreaHovered = false;
    bool isViewAreaHovered = false;
    bool isZoneInfoBtnHovered = false;
    bool isTimeframeBtnHovered = false;
    bool isReloadDataBtnHovered = false;
    bool isReloadDataBtnReleased = false;
    bool isZoneInfoModeOn = false;
    bool areMenuTweensStarted = false;

    ofTrueTypeFont labelFont;
    ofTrueTypeFont menuFont;
    ofxTween tweenOpenHeight;
    ofxTween tweenCloseHeight;
    ofxTween tweenOpenWidth;
    ofxTween tweenCloseWidth;
    ofxEasingSine easingSine;

    float currentPulseAlpha = 0;
    float pulsePhase = 0;
    uint64_t timerStartMillis = 0;
    int hoursAgo = 0;
    int minutesAgo = 0;
    int secondsAgo = 0;
    bool areTimerVarsInitiated = false;

    void setup(ofTrueTypeFont labelFont, ofTrueTypeFont menuFont, const Palette& palette);
    void initTimerVars();
    void update(bool isMainView);
    void draw(std::deque<bool> zoomState, std::deque<bool> viewState);
    void drawFps(float width, float height, int margin);
    // A release at (x, y): the hover flags are first brought up to date for that point,
    // exactly as if the mouse had moved there, then the release acts on them.
    void mouseReleased(int x, int y);
    // Every hover flag for the pointer at (x, y), from the shapes this frame's draw left;
    // a control this frame did not draw is not hovered.
    void updateHoverAt(float x, float y);
    // The menu, and the contents of the open menu (zoom bands, view and mode buttons,
    // RELOAD DATA), were drawn in the current frame.
    bool isOnScreen() const;
    bool areContentsOnScreen() const;

    // Hit boxes of the last draw: the "-"/"+" toggle and the two view buttons.
    ofRectangle toggleBtnRect;
    ofRectangle apogeeBtnRect;
    ofRectangle perigeeBtnRect;

private:
    bool isMainViewShown = false;               // from the last update
    uint64_t drawnFrame = UINT64_MAX;           // frame number of the last draw (never: the largest value)
    uint64_t contentsDrawnFrame = UINT64_MAX;   // frame number of the last draw of the contents
    // Sections of draw, each in its own saved style.
    void drawZoomSection(const std::deque<bool>& zoomState);
    void drawViewSection(const std::deque<bool>& viewState);
    void drawModeSection();
    void drawTimeSection();
    void drawReloadSection();
};
