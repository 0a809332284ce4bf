// The ZOOM, VIEW and MODE selectors drawn inside the open control menu.
#include <vector>

#include "ControlMenu.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofPath.h"

namespace {
constexpr float kLeft = 10;
constexpr float kTop = 10;

bool flagAt(const std::deque<bool>& flags, size_t i) { return i < flags.size() && flags[i]; }

// Right half of an ellipse about c: from the top (270) through the right (0) to the bottom (90).
void addOuterHalf(ofPolyline& line, const ofVec3f& c, float rx, float ry, int res) {
    line.arc(c, rx, ry, 270, 450, true, res);
}
// The same half walked back from the bottom to the top.
void addInnerHalfBack(ofPolyline& line, const ofVec3f& c, float rx, float ry, int res) {
    line.arc(c, rx, ry, 90, -90, false, res);
}

void fillShape(const std::vector<ofVec3f>& points, const ofColor& color) {
    ofPath path;
    path.setCircleResolution(60);
    path.setFilled(true);
    path.setFillColor(color);
    path.moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    path.close();
    path.draw();
}
}  // namespace

void ControlMenu::drawZoomSection(const std::deque<bool>& zoomState) {
    const ofColor& p3 = palette[PaletteRole::Mid];
    const ofColor active(p3, (int)currentPulseAlpha);
    const ofColor hover(palette[PaletteRole::Light], (int)currentPulseAlpha);
    const float T = rects[8].height;
    const float H = originalTitleBoxHeight;
    const float mx = (float)ofGetMouseX(), my = (float)ofGetMouseY();

    ofPushStyle();
    rects[3].set(kLeft + 8, kTop + H, 200, 45);
    isZoomAreaHovered = rects[3].inside(mx, my);

    ofNoFill();
    ofSetColor(p3);
    menuFont.drawString("ZOOM:", kLeft + 3, rects[3].y + T);
    // The hovered band's name wins over the active zoom's (hover of the previous frame).
    const char* zoneName = nullptr;
    if (isLeoBandHovered || (flagAt(zoomState, 0) && !isMeoBandHovered && !isHeoBandHovered)) {
        zoneName = " LOW EARTH ORBIT";
    } else if (isMeoBandHovered || (flagAt(zoomState, 1) && !isHeoBandHovered)) {
        zoneName = " MEDIUM EARTH ORBIT";
    } else if (isHeoBandHovered || flagAt(zoomState, 2)) {
        zoneName = " HIGH EARTH ORBIT";
    }
    if (zoneName) menuFont.drawString(zoneName, 55, rects[3].y + T);

    ofFill();
    const ofVec3f c(kLeft + 5, rects[3].y + T + 5 + 17.5f);
    const float planetR = 35.0f / 6;

    // Planet: a filled right half-disc.
    polylines[0].clear();
    polylines[0].setClosed(true);
    addOuterHalf(polylines[0], c, planetR, planetR, 20);
    ofSetColor(p3);
    polylines[0].draw();
    {
        ofPath planet;
        planet.setCircleResolution(60);
        planet.setFilled(true);
        planet.setFillColor(p3);
        planet.moveTo(c);
        planet.arc(c, planetR, planetR, 270, 450);
        planet.close();
        planet.draw();
    }

    struct Band {
        float outerX, outerY, innerX, innerY;
        bool* hovered;
    };
    const Band bands[3] = {
        {75.0f, 175.0f / 18, planetR, planetR, &isLeoBandHovered},
        {132.5f, 245.0f / 18, 75.0f, 175.0f / 18, &isMeoBandHovered},
        {190.0f, 17.5f, 132.5f, 245.0f / 18, &isHeoBandHovered},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Band& b = bands[i];
        ofPolyline& outline = polylines[1 + i];
        outline.clear();
        outline.setClosed(true);
        addOuterHalf(outline, c, b.outerX, b.outerY, 180);
        addInnerHalfBack(outline, c, b.innerX, b.innerY, 180);
        ofSetColor(p3);
        outline.draw();

        const bool inside = outline.inside(mx, my);
        if (inside || flagAt(zoomState, i)) {
            ofPath fill;
            fill.setCircleResolution(60);
            fill.setFilled(true);
            fill.setFillColor(inside ? hover : active);
            fill.arc(c, b.outerX, b.outerY, 270, 450);
            fill.arcNegative(c, b.innerX, b.innerY, 90, -90);
            fill.close();
            fill.draw();
        }
        *b.hovered = inside;
    }
    ofPopStyle();
}

