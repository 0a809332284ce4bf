// The ZOOM, VIEW and MODE selectors drawn inside the open control menu.
#include <vector>

#include "ControlMenu.h"
#include "ofGraphics.h"
#include "ofPath.h"

namespace {
constexpr float kLeft = 10;
constexpr float kTop = 10;

// Right half of an ellipse about c: from the top (270) through the right (0) to the bottom (90).
void addOuterHalf(ofPolyline& line, const ofVec3f& c, float rx, float ry, int res) {
    // Angles run clockwise from 270 to 450, crossing 360/0, so the arc passes through the
    // rightmost point; `res` sets how many segments it is split into.
    line.arc(c, rx, ry, 270, 450, true, res);
}
// The same half walked back from the bottom to the top.
void addInnerHalfBack(ofPolyline& line, const ofVec3f& c, float rx, float ry, int res) {
    // Walks 90 to -90 anticlockwise. When this is appended after addOuterHalf on the same
    // polyline, the path comes back along the inner ellipse, so the closed outline is one
    // ring-shaped loop and not two crossing arcs.
    line.arc(c, rx, ry, 90, -90, false, res);
}

// Needs at least one point, because points[0] is read without a check. The path runs through the
// points in order and closes back to the first one.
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
// About 5.83 pixels. kLowBand's inner radii equal this value, so the low band starts right at the
// planet's edge.
constexpr float kPlanetRadius = 35.0f / 6;

// One orbit band of the ZOOM picture: the right halves of two ellipses about the planet.
struct Band {
    float outerX, outerY, innerX, innerY;
};
// Each band's inner ellipse is the previous band's outer one. For example, 75 x 175/18 is both the
// low band's outside and the medium band's inside, so the three bands touch with no gap or
// overlap.
constexpr Band kLowBand{75.0f, 175.0f / 18, kPlanetRadius, kPlanetRadius};
constexpr Band kMediumBand{132.5f, 245.0f / 18, 75.0f, 175.0f / 18};
constexpr Band kHighBand{190.0f, 17.5f, 132.5f, 245.0f / 18};

void outlineBand(ofPolyline& outline, const ofVec3f& c, const Band& b) {
    // Cleared first so that running the layout again rebuilds the outline rather than appending to
    // the old one.
    outline.clear();
    outline.setClosed(true);
    addOuterHalf(outline, c, b.outerX, b.outerY, 180);
    addInnerHalfBack(outline, c, b.innerX, b.innerY, 180);
}

void fillBand(const ofVec3f& c, const Band& b, const ofColor& color) {
    ofPath fill;
    fill.setCircleResolution(60);
    fill.setFilled(true);
    fill.setFillColor(color);
    // Follows the same outer-then-inner-backwards path as outlineBand, so the filled area matches
    // the drawn outline.
    fill.arc(c, b.outerX, b.outerY, 270, 450);
    fill.arcNegative(c, b.innerX, b.innerY, 90, -90);
    fill.close();
    fill.draw();
}

// A view button inside box: two 5-pixel end caps joined by a 5-pixel bar along the middle.
std::vector<ofVec3f> viewButtonShape(const ofRectangle& box) {
    // With the 15-pixel-high view boxes, the bar runs from y + 5 to y + h - 5, which is 5 pixels.
    // A different box height would change the bar's thickness but not the 5-pixel width of the
    // caps.
    const float x = box.x, y = box.y, w = box.width, h = box.height;
    return {
        {x, y}, {x + 5, y}, {x + 5, y + 5}, {x + w - 5, y + 5}, {x + w - 5, y}, {x + w, y},
        {x + w, y + h}, {x + w - 5, y + h}, {x + w - 5, y + h - 5}, {x + 5, y + h - 5}, {x + 5, y + h}, {x, y + h},
    };
}

void outlineShape(ofPolyline& outline, const std::vector<ofVec3f>& points) {
    outline.clear();
    outline.setClosed(true);
    for (const ofVec3f& v : points) outline.addVertex(v);
}
}  // namespace

// ---------------------------------------------------------------- layout

