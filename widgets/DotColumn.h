#pragma once
// One vertical column of 1-pixel dots of the scrolling background grid shown
// behind a selected object.
class DotColumn {
public:
    DotColumn() = default;
    // Keeps x when either side flag is set, otherwise the column starts at 0.
    DotColumn(bool isMouseLeftOfDeadZone, bool isMouseRightOfDeadZone, float x);
    void setX(int x);
    // Scrolls away from the mouse's side of the dead zone, wrapping within one grid width.
    void update(float centerX, float maxSpeed, float radius, bool isMouseLeftOfDeadZone,
                bool isMouseRightOfDeadZone, float kmPerPx, int columnCount, int spacing);
    // Dots at (x, 0), (x, spacing), ... above the window height, in the caller's colour.
    void draw(int spacing) const;

    float x = 0;
};