void ControlMenu::drawViewSection(const std::deque<bool>& viewState) {
    const ofColor& p3 = palette[PaletteRole::Mid];
    const ofColor active(p3, (int)currentPulseAlpha);
    const ofColor hover(palette[PaletteRole::Light], (int)currentPulseAlpha);
    const float T = rects[8].height;
    const float mx = (float)ofGetMouseX(), my = (float)ofGetMouseY();
    const bool apogee = flagAt(viewState, 0), perigee = flagAt(viewState, 1), both = flagAt(viewState, 2);

    ofPushStyle();
    rects[4].set(kLeft + 5, rects[3].getMaxY() + 15, 200, 60);
    isViewAreaHovered = rects[4].inside(mx, my);

    ofNoFill();
    ofSetColor(p3);
    menuFont.drawString("VIEW: ", kLeft + 5, rects[4].y + T);
    // In the apogee and perigee views the name follows the hovered button.
    const char* viewName = nullptr;
    if ((apogee && !isPerigeeBtnHovered) || (perigee && isApogeeBtnHovered)) {
        viewName = "APOGEE";
    } else if ((perigee && !isApogeeBtnHovered) || (apogee && isPerigeeBtnHovered)) {
        viewName = "PERIGEE";
    } else if (both) {
        viewName = "APOGEE & PERIGEE";
    }
    if (viewName) menuFont.drawString(viewName, kLeft + 45, rects[4].y + T);

    const float y0 = rects[4].y + T + 5 + 17.5f;
    apogeeBtnRect.set(kLeft + 51, y0 - 7.5f, 137, 15);
    perigeeBtnRect.set(kLeft + 8, y0 - 7.5f, 23, 15);
    const ofRectangle& apogeeBox = apogeeBtnRect;
    const ofRectangle& perigeeBox = perigeeBtnRect;

    // The orbit and the Earth near its left end.
    ofDrawEllipse(kLeft + 98, y0, 190, 36);
    ofFill();
    ofDrawCircle(kLeft + 41, y0, 5);

    struct Button {
        const ofRectangle& box;
        ofPolyline& outline;
        bool selected;
        bool* hovered;
    };
    const Button buttons[2] = {
        {apogeeBox, polylines[4], apogee, &isApogeeBtnHovered},
        {perigeeBox, polylines[5], perigee, &isPerigeeBtnHovered},
    };
    for (const Button& b : buttons) {
        const float x = b.box.x, y = b.box.y, w = b.box.width, h = b.box.height;
        // Two 5-pixel end caps joined by a 5-pixel bar along the middle.
        const std::vector<ofVec3f> shape = {
            {x, y}, {x + 5, y}, {x + 5, y + 5}, {x + w - 5, y + 5}, {x + w - 5, y}, {x + w, y},
            {x + w, y + h}, {x + w - 5, y + h}, {x + w - 5, y + h - 5}, {x + 5, y + h - 5}, {x + 5, y + h}, {x, y + h},
        };
        b.outline.clear();
        b.outline.setClosed(true);
        for (const ofVec3f& v : shape) b.outline.addVertex(v);
        ofSetColor(p3);
        b.outline.draw();

        const bool inside = b.box.inside(mx, my);
        if (inside) fillShape(shape, hover);
        else if (b.selected) fillShape(shape, active);
        *b.hovered = inside;
    }
    ofPopStyle();
}