void ControlMenu::layOutZoomSection() {
    zoomAreaBox.set(kLeft + 8, kTop + originalTitleBoxHeight, 200, 45);
    // The planet's centre sits 5 pixels right of kLeft and 17.5 below the title. drawZoomSection
    // computes the same point again, so the two formulas must be changed together or the fills
    // will drift off the outlines.
    const ofVec3f c(kLeft + 5, zoomAreaBox.y + titleBox.height + 5 + 17.5f);
    planetOutline.clear();
    planetOutline.setClosed(true);
    addOuterHalf(planetOutline, c, kPlanetRadius, kPlanetRadius, 20);
    outlineBand(lowBand, c, kLowBand);
    outlineBand(mediumBand, c, kMediumBand);
    outlineBand(highBand, c, kHighBand);
}

void ControlMenu::layOutViewSection() {
    // Placed relative to zoomAreaBox's bottom, and layOutModeSection in turn reads viewAreaBox.
    // The sections must therefore be laid out in order: zoom, then view, then mode.
    viewAreaBox.set(kLeft + 5, zoomAreaBox.getMaxY() + 15, 200, 60);
    const float y0 = viewAreaBox.y + titleBox.height + 5 + 17.5f;
    // Both buttons are 15 pixels high and centred on y0. The perigee button spans x 18 to 41 and
    // the apogee button spans 61 to 198, with the drawn Earth at x 51 sitting between them.
    apogeeBtnBox.set(kLeft + 51, y0 - 7.5f, 137, 15);
    perigeeBtnBox.set(kLeft + 8, y0 - 7.5f, 23, 15);
    outlineShape(apogeeBtnOutline, viewButtonShape(apogeeBtnBox));
    outlineShape(perigeeBtnOutline, viewButtonShape(perigeeBtnBox));
}

void ControlMenu::layOutModeSection() {
    modeAreaBox.set(kLeft + 5, viewAreaBox.getMaxY() + 5, 200, 55);
    zoneInfoBtnBox.set(modeAreaBox.x, modeAreaBox.y + titleBox.height + 5, 20, 20);
    // The 5-pixel offset leaves a 5-pixel gap between the two 20 x 20 toggles, which the capsule
    // bridges.
    timeframeBtnBox.set(modeAreaBox.x, zoneInfoBtnBox.getMaxY() + 5, 20, 20);
    const ofRectangle& r6 = zoneInfoBtnBox;
    const ofRectangle& r7 = timeframeBtnBox;

    // Capsule around both toggles and the gap between them.
    ofPolyline& capsule = modeCapsule;
    capsule.clear();
    capsule.setClosed(true);
    // Traced clockwise from the upper box's lower-left corner. The corner arcs have radius 10,
    // half the box width, so each end becomes a semicircle. The left side is inset by 1, and the
    // last vertex repeats the first.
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

    // Where the hover dots show: the upper box with round top corners, the lower with round bottom corners.
    ofPolyline& upper = zoneInfoDotShape;
    upper.clear();
    upper.setClosed(true);
    // Same top half as the capsule but without the inset, closed straight across the upper box's
    // bottom edge.
    upper.addVertex(r6.getMinX(), r6.getMaxY());
    upper.addVertex(r6.getMinX(), r6.getMinY() + 10);
    upper.arc(ofVec3f(r6.getMinX() + 10, r6.getMinY() + 10), 10, 10, 180, 270, true, 20);
    upper.addVertex(r6.getMaxX() - 10, r6.getMinY());
    upper.arc(ofVec3f(r6.getMaxX() - 10, r6.getMinY() + 10), 10, 10, 270, 360, true, 20);
    upper.addVertex(r6.getMaxX(), r6.getMaxY());
    upper.addVertex(r6.getMinX(), r6.getMaxY());

    ofPolyline& lower = timeframeDotShape;
    lower.clear();
    lower.setClosed(true);
    lower.addVertex(r7.getMaxX(), r7.getMinY());
    lower.addVertex(r7.getMaxX(), r7.getMaxY() - 10);
    lower.arc(ofVec3f(r7.getMaxX() - 10, r7.getMaxY() - 10), 10, 10, 0, 90, true, 20);
    lower.addVertex(r7.getMinX() + 10, r7.getMaxY());
    lower.arc(ofVec3f(r7.getMinX() + 10, r7.getMaxY() - 10), 10, 10, 90, 180, true, 20);
    lower.addVertex(r7.getMinX(), r7.getMinY());
    lower.addVertex(r7.getMaxX(), r7.getMinY());
}

