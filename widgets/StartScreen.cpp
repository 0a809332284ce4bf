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
const char* const kCutMark = "...";
// Rows a failure reason may take before it is cut.
constexpr int kFailureRows = 3;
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
    typedTexts.assign(8, std::string());
    typedCounts.assign(8, 0);
}

void StartScreen::update(bool isStartScreenActive) {
    pulsePhase = advancePulsePhase(pulsePhase);
    currentPulseAlpha = pulseAlpha(pulsePhase);
    center = ofVec3f((float)(ofGetWidth() / 2), (float)(ofGetHeight() / 2), 0);
    isFirstRun = isStartScreenActive;
}

std::string StartScreen::slotText(int slot) const {
    if (slot >= 0 && slot < 4) return (size_t)slot < titleLines.size() ? titleLines[(size_t)slot] : std::string();
    switch (slot) {
        case 4: return kFetchLine;
        case 5: return isFirstRun ? kGenerateLine : kUpdateLine;
        case 6: return kMinuteLine;
        default: return std::string();
    }
}

bool StartScreen::isSlotComplete(int slot) const {
    if (slot < 0 || slot >= 7) return false;
    const std::string full = slotText(slot);
    // Before set-up there is nothing to type, and nothing counts as typed.
    if (full.empty()) return false;
    return typedTexts[(size_t)slot].size() == full.size();
}

bool StartScreen::isGoBtnLive() const {
    return (isDataLoaded && isFirstRun) || (isDataReady && !isFirstRun);
}

bool StartScreen::isDownloadBtnLive() const {
    return isSlotComplete(0) && isSlotComplete(2) && !isDownloading && !isDataReady;
}

bool StartScreen::isCancelBtnLive() const {
    return isDownloadBtnLive() && !isFirstRun;
}

void StartScreen::advanceSlot(int slot, const std::string& fullText) {
    auto next = typewriterStep(fullText, typedTexts[(size_t)slot], typedCounts[(size_t)slot]);
    typedTexts[(size_t)slot] = std::move(next.first);
    typedCounts[(size_t)slot] = next.second;
}

void StartScreen::drawRow(const std::string& text, float boxX, float textX, int y, float width,
                          const Palette& palette) {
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

void trimRight(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}
}  // namespace

std::vector<std::string> StartScreen::fitRows(const std::string& text, float textX, float right, int maxRows) {
    // Words: runs of anything but blanks (line breaks and tabs count as blanks).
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

    std::vector<std::string> rows;
    std::string row;
    bool isCut = false;
    for (size_t w = 0; w < words.size() && !isCut; ++w) {
        std::string next = words[w];
        const std::string joined = row.empty() ? next : row + " " + next;
        if (fitsBefore(joined, textX, right)) {
            row = joined;
            continue;
        }
        if (!row.empty()) {
            rows.push_back(row);
            row.clear();
        }
        // A word wider than a row fills rows of its own pieces.
        while (!fitsBefore(next, textX, right)) {
            if ((int)rows.size() == maxRows) break;
            const size_t n = fittingPrefix(next, textX, right);
            rows.push_back(next.substr(0, n));
            next.erase(0, n);
        }
        if ((int)rows.size() == maxRows) {
            isCut = true;
            break;
        }
        row = next;
    }
    if (!row.empty()) {
        if ((int)rows.size() < maxRows) rows.push_back(row);
        else isCut = true;
    }
    if (isCut && !rows.empty()) {
        // The last row gives up as much as "..." needs.
        std::string& last = rows.back();
        while (!last.empty() && !fitsBefore(last + kCutMark, textX, right)) last.pop_back();
        trimRight(last);
        last += kCutMark;
    }
    return rows;
}