void ControlMenu::drawModeSection() {
    const ofColor& p3 = palette[PaletteRole::Mid];
    const ofColor active(p3, (int)currentPulseAlpha);
    const ofColor hover(palette[PaletteRole::Light], (int)currentPulseAlpha);
    const float T = rects[8].height;
    const float mx = (float)ofGetMouseX(), my = (float)ofGetMouseY();

    ofPushStyle();
    rects[5].set(kLeft + 5, rects[4].getMaxY() + 5, 200, 55);
    rects[6].set(rects[5].x, rects[5].y + T + 5, 20, 20);
    rects[7].set(rects[5].x, rects[6].getMaxY() + 5, 20, 20);
    const ofRectangle& r6 = rects[6];
    const ofRectangle& r7 = rects[7];

    ofNoFill();
    ofSetColor(p3);
    menuFont.drawString("MODE:", kLeft + 5, rects[5].y + T);

    // The release acts on the plain boxes.
    isZoneInfoBtnHovered = r6.inside(mx, my);
    isTimeframeBtnHovered = r7.inside(mx, my);

    // Capsule around both toggles and the gap between them.
    ofPolyline& capsule = polylines[8];
    capsule.clear();
    capsule.setClosed(true);
    capsule.addVertex(r6.getMinX() + 1, r6.getMaxY() + 1);
    capsule.addVertex(r6.getMinX() + 1, r6.getMinY() + 10);
    capsule.arc(ofVec3f(r6.getMinX() + 10, r6.getMinY() + 10), 10, 10, 180, 270, true, 20);
    capsule.addVertex(r6.getMaxX() - 10, r6.getMinY());
    capsule.arc(ofVec3f(r6.getMaxX() - 10, r6.getMinY() + 10), 10, 10, 270, 360, true, 20);
    capsule.addVertex(r6.getMaxX(), r6.getMaxY());
    capsule.addVertex(r7.getMaxX(), r7.getMinY());
    capsule.addVertex(r7.getMaxX(), r7.getMaxY() - 10);
    capsule.arc(ofVec3f(r7.getMaxX() - 10, r7.getMaxY() - 10), 10, 10, 0, 90, true, 20);
    capsule.addVertex(r7.getMinX() + 10, r7.getMaxY());
    capsule.arc(ofVec3f(r7.getMinX() + 10, r7.getMaxY() - 10), 10, 10, 90, 180, true, 20);
    capsule.addVertex(r7.getMinX() + 1, r7.getMinY() + 1);
    capsule.addVertex(r6.getMinX() + 1, r6.getMaxY() + 1);
    capsule.draw();

    // Hit shapes of the hover dots (not drawn): r6 with round top corners, r7 with round bottom corners.
    ofPolyline& upper = polylines[6];
    upper.clear();
    upper.setClosed(true);
    upper.addVertex(r6.getMinX(), r6.getMaxY());
    upper.addVertex(r6.getMinX(), r6.getMinY() + 10);
    upper.arc(ofVec3f(r6.getMinX() + 10, r6.getMinY() + 10), 10, 10, 180, 270, true, 20);
    upper.addVertex(r6.getMaxX() - 10, r6.getMinY());
    upper.arc(ofVec3f(r6.getMaxX() - 10, r6.getMinY() + 10), 10, 10, 270, 360, true, 20);
    upper.addVertex(r6.getMaxX(), r6.getMaxY());
    upper.addVertex(r6.getMinX(), r6.getMaxY());

    ofPolyline& lower = polylines[7];
    lower.clear();
    lower.setClosed(true);
    lower.addVertex(r7.getMaxX(), r7.getMinY());
    lower.addVertex(r7.getMaxX(), r7.getMaxY() - 10);
    lower.arc(ofVec3f(r7.getMaxX() - 10, r7.getMaxY() - 10), 10, 10, 0, 90, true, 20);
    lower.addVertex(r7.getMinX() + 10, r7.getMaxY());
    lower.arc(ofVec3f(r7.getMinX() + 10, r7.getMaxY() - 10), 10, 10, 90, 180, true, 20);
    lower.addVertex(r7.getMinX(), r7.getMinY());
    lower.addVertex(r7.getMaxX(), r7.getMinY());

    ofFill();
    if (upper.inside(mx, my)) {
        ofSetColor(hover);
        ofDrawCircle(r6.getCenter(), 5);
    } else if (isZoneInfoModeOn) {
        ofSetColor(active);
        ofDrawCircle(r6.getCenter(), 5);
    }
    if (lower.inside(mx, my)) {
        ofSetColor(hover);
        ofDrawCircle(r7.getCenter(), 5);
    } else if (!isZoneInfoModeOn) {
        ofSetColor(active);
        ofDrawCircle(r7.getCenter(), 5);
    }

    ofSetColor(p3);
    menuFont.drawString("ORBITAL ZONE INFO", r6.getMaxX() + 5, r6.getMaxY() - 5);
    menuFont.drawString("TIMEFRAME FILTER", r7.getMaxX() + 5, r7.getMaxY() - 5);
    ofPopStyle();
}
