// The selected object's card without a window: what it shows (never the
// designator), right alignment, where its rule starts, and its style hygiene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SatInfoCard.h"
#include "ofMain.h"
#include "ofRecordingRenderer.h"

namespace {

// Builds a record that fills every field the card reads, plus a designator-style objID, so the
// tests can check that the designator never reaches a drawn line.
Satellite station() {
    Satellite s;
    s.objName = "ISS (ZARYA)";
    s.objID = "1998-067A";
    s.objType = "PAYLOAD";
    s.country = "ISS";
    s.launchSite = "TYMSC";
    s.launchDate = "1998-11-20";
    s.inclination = 51.64;
    s.eccentricity = 0.0005;
    return s;
}

// Each test draws into a fresh recording renderer, so the texts, lines and style it leaves can be
// read back without a window.
class SatInfoCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_shared<ofRecordingRenderer>();
        ofSetRenderer(rec);
        ofResetGraphicsState();
        ofSetWindowSize(1600, 900);
        // If either font fails to load, the test stops here, because the later checks measure text
        // with these same fonts.
        ASSERT_TRUE(body.load("DejaVu Sans", 10));
        ASSERT_TRUE(title.load("DejaVu Sans", 36));
    }
    std::shared_ptr<ofRecordingRenderer> rec;
    ofTrueTypeFont body, title;
    // The anchor sits at x = 1600, the right edge of the 1600-wide window, so lines are expected
    // to end at anchor.x - margin = 1585.
    const ofVec3f anchor{1600, 40, 0};
    const float margin = 15, gap = 15;
};

TEST_F(SatInfoCardTest, ShowsNameTypeOwnershipSiteAndDateButNoDesignator) {
    SatInfoCard card;
    card.setup(body, title, station());
    EXPECT_EQ(card.title, "ISS (ZARYA)");
    EXPECT_EQ(card.typeLine, "OBJECT TYPE: PAYLOAD");
    EXPECT_EQ(card.ownershipLine, "OWNERSHIP: ISS");
    EXPECT_EQ(card.launchSiteLine, "LAUNCH SITE: TYMSC");
    EXPECT_EQ(card.launchDateLine, "LAUNCH DATE: 1998-11-20");
    // The title font's own box for the name, measured the same way, is the reference for titleBox.
    const ofRectangle box = title.getStringBoundingBox("ISS (ZARYA)", 0, 0, true);
    EXPECT_FLOAT_EQ(card.titleBox.width, box.width);
    EXPECT_FLOAT_EQ(card.titleBox.height, box.height);

    // The first argument is the button's area, and 102 is the grey every text must take.
    card.draw(ofRectangle(1300, 50, 80, 12), anchor, margin, gap, ofColor(102));
    const std::vector<std::string> expected = {"ISS (ZARYA)", "OBJECT TYPE: PAYLOAD", "OWNERSHIP: ISS",
                                               "LAUNCH SITE: TYMSC", "LAUNCH DATE: 1998-11-20"};
    EXPECT_EQ(rec->texts(), expected);
    // Every drawn text is checked: none may hold "1998-067", and each must use the given colour.
    for (const auto* t : rec->ofKind(ofDrawRecord::Text)) {
        EXPECT_EQ(t->text.find("1998-067"), std::string::npos);
        EXPECT_EQ(t->color, ofColor(102));
    }
}

