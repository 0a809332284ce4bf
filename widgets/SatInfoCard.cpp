// The selected object's info card: its lines from the record, and drawing them
// right-aligned under the rule.
#include "SatInfoCard.h"

void SatInfoCard::setup(ofTrueTypeFont bodyFont_, ofTrueTypeFont titleFont_, Satellite record) {
    bodyFont = bodyFont_;
    titleFont = titleFont_;
    // The card names the object; its designator is shown by the breadcrumb, not here.
    title = record.objName;
    typeLine = "OBJECT TYPE: " + record.objType;
    ownershipLine = "OWNERSHIP: " + record.country;
    launchSiteLine = "LAUNCH SITE: " + record.launchSite;
    launchDateLine = "LAUNCH DATE: " + record.launchDate;
    titleBox = titleFont.getStringBoundingBox(title, 0, 0, true);
}

void SatInfoCard::draw(ofRectangle area, ofVec3f anchor, float margin, float lineGap, ofColor textColour) const {
    ofScopedStyle style;
    const float x = anchor.x, y = anchor.y, m = margin, g = lineGap;
    const std::string* const lines[4] = {&typeLine, &ownershipLine, &launchSiteLine, &launchDateLine};

    // Each line right-aligned at x - m, hanging below the one above it.
    const ofRectangle T = titleFont.getStringBoundingBox(title, x - (titleBox.width + m), y + titleBox.height + 2 * g, true);
    ofRectangle boxes[4];
    float above = T.getMaxY();
    for (int n = 0; n < 4; ++n) {
        const ofRectangle measured = bodyFont.getStringBoundingBox(*lines[n], 0, 0, true);
        boxes[n] = bodyFont.getStringBoundingBox(*lines[n], x - (measured.width + m), measured.height + above + g, true);
        above = boxes[n].getMaxY();
    }

    ofSetLineWidth(1);
    ofNoFill();
    ofSetColor(textColour);
    ofSetRectMode(OF_RECTMODE_CORNER);

    // The rule runs from the button's left edge when the button sits near the title,
    // else from the title's left edge.
    const float ruleY = y + g + 5;
    const float titleLeft = x - (T.width + m);
    const float ruleStart = float(ofGetWidth() / 2) + area.getMinX() > titleLeft ? area.getMinX() : titleLeft;
    ofDrawLine(ruleStart, ruleY, x - m, ruleY);

    titleFont.drawString(title, T.getMinX(), T.getMaxY());
    for (int n = 0; n < 4; ++n) bodyFont.drawString(*lines[n], boxes[n].getMinX(), boxes[n].getMaxY());
}
