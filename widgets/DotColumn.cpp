// A dot column of the background grid: its scroll and its dots.
#include "DotColumn.h"

#include <algorithm>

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
    for (int y : dotRows(spacing, ofGetHeight())) ofDrawCircle(x, float(y), 1);
}

std::vector<int> DotColumn::dotRows(int spacing, int height) {
    std::vector<int> rows;
    if (spacing <= 0) return rows;
    for (int y = 0; y < height; y += spacing) rows.push_back(y);
    return rows;
}

std::vector<std::pair<int, int>> DotColumn::litRows(int spacing, int height, int rowCount) {
    std::vector<std::pair<int, int>> bands;
    for (int y : dotRows(spacing, height)) {
        const int top = std::max(0, y - 3), bottom = std::min(rowCount, y + 4);
        if (top >= bottom) continue;
        // Dots closer than a band's reach share one band: no row is drawn twice.
        if (!bands.empty() && top <= bands.back().second) bands.back().second = bottom;
        else bands.emplace_back(top, bottom);
    }
    return bands;
}
