// The altitude read-out: the cursor bearing, the ray, the zone's cross lines and
// the callouts.
#include "AltitudeScale.h"

#include <cmath>

#include "DrawHelpers.h"

void AltitudeScale::setup(ofTrueTypeFont labelFont_, ofTrueTypeFont zoneFont_, const Palette& palette_) {
    labelFont = labelFont_;
    zoneFont = zoneFont_;
    palette = palette_;
    cursorAngle = float(-OF_PI);
    earthRadiusPx = 0;
    kmPerPx = 0;
}

float AltitudeScale::bearing(float dx, float dy) {
    // Angle from the mouse vector to +x less a quarter turn, in screen terms (y down);
    // turned into a clockwise bearing from straight up.
    const float a = float(double(::atan2f(-dy, dx)) - HALF_PI);
    float angle = a <= 0 ? -a + 0.0f : float(TWO_PI - a);
    if (angle >= float(TWO_PI)) angle = 0;   // 2pi less a hair rounds up to 2pi in float
    return angle;
}

void AltitudeScale::update(float earthRadiusPx_, float kmPerPx_) {
    earthRadiusPx = earthRadiusPx_;
    kmPerPx = kmPerPx_;
    center.set(float(ofGetWidth() / 2), float(ofGetHeight() / 2), 0);
    mousePos.set(float(ofGetMouseX()), float(ofGetMouseY()), 0);
    mouseVector.set(mousePos.x - center.x, mousePos.y - center.y, 0);
    cursorAngle = bearing(mouseVector.x, mouseVector.y);
}

void AltitudeScale::draw(const std::string& zoneName, float innerRadius, float outerRadius, bool isMoonLine) const {
    const float R = earthRadiusPx, k = kmPerPx;
    const ofColor cursorColour = palette[PaletteRole::Highlight], lineColour = palette[PaletteRole::Mid],
                  fillColour = palette[PaletteRole::Background];

    const float mouseDistance = mouseVector.length();
    const std::string innerText = ofToString<float>((innerRadius - R) * k) + "km ALTITUDE";
    const std::string outerText = ofToString<float>((outerRadius - R) * k) + "km ALTITUDE";
    const std::string cursorText = ofToString<float>((mouseDistance - R) * k) + "km ALTITUDE";
    const ofRectangle innerBox = labelFont.getStringBoundingBox(innerText, 0, 0, true);
    const ofRectangle outerBox = labelFont.getStringBoundingBox(outerText, 0, 0, true);
    const ofRectangle cursorBox = labelFont.getStringBoundingBox(cursorText, 0, 0, true);
    const ofRectangle zoneBox = zoneFont.getStringBoundingBox(zoneName, 0, 0, true);

    // Ray and cross lines in a frame whose upward direction points at the mouse.
    const float W = 2 * center.x;
    ofSetColor(lineColour);
    {
        ofScopedMatrix matrix;
        ofTranslate(center.x, center.y, 0);
        ofRotateZ(ofRadToDeg(cursorAngle));
        ofDrawLine(-W, -innerRadius, W, -innerRadius);
        ofDrawLine(-W, -outerRadius, W, -outerRadius);
        ofDrawLine(0, 0, 0, -W);
        ofNoFill();
    }
    ofFill();

    // The point at distance d from the centre along the ray.
    const double angle = double(cursorAngle) + HALF_PI;
    auto along = [&](float d) {
        return ofVec3f(float(center.x + std::cos(angle) * -double(d)), float(center.y + std::sin(angle) * -double(d)), 0);
    };

    if (isMoonLine) {
        drawCallout(zoneName, zoneFont, along(outerRadius), zoneBox, fillColour, lineColour);
        if (mouseDistance > innerRadius - 100 && mouseDistance < outerRadius + 100) {
            drawCallout(outerText, labelFont, along(outerRadius), outerBox, fillColour, lineColour);
        }
    } else if (mouseDistance > innerRadius && mouseDistance < outerRadius) {
        drawCallout(zoneName, zoneFont, along((innerRadius + outerRadius) / 2), zoneBox, fillColour, lineColour);
        drawCallout(innerText, labelFont, along(innerRadius), innerBox, fillColour, lineColour);
        drawCallout(outerText, labelFont, along(outerRadius), outerBox, fillColour, lineColour);
    }
    drawCallout(cursorText, labelFont, mousePos, cursorBox, fillColour, cursorColour);
}
