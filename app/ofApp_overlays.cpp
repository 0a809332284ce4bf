// The main view's overlays: the breadcrumb, the selection-share ring, the
// altitude-scale layer, the line above the Earth, the menu and the item-info bar.
#include "OverlayText.h"
#include "ofApp.h"

// The breadcrumb is built by OverlayText from three inputs: the per-level selection flags of the
// arcs, whether a single object is selected, and the first entry of filter.filteredFirstObjIds.
std::string ofApp::breadcrumbText() const {
    return OverlayText::breadcrumb(arcs.levelSelected, filter.isSatSelected, filter.filteredFirstObjIds[0]);
}

// The first measurement at the origin gives only the width. The second measurement places the box
// so its right side sits 15 pixels from the window edge, with baseline 30. For example, a
// 1280-pixel window and a 200-pixel text give x = 1065.
ofRectangle ofApp::breadcrumbPlacement(const std::string& text) const {
    const float w = fontDinBla10.getStringBoundingBox(text, 0, 0, true).width;
    return fontDinBla10.getStringBoundingBox(text, windowWidth - w - 15, 30, true);
}

void ofApp::drawBreadcrumb() const {
    // The scoped style restores fill, colour and rect mode when the function returns, so none of
    // these settings reach later overlays.
    ofScopedStyle style;
    ofFill();
    ofSetColor(palette[PaletteRole::Mid]);
    ofSetRectMode(OF_RECTMODE_CORNER);
    const std::string text = breadcrumbText();
    // The string is drawn at the placement box's x and at the same baseline of 30 that was used
    // for the measurement.
    fontDinBla10.drawString(text, breadcrumbPlacement(text).x, 30);
    ofNoFill();
}

// The ring is a 20-pixel outline circle centred 35 pixels in from the right edge and 65 pixels
// down.
void ofApp::drawSelectionShare() const {
    ofScopedStyle style;
    const ofVec3f c(windowWidth - 35, 65, 0);
    ofNoFill();
    ofSetColor(palette[PaletteRole::Mid]);
    ofDrawCircle(c, 20);

    const double p = OverlayText::sharePercent(filter.selectionCount, numResults_SATCAT);
    // Each slice is a filled wedge from the centre that starts at 270 degrees and spans 3.6
    // degrees per percent, so 25 gives 270 to 360. A zero share still gets the 1-degree minimum,
    // so it shows as a sliver.
    auto slice = [&](double percent, const ofColor& colour) {
        ofPath path;
        path.setCircleResolution(120);
        path.setFilled(true);
        path.setFillColor(colour);
        path.moveTo(c);
        path.arc(c, 20, 20, 270, (float)(270 + std::max(1.0, 3.6 * percent)));
        path.close();
        path.draw();
    };
    slice(p, palette[PaletteRole::Mid]);
    // The hover slice starts at the same angle and is drawn over the selection slice in the
    // highlight colour, but only while something is hovered.
    if (filter.hoverCount > 0) slice(OverlayText::sharePercent(filter.hoverCount, numResults_SATCAT), palette[PaletteRole::Highlight]);

    ofSetColor(palette[PaletteRole::Mid]);
    // Both texts are right-aligned 35 pixels left of the circle's centre. The percentage sits 5
    // pixels above the centre and the "selected/total" counts sit one text height below it. A
    // 1280-pixel window puts their right edge at 1210.
    const std::string share = OverlayText::shareText(p);
    const float w1 = fontDinLig10.getStringBoundingBox(share, 0, 0, true).width;
    fontDinLig10.drawString(share, (int)(c.x - 35 - (int)w1), (int)(c.y - 5));
    const std::string counts = ofToString(filter.selectionCount) + "/" + ofToString(numResults_SATCAT);
    const ofRectangle box2 = fontDinLig10.getStringBoundingBox(counts, 0, 0, true);
    fontDinLig10.drawString(counts, (int)(c.x - 35 - (int)box2.width), (int)((int)box2.height + c.y));
}

