// The start screen: typing its rows, placing its buttons, the fade, drawing it
// and its mouse handling.
#include "StartScreen.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "DrawHelpers.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofGraphics.h"

namespace {
const char* const kFetchLine = "Fetch the latest TLE data from the web";
const char* const kGenerateLine = "to generate the visualization.";
const char* const kUpdateLine = "to update the visualization.";
const char* const kMinuteLine = "Download may take a minute.";
const char* const kDownloadingLine = "Downloading latest TLE data...";
const char* const kCancelLabel = "CANCEL & GO BACK";
// The bitmap font's own extent around its baseline, from every printable character.
const ofRectangle& bitmapInk() {
    static const ofRectangle ink = [] {
        std::string all;
        for (char ch = ' '; ch <= '~'; ++ch) all += ch;
        return ofGetBitmapStringBox(all, 0, 0);
    }();
    return ink;
}
int bitmapAscent() { return (int)std::ceil(-bitmapInk().getMinY()); }
int bitmapDescent() { return (int)std::ceil(std::max(0.0f, bitmapInk().getMaxY())); }
}  // namespace

void StartScreen::setup(ofTrueTypeFont titleFont_, ofTrueTypeFont buttonFont_, ofTrueTypeFont symbolFont_,
                        int margin_) {
    if (logo.load("img/namelogo_white.png")) logo.resize(50, 42);
    titleFont = titleFont_;
    buttonFont = buttonFont_;
    symbolFont = symbolFont_;
    margin = margin_;

    padding = 2;
    isFirstRun = true;
    titleDelay = 2000;
    titleLines = {"Lumora_v0.9", "Data visualization interface for", "satellites in Earth orbit", "Beta v0.9"};
    currentPulseAlpha = 0;
    pulsePhase = 0;
    reset();
}

void StartScreen::reset() {
    fadeOutOnce = false;
    isGoBtnReleased = false;
    isDownloadBtnHovered = false;
    isDownloadRequested = false;
    isCancelBtnHovered = false;
    isCancelBtnReleased = false;
    isDataReady = false;
    isDownloadShown_ = false;
    // Back to the offer: no download runs on a reset screen (ofApp ends one that did).
    isDownloading = false;
    typed_.fill(Typed{});
}

void StartScreen::update(bool isStartScreenActive) {
    pulsePhase = advancePulsePhase(pulsePhase);
    currentPulseAlpha = pulseAlpha(pulsePhase);
    center = ofVec3f((float)(ofGetWidth() / 2), (float)(ofGetHeight() / 2), 0);
    isFirstRun = isStartScreenActive;
}

std::string StartScreen::fullText(TypedLine line) const {
    const size_t titleRow = static_cast<size_t>(line);
    switch (line) {
        case TypedLine::Title:
        case TypedLine::TaglineStart:
        case TypedLine::TaglineEnd:
        case TypedLine::Version: return titleRow < titleLines.size() ? titleLines[titleRow] : std::string();
        case TypedLine::FetchOffer: return kFetchLine;
        case TypedLine::FetchPurpose: return isFirstRun ? kGenerateLine : kUpdateLine;
        case TypedLine::FetchWait: return kMinuteLine;
        case TypedLine::FetchedOn: return fetchedOn_;
    }
    return std::string();
}

bool StartScreen::isTyped(TypedLine line) const {
    const std::string full = fullText(line);
    // Before set-up there is nothing to type, and nothing counts as typed.
    if (full.empty()) return false;
    return typed(line).text.size() == full.size();
}

bool StartScreen::isGoBtnLive() const {
    return ((isDataLoaded && isFirstRun) || (isDataReady && !isFirstRun)) && !isDownloadShown_;
}

bool StartScreen::isDownloadBtnLive() const {
    // A release on GO or CANCEL & GO BACK fades the screen out: the offer takes no more.
    return isTyped(TypedLine::Title) && isTyped(TypedLine::TaglineEnd) && !isDownloading && !isDataReady &&
           !isGoBtnReleased && !isCancelBtnReleased;
}

bool StartScreen::isCancelBtnLive() const {
    // After RELOAD DATA the way back stays open while a download runs: it ends the download.
    return !isFirstRun && isTyped(TypedLine::Title) && isTyped(TypedLine::TaglineEnd) && !isDataReady &&
           !isGoBtnReleased;
}

