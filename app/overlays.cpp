// The main view's overlays: the breadcrumb, the selection-share ring, the
// altitude-scale layer, the line above the Earth, the menu and the item-info bar.
#include "OverlayText.h"
#include "ofApp.h"

namespace {
// The zoom and view the menu shows, from the app's one-hot flags.
Zoom shownZoom(const std::deque<bool>& zoomState) {
    // An index past the end of the deque reads as false. The lowest set index wins. When no flag
    // is set, or the deque is empty, the result is High.
    const auto at = [&](size_t i) { return i < zoomState.size() && zoomState[i]; };
    return at(0) ? Zoom::Low : at(1) ? Zoom::Medium : Zoom::High;
}
// The view follows the same rule: index 0 gives Apogee, index 1 gives Perigee, and anything else,
// including an empty deque, gives Both.
OrbitView shownView(const std::deque<bool>& viewState) {
    const auto at = [&](size_t i) { return i < viewState.size() && viewState[i]; };
    return at(0) ? OrbitView::Apogee : at(1) ? OrbitView::Perigee : OrbitView::Both;
}
}  // namespace

// The breadcrumb comes from the arcs' level flags, the single-selection flag and the first entry
// of filter.filteredFirstObjIds, and is built by OverlayText.
std::string ofApp::breadcrumbText() const {
    return OverlayText::breadcrumb(arcs.levelSelected, filter.isSatSelected, filter.filteredFirstObjIds[0]);
}

// The text is measured once for its width and again at its final place: right-aligned 15 pixels
// from the window edge, baseline 30. For example, width 1280 and text 200 give x = 1065.
ofRectangle ofApp::breadcrumbPlacement(const std::string& text) const {
    const float w = fontDinBla10.getStringBoundingBox(text, 0, 0, true).width;
    return fontDinBla10.getStringBoundingBox(text, windowWidth - w - 15, 30, true);
}

void ofApp::drawBreadcrumb() {
    // Every ofPushStyle in this file must be matched by an ofPopStyle before the function returns.
    // Otherwise the style stack grows and later draws inherit these settings.
    ofPushStyle();
    ofFill();
    ofSetColor(palette[PaletteRole::Mid]);
    ofSetRectMode(OF_RECTMODE_CORNER);
    const std::string text = breadcrumbText();
    fontDinBla10.drawString(text, breadcrumbPlacement(text).x, 30);
    ofNoFill();
    ofPopStyle();
}

void ofApp::drawSelectionShare() {
    ofPushStyle();
    // The share ring is a 20-pixel outline circle centred 35 pixels in from the right edge and 65
    // pixels down.
    const ofVec3f c(windowWidth - 35, 65, 0);
    ofNoFill();
    ofSetColor(palette[PaletteRole::Mid]);
    ofDrawCircle(c, 20);

    const double p = OverlayText::sharePercent(filter.selectionCount, numResults_SATCAT);
    auto slice = [&](double percent, const ofColor& colour) {
        ofPath path;
        path.setCircleResolution(120);
        path.setFilled(true);
        path.setFillColor(colour);
        path.moveTo(c);
        // The wedge spans 3.6 degrees per percent from 270 degrees. For example, 50 percent covers
        // 270 to 450. The 1-degree minimum keeps a zero share visible.
        path.arc(c, 20, 20, 270, (float)(270 + std::max(1.0, 3.6 * percent)));
        path.close();
        path.draw();
    };
    slice(p, palette[PaletteRole::Mid]);
    // The hover wedge overlaps the selection wedge from the same start and is drawn only while
    // filter.hoverCount is positive.
    if (filter.hoverCount > 0) slice(OverlayText::sharePercent(filter.hoverCount, numResults_SATCAT), palette[PaletteRole::Highlight]);

    ofSetColor(palette[PaletteRole::Mid]);
    const std::string share = OverlayText::shareText(p);
    const float w1 = fontDinLig10.getStringBoundingBox(share, 0, 0, true).width;
    // The percentage and the "selected/total" counts are both right-aligned 35 pixels left of the
    // centre. They sit 5 pixels above the centre and one text height below it.
    fontDinLig10.drawString(share, (int)(c.x - 35 - (int)w1), (int)(c.y - 5));
    const std::string counts = ofToString(filter.selectionCount) + "/" + ofToString(numResults_SATCAT);
    const ofRectangle box2 = fontDinLig10.getStringBoundingBox(counts, 0, 0, true);
    fontDinLig10.drawString(counts, (int)(c.x - 35 - (int)box2.width), (int)((int)box2.height + c.y));
    ofPopStyle();
}

