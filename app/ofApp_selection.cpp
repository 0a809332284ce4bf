// The selected object: its element-set lookup, its orbit around the Earth, and
// its info card with the "< GO BACK" button.
#include <iostream>

#include "DrawHelpers.h"
#include "OrbitGeometry.h"
#include "ofApp.h"

void ofApp::drawSelectedObject(const SelectedOrbit& sat) const {
    const float R = earthRadiusPx;
    const OrbitGeometry g = OrbitGeometry::fromAltitudes(R, kmPerPx, sat.apogee, sat.perigee);
    const float spin = earthGlobe.detailedSphere.getOrientationEuler().y;
    const float z = earthGlobe.detailedSphere.getZ();
    const float rA = (float)g.apogeeRadius, rP = (float)g.perigeeRadius;

    ofScopedMatrix matrix;
    ofScopedStyle style;
    ofNoFill();
    ofSetLineWidth(1);
    ofSetupScreenOrtho(ofGetWidth(), ofGetHeight(), -1000, 1000);
    ofTranslate(windowCenter);
    ofEnableDepthTest();
    ofRotateX(90);
    ofRotateZ((float)-(spin + sat.longOfAscNode));
    ofRotateY((float)sat.inclination);
    ofRotateZ((float)-(sat.argOfPeri + 90));
    // The Earth's centre sits at a focus: +x points to the perigee, -x to the apogee.
    ofTranslate(-g.focusOffset, 0, 0);
    ofSetColor(palette[PaletteRole::Highlight]);
    ofDrawEllipse(0, 0, z, 2 * g.semiMajor, 2 * g.semiMinor);
    ofTranslate(g.focusOffset, 0, 0);
    ofSetColor(palette[PaletteRole::Background]);
    ofDrawLine(R, 0, z, rP, 0, z);
    ofSetColor(palette[PaletteRole::Mid]);
    ofDrawBitmapString("PERIGEE (" + ofToString(sat.perigee) + "km)", rP + 10, 0, z);
    ofSetColor(palette[PaletteRole::Background]);
    ofDrawLine(-R, 0, z, -rA, 0, z);
    ofSetColor(palette[PaletteRole::Mid]);
    ofDrawBitmapString("APOGEE (" + ofToString(sat.apogee) + "km)", 10 - rA, 0, z);
    ofDisableDepthTest();
    ofSetupScreenPerspective(-1, -1, 60, 0, 0);
}

void ofApp::lookUpElementSet(int thisSatIndex) {
    Satellite& sat = sats[thisSatIndex];
    elementSets.applyTo(sat);
    isDataAllocated_TLE = true;

    SatInfoCard* card = new SatInfoCard();
    satInfo.push_back(card);
    card->setup(fontDinBla10, fontDinBla36, sat);

    std::cout << "satInfo.size = " << satInfo.size() << "\n";
    for (size_t i = 0; i < satInfo.size(); ++i) std::cout << "satInfo[" << i << "] = " << satInfo[i]->title << "\n";
    std::cout << "thisSatIndex = " << thisSatIndex << "\n"
              << "objID = " << sat.objID << "\n"
              << "apogee = " << sat.apogee << "\n"
              << "perigee = " << sat.perigee << "\n"
              << " --- \n"
              << "eccentricity = " << sat.eccentricity << "\n"
              << "semimajorAxis = " << sat.semimajorAxis << "\n"
              << "inclination = " << sat.inclination << "\n"
              << "longOfAscNode = " << sat.longOfAscNode << "\n"
              << "argOfPeri = " << sat.argOfPeri << "\n"
              << "meanAnomaly = " << sat.meanAnomaly << "\n"
              << "isDataAllocated_TLE = " << isDataAllocated_TLE << std::endl;
}

ofRectangle ofApp::backButtonBox(ofRectangle box, float windowWidth, float titleWidth, float y,
                                   const ofRectangle& breadcrumbBox) {
    // box is the label's ink box at the origin; the label is set at (W - (t + 15), y + 2).
    box.setPosition(box.x + windowWidth - (titleWidth + 15), box.y + y + 2);
    const float limit = breadcrumbBox.getMinX() - 15;
    if (box.getMaxX() > limit) box.setPosition(limit - box.width, box.y);
    return box;
}

namespace {
const std::string kBackLabel = "< GO BACK";
constexpr float kCardMargin = 15;   // the card's margin and line gap
}

void ofApp::placeBackButton() {
    if (satInfo.empty() || satInfo.back() == nullptr) return;
    SatInfoCard& card = *satInfo.back();
    // The card's texts keep between the open menu and the right margin, so "< GO BACK"
    // at the title's left edge stays on screen and clear of the menu.
    card.fitTo(windowWidth - kCardMargin - (ControlMenu::openRightEdge() + kCardMargin));
    backBtnRect = backButtonBox(fontDinBla10.getStringBoundingBox(kBackLabel, 0, 0, true), windowWidth,
                                card.titleBox.width, breadcrumbBox.height + 15, breadcrumbBox);
}

void ofApp::drawInfoCardAndBackButton() const {
    if (satInfo.empty() || satInfo.back() == nullptr) return;
    SatInfoCard& card = *satInfo.back();
    const float pulse = controlMenu.currentPulseAlpha;
    const ofColor hoverColour(palette[PaletteRole::Light], (int)pulse);
    const ofColor textColour = palette[PaletteRole::Mid];
    const float y = breadcrumbBox.height + 15;

    {
        ofScopedStyle style;
        card.draw(backBtnRect, ofVec3f(windowWidth, y, 0), kCardMargin, kCardMargin, textColour);
    }

    ofScopedStyle style;
    ofScopedMatrix matrix;
    drawButton(backBtnRect, fontDinBla10, kBackLabel, palette[PaletteRole::Mid], hoverColour, pulse, 5, isBackBtnHovered, false);
}
