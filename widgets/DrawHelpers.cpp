// The pulse, the typewriter step, the cut to a width, the box button and the label callout.
#include "DrawHelpers.h"

#include <cmath>
#include <vector>

#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofGraphics.h"
#include "ofPath.h"
#include "ofPolyline.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

float advancePulsePhase(float phase) {
    // 0.05 rad per frame at 60 fps, whatever the real frame rate.
    const double step = 0.05 * (60.0 * ofGetLastFrameTime());
    const double next = (double)phase + step;
    if (next >= kTwoPi) return 0.0f;   // restart; the excess is dropped on purpose
    return (float)next;
}

float pulseAlpha(float phase) {
    return std::sin(phase) * 100.0f + 152.5f;
}

std::pair<std::string, int> typewriterStep(const std::string& fullText, const std::string& shownText,
                                           int position) {
    if (position >= 0 && (size_t)position < fullText.size() && ofGetFrameNum() % 2 == 0) {
        return {shownText + fullText[(size_t)position], position + 1};
    }
    return {shownText, position};
}

std::string cutWithMark(const std::string& text, const std::function<bool(const std::string&)>& fits) {
    static const std::string kMark = "...";
    // Where a start may end: before any byte that does not continue a UTF-8 character.
    std::vector<size_t> ends;
    for (size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || ((unsigned char)text[i] & 0xC0) != 0x80) ends.push_back(i);
    auto withMark = [&text](size_t n) {
        std::string start = text.substr(0, n);
        while (!start.empty() && start.back() == ' ') start.pop_back();
        return start + kMark;
    };
    // The longest start that fits, by halving: a longer start is never narrower.
    size_t lo = 0, hi = ends.size();   // ends[0 .. lo) fit; the answer lies in [lo, hi]
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (fits(withMark(ends[mid]))) lo = mid + 1;
        else hi = mid;
    }
    return lo == 0 ? kMark : withMark(ends[lo - 1]);
}

std::string fitOrCut(const std::string& text, const std::function<bool(const std::string&)>& fits) {
    return fits(text) ? text : cutWithMark(text, fits);
}

void drawButton(const ofRectangle& rect, const ofTrueTypeFont& font, const std::string& label,
                const ofColor& color, const ofColor& hoverColor, float alpha, int padding, bool isHovered,
                bool isPressed) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float p = (float)padding;
    const int intAlpha = (int)alpha;

    ofScopedStyle style;
    if (isHovered) {
        if (isPressed) ofSetColor(color);
        else ofSetColor(hoverColor, intAlpha);
        ofFill();
        ofDrawRectangle(x - p, y - p, w + 2 * p, h + 2 * p);
    }
    ofSetColor(color);
    ofNoFill();
    ofDrawRectangle(x - p, y - p, w + 2 * p, h + 2 * p);
    if (isHovered) {
        ofSetColor(color);
    } else {
        // One-pixel shadow along the bottom and right edges.
        ofDrawLine(x - p + 1, y + h + p + 1, x + w + p + 1, y + h + p + 1);
        ofDrawLine(x + w + p + 1, y + h + p + 1, x + w + p + 1, y - p + 1);
        ofSetColor(color, intAlpha);
    }
    font.drawString(label, x, y + h);
}

void drawCallout(const std::string& label, const ofTrueTypeFont& font, const ofVec3f& point,
                 const ofRectangle& labelBox, const ofColor& fillColor, const ofColor& lineColor) {
    const float x = point.x, y = point.y;
    const float w = labelBox.width, h = labelBox.height;
    // The box goes to the side of the screen away from the mouse.
    const bool boxLeft = ofGetMouseX() > ofGetWidth() / 2;
    const float s = boxLeft ? -1.0f : 1.0f;

    const ofVec3f vertices[8] = {
        {x + s * 5, y},
        {x + s * 10, y + 5},
        {x + s * 10, y + h / 2 + 5},
        {x + s * (10 + w + h / 2), y + h / 2 + 5},
        {x + s * (10 + w + h / 2), y - h / 2 - 5},
        {x + s * 10, y - h / 2 - 5},
        {x + s * 10, y - 5},
        {x + s * 5, y},
    };

    ofPath fill;
    fill.clear();
    fill.setFilled(true);
    fill.setFillColor(fillColor);
    fill.moveTo(vertices[0]);
    for (int i = 1; i < 8; ++i) fill.lineTo(vertices[i]);
    fill.draw();

    ofPolyline outline;
    outline.setClosed(true);
    outline.clear();
    for (const ofVec3f& v : vertices) outline.addVertex(v);
    ofSetColor(lineColor);
    outline.draw();

    const float textX = boxLeft ? x - w - h / 2 - 5 : x + 15;
    font.drawString(label, textX, y + h / 2);
}