TEST_F(SatInfoCardTest, EveryLineEndsAtTheRightMarginAndHangsBelowTheLast) {
    Satellite s = station();
    // An empty type still yields its line, so five texts are drawn.
    s.objType = "";   // shows "OBJECT TYPE: " and nothing after it
    SatInfoCard card;
    card.setup(body, title, s);
    EXPECT_EQ(card.typeLine, "OBJECT TYPE: ");
    card.draw(ofRectangle(), anchor, margin, gap, ofColor(102));
    const auto texts = rec->ofKind(ofDrawRecord::Text);
    ASSERT_EQ(texts.size(), 5u);
    float lastBaseline = 0;
    for (size_t n = 0; n < texts.size(); ++n) {
        SCOPED_TRACE(texts[n]->text);
        const ofTrueTypeFont& font = n == 0 ? title : body;
        const ofRectangle ink = font.getStringBoundingBox(texts[n]->text, texts[n]->points[0].x, texts[n]->points[0].y);
        // Its box is placed at x - (width + m) and the text drawn from the box's left edge,
        // so the ink ends at x - m shifted twice by the first glyph's side bearing.
        const float bearing = font.getStringBoundingBox(texts[n]->text, 0, 0).x;
        // For example, with anchor 1600 and margin 15, the ink must end within half a pixel of
        // 1585 + 2 × bearing.
        EXPECT_NEAR(ink.getMaxX(), anchor.x - margin + 2 * bearing, 0.5);
        // Baselines grow strictly, so each line is drawn below the one before it.
        EXPECT_GT(texts[n]->points[0].y, lastBaseline);
        lastBaseline = texts[n]->points[0].y;
    }
    // The title's baseline lies more than 2 × gap = 30 below the anchor, that is, below y = 70.
    EXPECT_GT(texts[0]->points[0].y, anchor.y + 2 * gap);
}

TEST_F(SatInfoCardTest, RuleStartsAtTheButtonOrTheTitle) {
    SatInfoCard card;
    card.setup(body, title, station());
    // This is where the right-aligned title's box begins: the anchor minus the title width and the
    // margin.
    const float titleLeft = anchor.x - (title.getStringBoundingBox(card.title, 0, 0).width + margin);
    const std::string wideName(60, 'W');   // wider than half the window less the margin
    struct Case { const char* name; std::string objName; ofRectangle area; float start; };
    // The rule starts at the button's left edge when the button is at or left of the title. It
    // starts at the title's edge when the button is far left or unplaced, and at 0 when an
    // unplaced button meets a too-wide title.
    const Case cases[] = {
        {"button at the title's left edge", card.title, ofRectangle(titleLeft, 50, 80, 12), titleLeft},
        {"button left of the title", card.title, ofRectangle(titleLeft - 120, 50, 80, 12), titleLeft - 120},
        {"button far left", card.title, ofRectangle(100, 50, 80, 12), titleLeft},
        {"button not placed yet", card.title, ofRectangle(), titleLeft},
        {"button not placed yet, wide title", wideName, ofRectangle(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Satellite s = station();
        s.objName = c.objName;
        SatInfoCard k;
        k.setup(body, title, s);
        // Clearing the previous case's records leaves only this draw's single line.
        rec->reset();
        k.draw(c.area, anchor, margin, gap, ofColor(102));
        const auto lines = rec->ofKind(ofDrawRecord::Line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(lines[0]->points[0].x, c.start, 0.5);
        // The rule runs to 1585 at y = 40 + 15 + 5 = 60, one unit wide.
        EXPECT_FLOAT_EQ(lines[0]->points[1].x, anchor.x - margin);
        EXPECT_FLOAT_EQ(lines[0]->points[0].y, anchor.y + gap + 5);
        EXPECT_EQ(lines[0]->lineWidth, 1);
    }
}

TEST_F(SatInfoCardTest, DrawLeavesTheCallersStyle) {
    SatInfoCard card;
    card.setup(body, title, station());
    // These are styles the card itself does not use, so any it changes without restoring will show
    // in the checks below.
    ofSetColor(1, 2, 3, 200);
    ofFill();
    ofSetLineWidth(4);
    ofSetRectMode(OF_RECTMODE_CENTER);
    card.draw(ofRectangle(1300, 50, 80, 12), anchor, margin, gap, ofColor(102));
    EXPECT_EQ(ofGetDrawState().color, ofColor(1, 2, 3, 200));
    EXPECT_TRUE(ofGetDrawState().fill);
    EXPECT_EQ(ofGetDrawState().lineWidth, 4);
    EXPECT_EQ(ofGetDrawState().rectMode, OF_RECTMODE_CENTER);
}

// Without setup, the strings are empty and the title box is zero.
TEST(SatInfoCardPlain, NewCardIsEmpty) {
    SatInfoCard card;
    EXPECT_TRUE(card.title.empty());
    EXPECT_TRUE(card.typeLine.empty());
    EXPECT_EQ(card.titleBox.width, 0);
    EXPECT_EQ(card.titleBox.x, 0);
}

}  // namespace
