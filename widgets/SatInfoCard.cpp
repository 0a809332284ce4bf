// The selected object's info card: its lines from the record, cut to the room it
// has, and drawing them right-aligned under the rule.
#include "SatInfoCard.h"

#include <limits>

#include "DrawHelpers.h"

void SatInfoCard::setup(ofTrueTypeFont bodyFont_, ofTrueTypeFont titleFont_, Satellite record) {
    bodyFont = bodyFont_;
    titleFont = titleFont_;
    // The card names the object; its designator is shown by the breadcrumb, not here.
    title = record.objName;
    typeLine = "OBJECT TYPE: " + record.objType;
    ownershipLine = "OWNERSHIP: " + record.country;
    launchSiteLine = "LAUNCH SITE: " + record.launchSite;
    launchDateLine = "LAUNCH DATE: " + record.launchDate;
    // Whole until the card is fitted to a window.
    fittedWidth_ = -1;
    fitTo(std::numeric_limits<float>::infinity());
}

void SatInfoCard::fitTo(float maxWidth) {
    if (maxWidth == fittedWidth_) return;
    fittedWidth_ = maxWidth;
    auto fitIn = [maxWidth](const ofTrueTypeFont& font) {
        return [&font, maxWidth](const std::string& s) {
            return font.getStringBoundingBox(s, 0, 0, true).width <= maxWidth;
        };
    };
    shownTitle = fitOrCut(title, fitIn(titleFont));
    const std::string* const lines[4] = {&typeLine, &ownershipLine, &launchSiteLine, &launchDateLine};
    for (int n = 0; n < 4; ++n) shownLines[n] = fitOrCut(*lines[n], fitIn(bodyFont));
    titleBox = titleFont.getStringBoundingBox(shownTitle, 0, 0, true);
}

void SatInfoCard::draw(ofRectangle area, ofVec3f anchor, float margin, float lineGap, ofColor textColour) const {
    ofScopedStyle style;
    const float x = anchor.x, y = anchor.y, m = margin, g = lineGap;

    // Each line right-aligned at x - m, hanging below the one above it.
    const ofRectangle T =
        titleFont.getStringBoundingBox(shownTitle, x - (titleBox.width + m), y + titleBox.height + 2 * g, true);
    ofRectangle boxes[4];
    float above = T.getMaxY();
    for (int n = 0; n < 4; ++n) {
        const ofRectangle measured = bodyFont.getStringBoundingBox(shownLines[n], 0, 0, true);
        boxes[n] = bodyFont.getStringBoundingBox(shownLines[n], x - (measured.width + m), measured.height + above + g, true);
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

    titleFont.drawString(shownTitle, T.getMinX(), T.getMaxY());
    for (int n = 0; n < 4; ++n) bodyFont.drawString(shownLines[n], boxes[n].getMinX(), boxes[n].getMaxY());
}
