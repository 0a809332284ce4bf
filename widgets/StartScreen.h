#pragma once
// The first screen: typed title rows, the download offer, the fetch date and the
// pulsing "GO" circle, and the fade into the main view. ofApp reads and sets the
// public flags directly.
#include <array>
#include <cstddef>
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
    // The buttons' boxes as the last update placed them.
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
    // Why the last download failed, for the offer to show under its rows; "" when it did not.
    std::string downloadFailureReason;
    // What a running download waits for ("Reading the downloaded answers."), shown while
    // isDownloading is set where the failure reason shows, and as it shows; "": nothing.
    std::string downloadWaitReason;

    float goRadius = 0;
    int padding = 2;
    float currentPulseAlpha = 0;
    float pulsePhase = 0;

    // The typed rows: the title, the tagline's two rows and the version under it; the
    // fetch offer's three rows; and the fetch stamp that shows with GO.
    enum class TypedLine { Title, TaglineStart, TaglineEnd, Version, FetchOffer, FetchPurpose, FetchWait, FetchedOn };
    static constexpr size_t typedLineCount = 8;
    // A row as typed so far: its text and its length.
    struct Typed {
        std::string text;
        int count = 0;
    };
    const Typed& typed(TypedLine line) const { return typed_[static_cast<size_t>(line)]; }

    // What the app puts on the start screen in a frame that draws it.
    struct Shown {
        float goRadius = 0;          // the GO circle, as large as the geosynchronous orbit
        bool isDataLoaded = false;   // the records are loaded
        std::string fetchDate;       // when the data was fetched
        std::string fetchTime;
    };

    void setup(ofTrueTypeFont titleFont, ofTrueTypeFont buttonFont, ofTrueTypeFont symbolFont, int margin);
    void reset();
    // Every frame: the pulse, the window centre, and whether this is the program's first
    // start screen (not one after RELOAD DATA).
    void update(bool isStartScreenActive);
    // After update, in a frame that draws the screen: the typing, the buttons' boxes, the
    // rows of the reason shown (the failure reason, or the wait reason while a download
    // runs) and the fade.
    void updateShown(const Shown& shown);
    // The screen as the last updates left it.
    void draw(const Palette& palette) const;
    void mouseMoved(int x, int y);
    // Brings the hover flags up to date for (x, y) as a move there would, then acts.
    void mouseReleased(int x, int y);

    // A button takes the mouse only while draw shows it active.
    bool isGoBtnLive() const;
    bool isDownloadBtnLive() const;
    bool isCancelBtnLive() const;
    // The full text of a typed row ("" for the fetch stamp until a frame showed GO).
    std::string fullText(TypedLine line) const;
    // A row is typed out when its typed text is as long as its full text.
    bool isTyped(TypedLine line) const;

    // A reason as the rows draw it: wrapped at spaces (a word wider than a row is broken)
    // so that every row's glyphs end by `right` when its text starts at `textX`. When it
    // needs more than `maxRows` rows, the last row holds the reason's end (where a remedy
    // such as "remove it" stands) and the rows before it its start, the last of them
    // ending in "..." (with one row only, that row starts with "..."); no rows for
    // `maxRows` below 1.
    static std::vector<std::string> fitRows(const std::string& text, float textX, float right, int maxRows);
    // How many reason rows the screen has room for under the fetch rows: down to the bar
    // at the window's foot, and to the logo when the rows would reach across it.
    int reasonRowsRoom() const;

private:
    // Where the blocks sit: the title block centred on a quarter of the window width, the
    // fetch block on three quarters, both as tall as the GO circle.
    struct Placement {
        float titleX, titleCentreY;
        float fetchX, fetchCentreY;
        int fetchWidth;
    };
    Placement placement() const;
    std::string downloadLabel() const;
    void advance(TypedLine line);
    // The top of the reason's first row, under the fetch rows.
    int reasonRowsTop(const Placement& at) const;
    // A reason row's height: a dark box that holds the bitmap font's tallest and deepest glyphs.
    int reasonRowHeight() const;
    // The logo's box in the window's bottom right corner.
    ofRectangle logoBox() const;
    // The reason's rows under the fetch rows, each in a dark box of the fetch block's width.
    void drawReasonRows(float boxX, float textX, int y, float width, const Palette& palette) const;
    // "CANCEL & GO BACK", pulsing like the download button of the offer.
    void drawCancelButton(const Palette& palette) const;
    // One text row: a background-coloured box of `width` behind light bitmap text.
    void drawRow(const std::string& text, float boxX, float textX, int y, float width, const Palette& palette) const;

    std::array<Typed, typedLineCount> typed_;
    std::string fetchedOn_;   // the fetch stamp's full text, from the last frame that showed GO
    float fadeAlpha_ = 0;     // the fade-out's alpha this frame
    bool isDownloadShown_ = false;   // this frame shows the download running (from updateShown)
    bool isWaitShown_ = false;       // this frame shows the wait reason (from updateShown)
    // The rows of the reason shown, fitted again when the reason, the place or the room changes.
    std::string fittedReason_;
    float fittedTextX_ = 0, fittedRight_ = 0;
    int fittedRoom_ = 0;
    std::vector<std::string> fittedRows_;
};
