#pragma once
// One vertical column of 1-pixel dots of the scrolling background grid shown
// behind a selected object.
#include <utility>
#include <vector>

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
    // Where every column's dots stand: rows 0, spacing, 2 x spacing, ... below height.
    static std::vector<int> dotRows(int spacing, int height);
    // The bands of rows (top, bottom) of a picture rowCount rows high that the dots of its
    // columns light when they are drawn below height: a dot at row y lights rows y - 1 and
    // y, and a picture shown at a fractional place blends each row with its neighbours, so
    // each band reaches well past them; the rows outside every band stay clear.
    static std::vector<std::pair<int, int>> litRows(int spacing, int height, int rowCount);

    float x = 0;
};
