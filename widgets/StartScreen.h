#pragma once
// The first screen: typed title rows, the download offer, the fetch date and the
// pulsing "GO" circle, and the fade into the main view. ofApp reads and sets the
// public flags directly.
#include <string>
#include <vector>

#include "Palette.h"
#include "ofImage.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"
#include "ofxTween.h"

class StartScreen {
public:
    ofImage logo;
    ofVec3f center;
    ofTrueTypeFont titleFont;
    ofTrueTypeFont buttonFont;
    ofTrueTypeFont symbolFont;
    ofxTween tweenFadeOut;
    ofxEasingLinear easingLinear;
    int margin = 20;
    int titleDelay = 2000;
    std::vector<std::string> titleLines;
    ofRectangle goLabelRect;
    ofRectangle downloadBtnRect;
    ofRectangle cancelBtnRect;

    bool isGoBtnHovered = false;
    bool isGoBtnReleased = false;
    bool isDownloadBtnHovered = false;
    bool isDownloadRequested = false;
    bool isCancelBtnHovered = false;
    bool isCancelBtnReleased = false;
    bool fadeOutOnce = false;
    bool isDataLoaded = false;
    bool isDownloading = false;
    bool isFirstRun = false;
    bool isDataReady = false;
    // Why the last download failed, one line for the offer to show; "" when it did not.
    std::string downloadFailureReason;

    float goRadius = 0;
    int padding = 2;
    float currentPulseAlpha = 0;
    float pulsePhase = 0;

    // Typewriter slots: the part typed so far and its length.
    std::vector<std::string> typedTexts = std::vector<std::string>(8);
    std::vector<int> typedCounts = std::vector<int>(8, 0);

    void setup(ofTrueTypeFont titleFont, ofTrueTypeFont buttonFont, ofTrueTypeFont symbolFont, int margin);
    void reset();
    void update(bool isStartScreenActive);
    void draw(float goRadius, bool dataLoaded, std::string fetchDate, std::string fetchTime,
              const Palette& palette);
    void mouseMoved(int x, int y);
    // Brings the hover flags up to date for (x, y) as a move there would, then acts.
    void mouseReleased(int x, int y);

    // A button takes the mouse only while draw shows it active.
    bool isGoBtnLive() const;
    bool isDownloadBtnLive() const;
    bool isCancelBtnLive() const;
    // Full text of typewriter slots 0 to 6 (slot 7 needs the fetch stamps and lives in draw).
    std::string slotText(int slot) const;
    // A slot is complete when its typed text is as long as its full text.
    bool isSlotComplete(int slot) const;

    // The failure reason as the rows draw it: wrapped at spaces (a word wider than a row
    // is broken) so that every row's glyphs end by `right` when its text starts at
    // `textX`; at most `maxRows` rows, the last one cut with "..." when text is left over.
    static std::vector<std::string> fitRows(const std::string& text, float textX, float right, int maxRows);

private:
    void advanceSlot(int slot, const std::string& fullText);
    // The failure reason's rows under the fetch rows, each in a dark box of the fetch
    // block's width that holds the bitmap font's tallest and deepest glyphs.
    void drawFailureRows(float boxX, float textX, int y, float width, const Palette& palette);
    // The rows of the reason last drawn, kept until the reason or the place changes.
    std::string fittedReason_;
    float fittedTextX_ = 0, fittedRight_ = 0;
    std::vector<std::string> fittedRows_;
    // One text row: a background-coloured box of `width` behind light bitmap text.
    void drawRow(const std::string& text, float boxX, float textX, int y, float width,
                 const Palette& palette);
};