void StartScreen::drawFailureRows(float boxX, float textX, int y, float width, const Palette& palette) {
    // The font's own extent around its baseline, from every printable character.
    static const ofRectangle ink = [] {
        std::string all;
        for (char ch = ' '; ch <= '~'; ++ch) all += ch;
        return ofGetBitmapStringBox(all, 0, 0);
    }();
    const int ascent = (int)std::ceil(-ink.getMinY());
    const int descent = (int)std::ceil(std::max(0.0f, ink.getMaxY()));
    const int rowHeight = 2 * padding + ascent + descent;
    const float right = boxX + width - padding;
    if (fittedReason_ != downloadFailureReason || fittedTextX_ != textX || fittedRight_ != right) {
        fittedRows_ = fitRows(downloadFailureReason, textX, right, kFailureRows);
        fittedReason_ = downloadFailureReason;
        fittedTextX_ = textX;
        fittedRight_ = right;
    }
    for (const std::string& row : fittedRows_) {
        ofSetColor(palette[PaletteRole::Background]);
        ofDrawRectangle(boxX, (float)y, width, (float)rowHeight);
        ofSetColor(palette[PaletteRole::Light]);
        ofDrawBitmapString(row, textX, (float)(y + padding + ascent));
        y += rowHeight + 1;
    }
}