// ---------------------------------------------------------------- drawing

void ControlMenu::drawZoomSection(Zoom zoom) const {
    const ofColor& p3 = palette[PaletteRole::Mid];
    // Copies of Mid and Light carrying the pulse alpha, so filled areas breathe while the plain
    // Mid outlines stay solid.
    const ofColor active = palette(PaletteRole::Mid, (int)currentPulseAlpha);
    const ofColor hover = palette(PaletteRole::Light, (int)currentPulseAlpha);
    const float T = titleBox.height;

    // Restores the fill mode and colour when the method returns, so ofNoFill and ofFill here do
    // not leak into later drawing.
    ofScopedStyle style;
    ofNoFill();
    ofSetColor(p3);
    menuFont.drawString("ZOOM:", kLeft + 3, zoomAreaBox.y + T);
    // The hovered band's name wins over the active zoom's.
    const char* zoneName = nullptr;
    // Example: zoom is Low and the medium band is hovered. The first test fails because
    // isMeoBandHovered is set, and the second passes, so the label reads MEDIUM. If several bands
    // are hovered, low wins, then medium.
    if (isLeoBandHovered || (zoom == Zoom::Low && !isMeoBandHovered && !isHeoBandHovered)) {
        zoneName = " LOW EARTH ORBIT";
    } else if (isMeoBandHovered || (zoom == Zoom::Medium && !isHeoBandHovered)) {
        zoneName = " MEDIUM EARTH ORBIT";
    } else if (isHeoBandHovered || zoom == Zoom::High) {
        zoneName = " HIGH EARTH ORBIT";
    }
    if (zoneName) menuFont.drawString(zoneName, 55, zoomAreaBox.y + T);

    ofFill();
    const ofVec3f c(kLeft + 5, zoomAreaBox.y + T + 5 + 17.5f);

    // Planet: a filled right half-disc.
    ofSetColor(p3);
    planetOutline.draw();
    {
        ofPath planet;
        planet.setCircleResolution(60);
        planet.setFilled(true);
        planet.setFillColor(p3);
        // Starting at the centre makes the closing edge a straight vertical line, so the fill is a
        // half-disc rather than a crescent.
        planet.moveTo(c);
        planet.arc(c, kPlanetRadius, kPlanetRadius, 270, 450);
        planet.close();
        planet.draw();
    }

    struct Shown {
        const ofPolyline& outline;
        const Band& band;
        Zoom zoom;
        bool hovered;
    };
    // Holds references to members and file constants, and lives only for this call.
    const Shown bands[3] = {
        {lowBand, kLowBand, Zoom::Low, isLeoBandHovered},
        {mediumBand, kMediumBand, Zoom::Medium, isMeoBandHovered},
        {highBand, kHighBand, Zoom::High, isHeoBandHovered},
    };
    for (const Shown& b : bands) {
        ofSetColor(p3);
        b.outline.draw();
        // A hovered band is filled even when it is not the active zoom, so two bands can be filled
        // at once. When a band is both hovered and active, the hover colour wins.
        if (b.hovered || b.zoom == zoom) fillBand(c, b.band, b.hovered ? hover : active);
    }
}