void StartScreen::advance(TypedLine line) {
    Typed& t = typed_[static_cast<size_t>(line)];
    auto next = typewriterStep(fullText(line), t.text, t.count);
    t.text = std::move(next.first);
    t.count = next.second;
}

StartScreen::Placement StartScreen::placement() const {
    Placement p;
    const int titleWidth = 8 * (int)fullText(TypedLine::Title).size() + 2 * padding;
    p.titleX = center.x * 0.5f - (float)(titleWidth / 2);
    p.titleCentreY = (center.y - goRadius) + goRadius;
    p.fetchWidth = 2 * padding + 8 * (int)std::string(kFetchLine).size();
    p.fetchX = (float)ofGetWidth() * 0.75f - (float)(p.fetchWidth / 2);
    p.fetchCentreY = (center.y - goRadius) + goRadius;
    return p;
}

std::string StartScreen::downloadLabel() const { return isFirstRun ? "FETCH SATELLITE DATA" : "DOWNLOAD NEW DATA"; }

void StartScreen::drawRow(const std::string& text, float boxX, float textX, int y, float width,
                          const Palette& palette) const {
    ofSetColor(palette[PaletteRole::Background]);
    ofDrawRectangle(boxX, (float)y, width, (float)(2 * padding + 10));
    ofSetColor(palette[PaletteRole::Light]);
    ofDrawBitmapString(text, textX, (float)(y + 12));
}