void StartScreen::draw(float goRadius_, bool dataLoaded, std::string fetchDate, std::string fetchTime,
                       const Palette& palette) {
    goRadius = goRadius_;
    isDataLoaded = dataLoaded;
    const ofColor dark = palette[PaletteRole::Background];
    const ofColor darkPulse(palette[PaletteRole::Background], (int)currentPulseAlpha);
    const int rowStep = 2 * padding + 11;

    // Title block: centred on a quarter of the window width, as tall as the GO circle.
    const int titleWidth = 8 * (int)slotText(0).size() + 2 * padding;
    const float titleX = center.x * 0.5f - (float)(titleWidth / 2);
    const float titleCentreY = (center.y - goRadius) + goRadius;

    // Fetch block: centred on three quarters of the window width.
    const int fetchWidth = 2 * padding + 8 * (int)std::string(kFetchLine).size();
    const float fetchX = (float)ofGetWidth() * 0.75f - (float)(fetchWidth / 2);
    const float fetchCentreY = (center.y - goRadius) + goRadius;

    if (ofGetElapsedTimeMillis() > (uint64_t)titleDelay) {
        ofSetColor(dark);
        advanceSlot(0, slotText(0));
        titleFont.drawString(typedTexts[0], titleX, titleCentreY - 10);
    }

    if (isSlotComplete(0)) {
        ofFill();
        advanceSlot(1, slotText(1));
        const int y1 = (int)titleCentreY;
        // Rows 2 and 3 take the width of row 1, not of their own texts.
        const float row1Width = (float)(8 * typedCounts[1] + 2 * padding);
        drawRow(typedTexts[1], titleX, titleX + 2, y1, row1Width, palette);

        const int y2 = y1 + rowStep;
        if (isSlotComplete(1)) {
            advanceSlot(2, slotText(2));
            drawRow(typedTexts[2], titleX, titleX + 2, y2, row1Width, palette);
        }
        const int y3 = y2 + rowStep;
        if (isSlotComplete(2)) {
            advanceSlot(3, slotText(3));
            drawRow(typedTexts[3], titleX, titleX + 2, y3, row1Width, palette);
        }

        const std::string label = isFirstRun ? "FETCH SATELLITE DATA" : "DOWNLOAD NEW DATA";
        downloadBtnRect = buttonFont.getStringBoundingBox(label, fetchX, fetchCentreY - 20, true);

        if (isDownloading) {
            // Inert while a download runs: no hover, half transparent.
            const ofColor inert(palette[PaletteRole::Background], 127);
            drawButton(downloadBtnRect, buttonFont, label, inert, inert, 127, 5, false, false);
            drawRow(kDownloadingLine, fetchX - padding, fetchX + 2, y3, (float)(2 * padding + 8 * 30), palette);
        } else if (!isDataReady) {
            if (!isFirstRun) {
                cancelBtnRect = buttonFont.getStringBoundingBox(kCancelLabel, fetchX + downloadBtnRect.width + 20,
                                                                fetchCentreY - 20, true);
            }
            if (isSlotComplete(2)) {
                drawButton(downloadBtnRect, buttonFont, label, palette[PaletteRole::Background], darkPulse, currentPulseAlpha, 5,
                           isDownloadBtnHovered, false);
                if (!isFirstRun) {
                    drawButton(cancelBtnRect, buttonFont, kCancelLabel, palette[PaletteRole::Background], darkPulse, currentPulseAlpha, 5,
                               isCancelBtnHovered, false);
                }
                advanceSlot(4, slotText(4));
                int yF = (int)fetchCentreY;
                ofFill();
                drawRow(typedTexts[4], fetchX - padding, fetchX + 2, yF, (float)fetchWidth, palette);
                if (isSlotComplete(4)) {
                    yF += rowStep;
                    advanceSlot(5, slotText(5));
                    drawRow(typedTexts[5], fetchX - padding, fetchX + 2, yF, (float)fetchWidth, palette);
                }
                if (isSlotComplete(5)) {
                    yF += rowStep;
                    advanceSlot(6, slotText(6));
                    drawRow(typedTexts[6], fetchX - padding, fetchX + 2, yF, (float)fetchWidth, palette);
                }
                // Why the last download failed, under the fetch rows, until the next attempt.
                if (!downloadFailureReason.empty()) {
                    drawFailureRows(fetchX - padding, fetchX + 2, (int)fetchCentreY + 3 * rowStep,
                                    (float)fetchWidth, palette);
                }
            }
        }
    }

    if (isGoBtnLive()) {
        const ofRectangle goBox = titleFont.getStringBoundingBox("GO", 0, 0, true);
        goLabelRect = titleFont.getStringBoundingBox("GO", center.x - goBox.width * 0.5f,
                                                     center.y + goBox.height * 0.5f, true);

        advanceSlot(7, "Data fetched on " + fetchDate + " at " + fetchTime);
        ofFill();
        drawRow(typedTexts[7], fetchX - padding, fetchX + 2, (int)fetchCentreY,
                (float)(8 * (int)typedTexts[7].size() + 2 * padding), palette);

        ofSetColor(isGoBtnHovered ? palette[PaletteRole::Light] : palette[PaletteRole::Background], (int)currentPulseAlpha);
        ofFill();
        ofDrawCircle(center, goRadius);

        ofSetColor(palette[PaletteRole::Highlight], (int)currentPulseAlpha);
        ofNoFill();
        if (isGoBtnHovered) ofDrawCircle(center, goRadius);

        if (isGoBtnHovered) {
            if (ofGetFrameNum() % 2 == 0) {   // the ">" blinks
                const ofRectangle box = symbolFont.getStringBoundingBox(">", 0, 0, true);
                ofSetColor(darkPulse);
                symbolFont.drawString(">", center.x - box.width * 0.5f,
                                      center.y + box.height * 0.5f - box.height / 9);
            }
        } else {
            ofSetColor(palette[PaletteRole::Light]);
            titleFont.drawString("GO", goLabelRect.x, goLabelRect.getMaxY());
        }
    }

    if (isGoBtnReleased || isCancelBtnReleased) {
        if (!fadeOutOnce) {
            tweenFadeOut.setParameters(1, easingLinear, ofxTween::easeInOut, 0, 255, 250, 0);
            fadeOutOnce = true;
            std::cout << "fadeOutOnce = true" << std::endl;
        }
        ofFill();
        ofSetColor(palette[PaletteRole::Background], (int)tweenFadeOut.update());
        ofDrawRectangle(0, 0, (float)ofGetWidth(), (float)ofGetHeight());
        ofSetColor(palette[PaletteRole::Mid], 50);
        ofDrawCircle(center, goRadius);
    } else {
        fadeOutOnce = false;
    }

    ofSetColor(palette[PaletteRole::Background]);
    logo.draw((float)ofGetWidth() - logo.getWidth() - 50,
              (float)(ofGetHeight() - margin - 50) - logo.getHeight());
}

void StartScreen::mouseMoved(int x, int y) {
    isGoBtnHovered = isGoBtnLive() && goRadius > ofVec3f((float)x, (float)y, 0).distance(center);
    if (isDownloading) return;

    auto inGrown = [x, y](const ofRectangle& r) {
        return x >= r.getMinX() - 5 && x <= r.getMaxX() + 5 && y >= r.getMinY() - 5 && y <= r.getMaxY() + 5;
    };
    isDownloadBtnHovered = isDownloadBtnLive() && inGrown(downloadBtnRect);
    isCancelBtnHovered = isCancelBtnLive() && inGrown(cancelBtnRect);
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
