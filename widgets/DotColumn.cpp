// A dot column of the background grid: its scroll and its dots.
#include "DotColumn.h"

#include "ofMain.h"
#include "ViewGeometry.h"

DotColumn::DotColumn(bool isMouseLeftOfDeadZone, bool isMouseRightOfDeadZone, float x_)
    : x(isMouseLeftOfDeadZone || isMouseRightOfDeadZone ? x_ : 0) {}

void DotColumn::setX(int x_) { x = float(x_); }

void DotColumn::update(float centerX, float maxSpeed, float radius, bool isMouseLeftOfDeadZone,
                       bool isMouseRightOfDeadZone, float kmPerPx, int columnCount, int spacing) {
    const float k = kmPerPx / 10;
    const float d = radius * kDeadZoneFraction;
    const float mx = float(ofGetMouseX());
    float u = 0;
    if (k > 0) {
        if (mx > centerX + d) u = ofMap(mx, centerX + d, float(ofGetWidth()), 0, maxSpeed) / k;
        else if (mx < centerX - d) u = ofMap(mx, centerX - d, 0, 0, maxSpeed) / k;
    }
    // A fixed step per frame; the column wraps so the grid stays within one grid width.
    const float total = float(columnCount) * float(spacing);
    if (isMouseLeftOfDeadZone) {
        if (x >= total) x -= total;
        x += 6 * u;
    } else if (isMouseRightOfDeadZone) {
        if (x <= 0) x += total;
        x -= 6 * u;
    }
}

void DotColumn::draw(int spacing) const {
    if (spacing <= 0) return;
    const int height = ofGetHeight();
    for (int y = 0; y < height; y += spacing) ofDrawCircle(x, float(y), 1);
}