void ControlMenu::drawViewSection(OrbitView view) const {
    const ofColor& p3 = palette[PaletteRole::Mid];
    const ofColor active = palette(PaletteRole::Mid, (int)currentPulseAlpha);
    const ofColor hover = palette(PaletteRole::Light, (int)currentPulseAlpha);
    const float T = titleBox.height;
    const bool apogee = view == OrbitView::Apogee, perigee = view == OrbitView::Perigee;

    ofScopedStyle style;
    ofNoFill();
    ofSetColor(p3);
    menuFont.drawString("VIEW: ", kLeft + 5, viewAreaBox.y + T);
    // In the apogee and perigee views the name follows the hovered button.
    const char* viewName = nullptr;
    // Example: the view is Apogee and the perigee button is hovered. The first branch fails, and
    // (apogee && isPerigeeBtnHovered) passes, so PERIGEE is shown. In the Both view the hover
    // flags are ignored, because apogee and perigee are both false.
    if ((apogee && !isPerigeeBtnHovered) || (perigee && isApogeeBtnHovered)) {
        viewName = "APOGEE";
    } else if ((perigee && !isApogeeBtnHovered) || (apogee && isPerigeeBtnHovered)) {
        viewName = "PERIGEE";
    } else if (view == OrbitView::Both) {
        viewName = "APOGEE & PERIGEE";
    }
    if (viewName) menuFont.drawString(viewName, kLeft + 45, viewAreaBox.y + T);

    // The orbit and the Earth near its left end.
    const float y0 = viewAreaBox.y + T + 5 + 17.5f;
    // Drawn unfilled, since ofNoFill is still in effect. Its centre row is y0, the same row as the
    // buttons set in layOutViewSection.
    ofDrawEllipse(kLeft + 98, y0, 190, 36);
    ofFill();
    ofDrawCircle(kLeft + 41, y0, 5);

    struct Button {
        const ofRectangle& box;
        const ofPolyline& outline;
        bool selected;
        bool hovered;
    };
    const Button buttons[2] = {
        {apogeeBtnBox, apogeeBtnOutline, apogee, isApogeeBtnHovered},
        {perigeeBtnBox, perigeeBtnOutline, perigee, isPerigeeBtnHovered},
    };
    for (const Button& b : buttons) {
        ofSetColor(p3);
        b.outline.draw();
        // The fill shape is rebuilt from the box every frame, while the outline was built at
        // layout. If a box moves, the layout must be run again to keep the two aligned.
        if (b.hovered) fillShape(viewButtonShape(b.box), hover);
        else if (b.selected) fillShape(viewButtonShape(b.box), active);
    }
}

void ControlMenu::drawModeSection() const {
    const ofColor& p3 = palette[PaletteRole::Mid];
    const ofColor active = palette(PaletteRole::Mid, (int)currentPulseAlpha);
    const ofColor hover = palette(PaletteRole::Light, (int)currentPulseAlpha);
    const ofRectangle& r6 = zoneInfoBtnBox;
    const ofRectangle& r7 = timeframeBtnBox;

    ofScopedStyle style;
    ofNoFill();
    ofSetColor(p3);
    menuFont.drawString("MODE:", kLeft + 5, modeAreaBox.y + titleBox.height);
    modeCapsule.draw();

    ofFill();
    // isZoneInfoModeOn alone selects the active dot: the upper one when true, the lower one when
    // false. A hover overrides only its own dot, so both dots can be lit at once.
    if (isZoneInfoDotHovered) {
        ofSetColor(hover);
        ofDrawCircle(r6.getCenter(), 5);
    } else if (isZoneInfoModeOn) {
        ofSetColor(active);
        ofDrawCircle(r6.getCenter(), 5);
    }
    if (isTimeframeDotHovered) {
        ofSetColor(hover);
        ofDrawCircle(r7.getCenter(), 5);
    } else if (!isZoneInfoModeOn) {
        ofSetColor(active);
        ofDrawCircle(r7.getCenter(), 5);
    }

    ofSetColor(p3);
    // Each label starts 5 pixels right of its toggle, with its baseline 5 pixels above the
    // toggle's bottom.
    menuFont.drawString("ORBITAL ZONE INFO", r6.getMaxX() + 5, r6.getMaxY() - 5);
    menuFont.drawString("TIMEFRAME FILTER", r7.getMaxX() + 5, r7.getMaxY() - 5);
}