void ofApp::drawAltitudeScaleLayer() {
    // Leaves fill on and the corner rect mode in force, as the frame's closing set-up expects.
    ofFill();
    ofSetRectMode(OF_RECTMODE_CORNER);
    const float R = earthRadiusPx, k = kmPerPx;
    // z maps kilometres to a screen radius, km / kmPerPx + R. With R = 200 and 10 km per pixel,
    // 2000 km lands at 400 pixels.
    auto z = [&](float km) { return km / k + R; };
    // The high band, from geoKm to moonApogeeKm, is added only at medium and high zoom.
    auto orbitZones = [&](bool withHigh) {
        altitudeScale.draw(zoneLabelLeo, z(leoMinKm), z(leoMaxKm), false);
        altitudeScale.draw(zoneLabelMeo, z(leoMaxKm), z(geoKm), false);
        if (withHigh) altitudeScale.draw(zoneLabelHeo, z(geoKm), z(moonApogeeKm), false);
    };
    // The flags are read by index, so the deque must hold each index that is tested. Unlike
    // shownZoom, when none of the three flags is set, no scale is drawn at all.
    if (zoomState[0]) {
        altitudeScale.draw(zoneLabelEarthRadius, 0, R, false);
        orbitZones(false);
    } else if (zoomState[1]) {
        altitudeScale.draw(zoneLabelEarthRadius, 0, R, false);
        orbitZones(true);
    } else if (zoomState[2]) {
        altitudeScale.draw(zoneLabelEarthRadius, 0, 0, false);
        orbitZones(true);
        // Only viewState[0] selects the apogee marker. Every other view, including Both, draws the
        // marker at the Moon's perigee.
        if (viewState[0])
            altitudeScale.draw(zoneLabelMoonApogee, z(moonApogeeKm), z(moonApogeeKm), true);
        else
            altitudeScale.draw(zoneLabelMoonPerigee, z(moonPerigeeKm), z(moonPerigeeKm), true);
    }
}

void ofApp::drawTopLine() {
    ofPushStyle();
    ofSetColor(palette[PaletteRole::Background]);
    // The line rises from the top of the Earth's disc to the top of the window.
    ofDrawLine(windowCenter.x, windowCenter.y - earthRadiusPx, windowCenter.x, 0);
    ofPopStyle();
}

void ofApp::drawMenuAndItemInfo() {
    ofPushStyle();
    // The menu draws from the enum values that shownZoom and shownView derive from the one-hot
    // deques.
    controlMenu.draw(shownZoom(zoomState), shownView(viewState));
    controlMenu.drawFps(windowWidth, windowHeight, margin);
    ofPopStyle();

    ofPushStyle();
    // The bar spans x = 200 to 2 pixels short of the right edge, 16 pixels tall and 17 pixels
    // above the bottom. A 1280-pixel window gives a width of 1078.
    const ofRectangle box(200, windowHeight - 17, windowWidth - 202, 16);
    ofSetColor(palette[PaletteRole::Light]);
    fontDinBla10.drawString("ITEM INFO:", 200 - 75, windowHeight - 1 - 4 + 1);
    ofSetColor(palette[PaletteRole::Mid]);
    ofFill();
    ofDrawRectangle(box);

    // The hover flags are copied into a plain struct, so OverlayText can pick the tip without
    // reading the menu.
    OverlayText::MenuHover m;
    m.isMenuOpen = controlMenu.isMenuOpen;
    m.isToggleBtnHovered = controlMenu.isToggleBtnHovered;
    m.isZoomAreaHovered = controlMenu.isZoomAreaHovered;
    m.isLeoBandHovered = controlMenu.isLeoBandHovered;
    m.isMeoBandHovered = controlMenu.isMeoBandHovered;
    m.isHeoBandHovered = controlMenu.isHeoBandHovered;
    m.isViewAreaHovered = controlMenu.isViewAreaHovered;
    m.isApogeeBtnHovered = controlMenu.isApogeeBtnHovered;
    m.isPerigeeBtnHovered = controlMenu.isPerigeeBtnHovered;
    m.isZoneInfoBtnHovered = controlMenu.isZoneInfoBtnHovered;
    m.isZoneInfoModeOn = controlMenu.isZoneInfoModeOn;
    std::string zoneText;
    // The mouse's distance from the window centre is the radius from which the tooltip reads the
    // altitude zone, using earthRadiusPx and kmPerPx.
    if (m.isZoneInfoModeOn) {
        const float d = ofDist(windowCenter.x, windowCenter.y, mousePos.x, mousePos.y);
        zoneText = OverlayText::zoneTooltip(d, earthRadiusPx, kmPerPx, leoMaxKm, geoKm, moonPerigeeKm);
    }
    // The tip also depends on whether the mouse is over the bar. An empty tip draws nothing.
    const std::string tip = OverlayText::itemInfo(box.inside(mousePos), m, zoneText);
    if (!tip.empty()) {
        ofSetColor(palette[PaletteRole::Light]);
        ofDrawBitmapString(tip, 205, windowHeight - 5, 0);
    }
    // This pop closes the push made before the item-info bar was drawn.
    ofPopStyle();
}