namespace {
// Whether `text` drawn from `textX` keeps all its pixels left of `right`.
bool fitsBefore(const std::string& text, float textX, float right) {
    return ofGetBitmapStringBox(text, textX, 0).getMaxX() <= right;
}

// The longest start of `text` that fits (at least one character, so a row always moves on).
size_t fittingPrefix(const std::string& text, float textX, float right) {
    size_t lo = 1, hi = text.size();   // the answer lies in [lo, hi]
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fitsBefore(text.substr(0, mid), textX, right)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

// Runs of anything but blanks (line breaks and tabs count as blanks).
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char ch : text) {
        if (ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += ch;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Every word on rows, as many words to a row as fit; a word wider than a row fills rows
// of its own pieces.
std::vector<std::string> wrapWords(const std::vector<std::string>& words, float textX, float right) {
    std::vector<std::string> rows;
    std::string row;
    for (const std::string& word : words) {
        const std::string joined = row.empty() ? word : row + " " + word;
        if (fitsBefore(joined, textX, right)) {
            row = joined;
            continue;
        }
        if (!row.empty()) rows.push_back(row);
        std::string rest = word;
        while (!fitsBefore(rest, textX, right)) {
            const size_t n = fittingPrefix(rest, textX, right);
            rows.push_back(rest.substr(0, n));
            rest.erase(0, n);
        }
        row = rest;
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

// How many of the last bytes of `text` fit after `mark` (at least one, so a row always
// holds something).
size_t fittingSuffix(const std::string& text, const std::string& mark, float textX, float right) {
    size_t lo = 1, hi = text.size();   // the answer lies in [lo, hi]
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fitsBefore(mark + text.substr(text.size() - mid), textX, right)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}
}  // namespace

std::vector<std::string> StartScreen::fitRows(const std::string& text, float textX, float right, int maxRows) {
    if (maxRows < 1) return {};
    std::vector<std::string> words = wordsOf(text);
    std::vector<std::string> rows = wrapWords(words, textX, right);
    if ((int)rows.size() <= maxRows) return rows;

    // Too many rows. The reason's end takes the last row, whole words as far as they fit:
    // a remedy ("remove it or move it aside.") ends a reason and must not be lost. With a
    // single row the end follows "..." there; else the rows before it show the start.
    static const std::string kMark = "...";
    const std::string lead = maxRows == 1 ? kMark : "";
    std::string tail;
    while (!words.empty()) {
        const std::string joined = tail.empty() ? words.back() : words.back() + " " + tail;
        if (!fitsBefore(lead + joined, textX, right)) break;
        tail = joined;
        words.pop_back();
    }
    if (tail.empty()) {   // the last word alone is wider than a row: its end
        std::string& last = words.back();
        const size_t n = fittingSuffix(last, lead, textX, right);
        tail = last.substr(last.size() - n);
        last.erase(last.size() - n);
    }
    if (maxRows == 1) return {lead + tail};
    rows = wrapWords(words, textX, right);
    if ((int)rows.size() > maxRows - 1) {
        rows.resize((size_t)(maxRows - 1));
        // The last row of the start gives up as much as "..." needs.
        rows.back() = cutWithMark(rows.back(), [&](const std::string& s) { return fitsBefore(s, textX, right); });
    }
    rows.push_back(tail);
    return rows;
}

int StartScreen::reasonRowsTop(const Placement& at) const {
    const int rowStep = 2 * padding + 11;   // the fetch rows' step, as draw places them
    return (int)at.fetchCentreY + 3 * rowStep;
}

int StartScreen::reasonRowHeight() const { return 2 * padding + bitmapAscent() + bitmapDescent(); }

ofRectangle StartScreen::logoBox() const {
    return ofRectangle((float)ofGetWidth() - logo.getWidth() - 50,
                       (float)(ofGetHeight() - margin - 50) - logo.getHeight(), logo.getWidth(), logo.getHeight());
}

int StartScreen::reasonRowsRoom() const {
    const Placement at = placement();
    const float boxLeft = at.fetchX - padding, boxRight = boxLeft + (float)at.fetchWidth;
    // The frame-rate bar takes the window's foot, `margin` high.
    float bottom = (float)(ofGetHeight() - margin);
    const ofRectangle logoAt = logoBox();
    if (logo.isAllocated() && boxRight > logoAt.getMinX() && boxLeft < logoAt.getMaxX())
        bottom = std::min(bottom, logoAt.getMinY());
    // Row k spans top + k * (height + 1) to that plus height; one row at least, so that a
    // reason shows even in a window too small for it.
    const int top = reasonRowsTop(at), height = reasonRowHeight();
    const float free = bottom - (float)top - (float)height;
    return free < 0 ? 1 : (int)std::floor(free / (float)(height + 1)) + 1;
}

void StartScreen::drawReasonRows(float boxX, float textX, int y, float width, const Palette& palette) const {
    const int ascent = bitmapAscent();
    const int rowHeight = reasonRowHeight();
    for (const std::string& row : fittedRows_) {
        ofSetColor(palette[PaletteRole::Background]);
        ofDrawRectangle(boxX, (float)y, width, (float)rowHeight);
        ofSetColor(palette[PaletteRole::Light]);
        ofDrawBitmapString(row, textX, (float)(y + padding + ascent));
        y += rowHeight + 1;
    }
}

void StartScreen::updateShown(const Shown& shown) {
    goRadius = shown.goRadius;
    isDataLoaded = shown.isDataLoaded;
    // A download asked for or running is what this frame shows, even when the app's
    // download step ends it later in the same update: GO shows from the next frame.
    isDownloadShown_ = isDownloading || isDownloadRequested;
    const Placement at = placement();

    // The rows type one after another, each once the one before it is typed out.
    if (ofGetElapsedTimeMillis() > (uint64_t)titleDelay) advance(TypedLine::Title);
    if (isTyped(TypedLine::Title)) {
        advance(TypedLine::TaglineStart);
        if (isTyped(TypedLine::TaglineStart)) advance(TypedLine::TaglineEnd);
        if (isTyped(TypedLine::TaglineEnd)) advance(TypedLine::Version);

        downloadBtnRect = buttonFont.getStringBoundingBox(downloadLabel(), at.fetchX, at.fetchCentreY - 20, true);
        if (!isFirstRun && !isDataReady) {
            cancelBtnRect = buttonFont.getStringBoundingBox(kCancelLabel, at.fetchX + downloadBtnRect.width + 20,
                                                            at.fetchCentreY - 20, true);
        }
        if (!isDownloading && !isDataReady) {
            if (isTyped(TypedLine::TaglineEnd)) {
                advance(TypedLine::FetchOffer);
                if (isTyped(TypedLine::FetchOffer)) advance(TypedLine::FetchPurpose);
                if (isTyped(TypedLine::FetchPurpose)) advance(TypedLine::FetchWait);
            }
        }
    }
    // The rows of the reason shown, fitted to the fetch block's box and the room under
    // it: what a running download waits for, else why the last download failed.
    isWaitShown_ = isDownloading && !downloadWaitReason.empty();
    const std::string& reason = isWaitShown_ ? downloadWaitReason : downloadFailureReason;
    const float textX = at.fetchX + 2, right = at.fetchX - padding + (float)at.fetchWidth - padding;
    const int room = reasonRowsRoom();
    if (fittedReason_ != reason || fittedTextX_ != textX || fittedRight_ != right || fittedRoom_ != room) {
        fittedRows_ = fitRows(reason, textX, right, room);
        fittedReason_ = reason;
        fittedTextX_ = textX;
        fittedRight_ = right;
        fittedRoom_ = room;
    }

    if (isGoBtnLive()) {
        const ofRectangle goBox = titleFont.getStringBoundingBox("GO", 0, 0, true);
        goLabelRect = titleFont.getStringBoundingBox("GO", center.x - goBox.width * 0.5f,
                                                     center.y + goBox.height * 0.5f, true);
        fetchedOn_ = "Data fetched on " + shown.fetchDate + " at " + shown.fetchTime;
        advance(TypedLine::FetchedOn);
    }

    if (isGoBtnReleased || isCancelBtnReleased) {
        if (!fadeOutOnce) {
            tweenFadeOut.setParameters(1, easingLinear, ofxTween::easeInOut, 0, 255, 250, 0);
            fadeOutOnce = true;
            std::cout << "fadeOutOnce = true" << std::endl;
        }
        fadeAlpha_ = tweenFadeOut.update();
    } else {
        fadeOutOnce = false;
    }
}

void StartScreen::drawCancelButton(const Palette& palette) const {
    drawButton(cancelBtnRect, buttonFont, kCancelLabel, palette[PaletteRole::Background],
               palette(PaletteRole::Background, (int)currentPulseAlpha), currentPulseAlpha, 5, isCancelBtnHovered,
               false);
}

void StartScreen::draw(const Palette& palette) const {
    const ofColor dark = palette[PaletteRole::Background];
    const ofColor darkPulse = palette(PaletteRole::Background, (int)currentPulseAlpha);
    const int rowStep = 2 * padding + 11;
    const Placement at = placement();
    const float titleX = at.titleX, fetchX = at.fetchX;
    const int fetchWidth = at.fetchWidth;

    if (ofGetElapsedTimeMillis() > (uint64_t)titleDelay) {
        ofSetColor(dark);
        titleFont.drawString(typed(TypedLine::Title).text, titleX, at.titleCentreY - 10);
    }

    if (isTyped(TypedLine::Title)) {
        ofFill();
        const int y1 = (int)at.titleCentreY;
        // The tagline's second row and the version take the width of its first row, not of their own texts.
        const float row1Width = (float)(8 * typed(TypedLine::TaglineStart).count + 2 * padding);
        drawRow(typed(TypedLine::TaglineStart).text, titleX, titleX + 2, y1, row1Width, palette);
        const int y2 = y1 + rowStep;
        if (isTyped(TypedLine::TaglineStart))
            drawRow(typed(TypedLine::TaglineEnd).text, titleX, titleX + 2, y2, row1Width, palette);
        const int y3 = y2 + rowStep;
        if (isTyped(TypedLine::TaglineEnd))
            drawRow(typed(TypedLine::Version).text, titleX, titleX + 2, y3, row1Width, palette);

        const std::string label = downloadLabel();
        if (isDownloadShown_) {
            // Inert while a download runs: no hover, half transparent.
            const ofColor inert = palette(PaletteRole::Background, 127);
            drawButton(downloadBtnRect, buttonFont, label, inert, inert, 127, 5, false, false);
            drawRow(kDownloadingLine, fetchX - padding, fetchX + 2, y3, (float)(2 * padding + 8 * 30), palette);
            // What the download waits for, where a failure reason shows.
            if (isWaitShown_) drawReasonRows(fetchX - padding, fetchX + 2, reasonRowsTop(at), (float)fetchWidth, palette);
            if (isCancelBtnLive()) drawCancelButton(palette);
        } else if (!isDataReady && isTyped(TypedLine::TaglineEnd)) {
            drawButton(downloadBtnRect, buttonFont, label, dark, darkPulse, currentPulseAlpha, 5,
                       isDownloadBtnHovered, false);
            if (!isFirstRun) drawCancelButton(palette);
            int yF = (int)at.fetchCentreY;
            ofFill();
            drawRow(typed(TypedLine::FetchOffer).text, fetchX - padding, fetchX + 2, yF, (float)fetchWidth, palette);
            if (isTyped(TypedLine::FetchOffer)) {
                yF += rowStep;
                drawRow(typed(TypedLine::FetchPurpose).text, fetchX - padding, fetchX + 2, yF, (float)fetchWidth,
                        palette);
            }
            if (isTyped(TypedLine::FetchPurpose)) {
                yF += rowStep;
                drawRow(typed(TypedLine::FetchWait).text, fetchX - padding, fetchX + 2, yF, (float)fetchWidth,
                        palette);
            }
            // Why the last download failed, under the fetch rows, until the next attempt.
            if (!isWaitShown_ && !downloadFailureReason.empty())
                drawReasonRows(fetchX - padding, fetchX + 2, reasonRowsTop(at), (float)fetchWidth, palette);
        }
    }

    if (isGoBtnLive()) {
        const Typed& stamp = typed(TypedLine::FetchedOn);
        ofFill();
        drawRow(stamp.text, fetchX - padding, fetchX + 2, (int)at.fetchCentreY,
                (float)(8 * (int)stamp.text.size() + 2 * padding), palette);

        ofSetColor(isGoBtnHovered ? palette[PaletteRole::Light] : dark, (int)currentPulseAlpha);
        ofFill();
        ofDrawCircle(center, goRadius);

        ofSetColor(palette[PaletteRole::Highlight], (int)currentPulseAlpha);
        ofNoFill();
        if (isGoBtnHovered) ofDrawCircle(center, goRadius);

        if (isGoBtnHovered) {
            if (ofGetFrameNum() % 2 == 0) {   // the ">" blinks
                const ofRectangle box = symbolFont.getStringBoundingBox(">", 0, 0, true);
                ofSetColor(darkPulse);
                symbolFont.drawString(">", center.x - box.width * 0.5f, center.y + box.height * 0.5f - box.height / 9);
            }
        } else {
            ofSetColor(palette[PaletteRole::Light]);
            titleFont.drawString("GO", goLabelRect.x, goLabelRect.getMaxY());
        }
    }

    if (isGoBtnReleased || isCancelBtnReleased) {
        ofFill();
        ofSetColor(dark, (int)fadeAlpha_);
        ofDrawRectangle(0, 0, (float)ofGetWidth(), (float)ofGetHeight());
        ofSetColor(palette[PaletteRole::Mid], 50);
        ofDrawCircle(center, goRadius);
    }

    ofSetColor(dark);
    const ofRectangle logoAt = logoBox();
    logo.draw(logoAt.x, logoAt.y);
}

void StartScreen::mouseMoved(int x, int y) {
    isGoBtnHovered = isGoBtnLive() && goRadius > ofVec3f((float)x, (float)y, 0).distance(center);

    auto inGrown = [x, y](const ofRectangle& r) {
        return x >= r.getMinX() - 5 && x <= r.getMaxX() + 5 && y >= r.getMinY() - 5 && y <= r.getMaxY() + 5;
    };
    isCancelBtnHovered = isCancelBtnLive() && inGrown(cancelBtnRect);
    // The inert download button keeps its flag while a download runs.
    if (isDownloading) return;
    isDownloadBtnHovered = isDownloadBtnLive() && inGrown(downloadBtnRect);
}

void StartScreen::mouseReleased(int x, int y) {
    // The release acts where it happens, exactly as if the mouse had moved there first: a
    // button that appeared under a resting cursor takes the click, and a hover left from an
    // earlier move fires nothing once the release comes from elsewhere.
    mouseMoved(x, y);
    // Each button acts only while it is live: a flag left from an earlier move
    // does not fire a button that is no longer drawn active.
    if (isGoBtnHovered && isGoBtnLive()) {
        isGoBtnReleased = true;
        std::cout << "go button pressed" << std::endl;
    }
    if (isDownloadBtnHovered && isDownloadBtnLive()) {
        isDownloadRequested = true;
        std::cout << "dl button pressed" << std::endl;
    }
    if (isCancelBtnHovered && isCancelBtnLive()) {
        isCancelBtnReleased = true;
        std::cout << "cancel button pressed" << std::endl;
    }
}
