#pragma once
// The collapsible control panel in the top-left corner: ZOOM, VIEW and MODE
// selectors, the time since the data capture, "RELOAD DATA", and the frame-rate bar.
// It only records hover state; ofApp reads the public flags and band outlines.
#include <cstdint>
#include <string>

#include "OrbitView.h"
#include "Palette.h"
#include "ofPolyline.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"
#include "ofxTween.h"

class ControlMenu {
public:
    Palette palette;

    // Boxes and outlines as the last update laid them out; a frame's draw shows them and
    // the hit tests read them until the next update. The contents' shapes keep their place
    // while the menu is closed.
    ofRectangle titleBox;          // the title in the menu font at (0, 0)
    ofRectangle menuBox;           // the panel at the size this frame shows
    ofRectangle toggleBtnBox;      // "-" / "+"
    ofRectangle zoomAreaBox;
    ofRectangle viewAreaBox;
    ofRectangle modeAreaBox;
    ofRectangle zoneInfoBtnBox;    // the upper mode toggle, "ORBITAL ZONE INFO"
    ofRectangle timeframeBtnBox;   // the lower mode toggle, "TIMEFRAME FILTER"
    ofRectangle captureTimeBox;    // "TIME OF DATA CAPTURE:" and the time since
    ofRectangle reloadBtnBox;      // "RELOAD DATA"
    ofRectangle apogeeBtnBox;      // the view buttons at the orbit's two ends
    ofRectangle perigeeBtnBox;
    ofPolyline planetOutline;      // the right half of the planet in the ZOOM picture
    ofPolyline lowBand;            // the three orbit bands around it
    ofPolyline mediumBand;
    ofPolyline highBand;
    ofPolyline apogeeBtnOutline;
    ofPolyline perigeeBtnOutline;
    ofPolyline zoneInfoDotShape;   // where the upper toggle's hover dot shows (not drawn)
    ofPolyline timeframeDotShape;  // where the lower toggle's hover dot shows (not drawn)
    ofPolyline modeCapsule;        // the outline around both mode toggles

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
    // Every frame, before draw: the pulse and the read-out; in the main view (where the
    // menu is drawn this frame) also the open/close tweens, the layout and the hover flags.
    void update(bool isMainView);
    // The panel as the last update laid it out, showing the app's zoom and view.
    void draw(Zoom zoom, OrbitView view) const;
    void drawFps(float width, float height, int margin) const;
    // A release at (x, y): the hover flags are first brought up to date for that point,
    // exactly as if the mouse had moved there, then the release acts on them.
    void mouseReleased(int x, int y);
    // Every hover flag for the pointer at (x, y), from the shapes of this frame's layout;
    // a control this frame does not show is not hovered.
    void updateHoverAt(float x, float y);
    // The menu, and the contents of the open menu (zoom bands, view and mode buttons,
    // RELOAD DATA), are shown in the current frame.
    bool isOnScreen() const;
    bool areContentsOnScreen() const;
    // The right edge of the open panel, the widest the menu gets.
    static float openRightEdge();

private:
    bool isMainViewShown = false;               // from the last update
    uint64_t shownFrame = UINT64_MAX;           // frame number of the last main-view update (never: the largest value)
    uint64_t contentsShownFrame = UINT64_MAX;   // frame number of the last update that showed the contents
    // Where the pointer shows a mode toggle's hover dot.
    bool isZoneInfoDotHovered = false;
    bool isTimeframeDotHovered = false;

    // The tweens' step and the boxes and outlines of this frame.
    void layOut();
    void layOutZoomSection();
    void layOutViewSection();
    void layOutModeSection();
    // Sections of draw, each in its own saved style.
    void drawZoomSection(Zoom zoom) const;
    void drawViewSection(OrbitView view) const;
    void drawModeSection() const;
    void drawTimeSection() const;
    void drawReloadSection() const;
};
