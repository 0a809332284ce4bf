#pragma once
// The text card of the single selected object: its name, type, ownership, launch
// site and launch date, right-aligned against the window's right edge, and a thin
// rule under the "< GO BACK" button. It keeps copies of what it shows.
#include <string>

#include "Satellite.h"
#include "ofMain.h"

class SatInfoCard {
public:
    SatInfoCard() = default;
    void setup(ofTrueTypeFont bodyFont, ofTrueTypeFont titleFont, Satellite record);
    // Cuts the shown title and lines with "..." where they are wider than maxWidth
    // (pixels), and sets titleBox to the shown title; a text that fits shows whole.
    void fitTo(float maxWidth);
    void update() {}
    // area: the back button's box; anchor: the top-right corner the card hangs from.
    void draw(ofRectangle area, ofVec3f anchor, float margin, float lineGap, ofColor textColour) const;
    void mouseReleased(int x, int y) {}

    ofTrueTypeFont bodyFont;
    ofTrueTypeFont titleFont;
    std::string title;
    std::string typeLine;
    std::string ownershipLine;
    std::string launchSiteLine;
    std::string launchDateLine;
    ofRectangle titleBox;   // the shown title in titleFont at (0, 0); ofApp places its button by its width
    // What draw shows: the title and the four lines, as the last fitTo cut them.
    std::string shownTitle;
    std::string shownLines[4];

private:
    float fittedWidth_ = -1;   // the width of the last fitTo, -1 before one
};