void ofApp::drawAltitudeScaleLayer() const {
    // Leaves fill on and the corner rect mode in force, as the frame's closing set-up expects.
    ofFill();
    ofSetRectMode(OF_RECTMODE_CORNER);
    // z turns an altitude in km into a screen radius beyond the Earth's disc: km / kmPerPx + R.
    // For example, R = 200 and 10 km per pixel map 2000 km to 400 pixels.
    const float R = earthRadiusPx, k = kmPerPx;
    auto z = [&](float km) { return km / k + R; };
    // The LEO band runs from leoMinKm to leoMaxKm and the MEO band from leoMaxKm to geoKm. The
    // high band, from geoKm to the Moon's apogee, is drawn only when withHigh is set.
    auto orbitZones = [&](bool withHigh) {
        altitudeScale.draw(zones.zoneLabelLeo, z(zones.leoMinKm), z(zones.leoMaxKm), false);
        altitudeScale.draw(zones.zoneLabelMeo, z(zones.leoMaxKm), z(zones.geoKm), false);
        if (withHigh) altitudeScale.draw(zones.zoneLabelHeo, z(zones.geoKm), z(zones.moonApogeeKm), false);
    };
    // Low zoom leaves out the high band. Medium zoom adds it. Every other zoom value takes the
    // last branch.
    if (zoom.zoomState == Zoom::Low) {
        altitudeScale.draw(zones.zoneLabelEarthRadius, 0, R, false);
        orbitZones(false);
    } else if (zoom.zoomState == Zoom::Medium) {
        altitudeScale.draw(zones.zoneLabelEarthRadius, 0, R, false);
        orbitZones(true);
    } else {
        // At high zoom the Earth-radius label gets a zero span, and a single marker shows the
        // Moon's distance. It uses apogee only for the Apogee view; Perigee and Both both take the
        // perigee marker.
        altitudeScale.draw(zones.zoneLabelEarthRadius, 0, 0, false);
        orbitZones(true);
        if (viewState == OrbitView::Apogee)
            altitudeScale.draw(zones.zoneLabelMoonApogee, z(zones.moonApogeeKm), z(zones.moonApogeeKm), true);
        else
            altitudeScale.draw(zones.zoneLabelMoonPerigee, z(zones.moonPerigeeKm), z(zones.moonPerigeeKm), true);
    }
}

void ofApp::drawTopLine() const {
    ofScopedStyle style;
    ofSetColor(palette[PaletteRole::Background]);
    // The vertical line runs from the top of the Earth's disc up to the top of the window.
    ofDrawLine(windowCenter.x, windowCenter.y - earthRadiusPx, windowCenter.x, 0);
}

void ofApp::drawMenuAndItemInfo() const {
    {
        ofScopedStyle style;
        controlMenu.draw(zoom.zoomState, viewState);
        controlMenu.drawFps(windowWidth, windowHeight, margin);
    }

    ofScopedStyle style;
    // The bar starts at x = 200, ends 2 pixels short of the right edge, is 16 pixels tall and sits
    // 17 pixels above the bottom. A 1280-pixel window gives it a width of 1078.
    const ofRectangle box(200, windowHeight - 17, windowWidth - 202, 16);
    ofSetColor(palette[PaletteRole::Light]);
    fontDinBla10.drawString("ITEM INFO:", 200 - 75, windowHeight - 1 - 4 + 1);
    ofSetColor(palette[PaletteRole::Mid]);
    ofFill();
    ofDrawRectangle(box);

    // The menu's hover flags are copied into a plain struct, so OverlayText can choose the tip
    // from them alone.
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
    if (m.isZoneInfoModeOn) {
        // In zone-info mode, the mouse's distance from the window centre is the radius that the
        // tooltip turns into an altitude zone, using earthRadiusPx and kmPerPx.
        const float d = ofDist(windowCenter.x, windowCenter.y, mousePos.x, mousePos.y);
        zoneText = OverlayText::zoneTooltip(d, earthRadiusPx, kmPerPx, zones.leoMaxKm, zones.geoKm, zones.moonPerigeeKm);
    }
    // itemInfo is also told whether the mouse is over the bar itself. An empty result draws no
    // tip.
    const std::string tip = OverlayText::itemInfo(box.inside(mousePos), m, zoneText);
    if (!tip.empty()) {
        ofSetColor(palette[PaletteRole::Light]);
        ofDrawBitmapString(tip, 205, windowHeight - 5, 0);
    }
}
