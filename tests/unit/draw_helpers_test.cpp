// The shared pulse, typewriter, button and callout helpers, drawn into a recording renderer.
#include <gtest/gtest.h>

#include "kit_scene_test.h"

#include <cmath>
#include <memory>

#include "DrawHelpers.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

class HelpersTest : public KitSceneTest {
protected:
    void SetUp() override {
        beginScene(1000, 800);
        ofFrameClockTick();   // frame 0
    }
    // Begins a frame that lasted `seconds`.
    void frameOf(double seconds) {
        // llround keeps a frame's length to the nearest microsecond, so 1/60 s becomes 16667 µs
        // rather than the truncated 16666.
        clock.micros += (uint64_t)std::llround(seconds * 1e6);
        ofFrameClockTick();
    }
    ofTrueTypeFont font;   // not loaded: draws and measures nothing
};

// The cases share one fixture and run in order. Each sets its frame's length just before the call.
// They imply a step of 3 per second of frame time, so 1/60 s gives 0.05 and a one-second frame
// gives 3.0. The step is added to the phase, and any result above 2*pi becomes exactly 0: 3.5 +
// 3.0 = 6.5 resets, while 2*pi - 0.2 + 0.05 stays.
TEST_F(HelpersTest, PulsePhaseStepsByFrameTimeAndRestartsAtZero) {
    struct Case {
        float phase;
        double frameSeconds;
        double expected;
    };
    const Case cases[] = {
        {0.0f, 1.0 / 60, 0.05},                      // one 60 fps frame
        {1.0f, 1.0 / 30, 1.1},                       // a 30 fps frame takes two steps
        {1.0f, 0.0, 1.0},                            // no time, no change
        {3.0f, 1.0, 6.0},                            // a one-second frame jumps almost a cycle
        {3.5f, 1.0, 0.0},                            // ... and past 2*pi restarts at 0, no remainder
        {(float)(kTwoPi - 0.03), 1.0 / 60, 0.0},     // just below 2*pi plus a step
        {(float)(kTwoPi - 0.2), 1.0 / 60, kTwoPi - 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " frame " << c.frameSeconds);
        frameOf(c.frameSeconds);
        EXPECT_NEAR(advancePulsePhase(c.phase), c.expected, 1e-5);
    }
}

// At 0.05 per frame, 125 frames reach 6.25, still below 2*pi, and the 126th reaches 6.30 and
// restarts at 0.
TEST_F(HelpersTest, PulsePhaseCycleIs126FramesAt60Fps) {
    float phase = 0;
    int frames = 0;
    do {
        frameOf(1.0 / 60);
        phase = advancePulsePhase(phase);
        ++frames;
    } while (phase != 0.0f && frames < 1000);
    EXPECT_EQ(frames, 126);
}

TEST_F(HelpersTest, PulseAlphaSpansItsRange) {
    // The four points fit 152.5 + 100 * sin(phase), so alpha runs from 52.5 at 3*pi/2 to 252.5 at
    // pi/2.
    const std::pair<double, float> cases[] = {{0, 152.5f}, {kPi / 2, 252.5f}, {3 * kPi / 2, 52.5f}, {kPi, 152.5f}};
    for (const auto& c : cases) EXPECT_NEAR(pulseAlpha((float)c.first), c.second, 1e-3) << "phase " << c.first;
}

// The expected results show that a character is added only on an even frame and only while the
// position is inside the text. Each step adds one character and moves the position by one.
TEST_F(HelpersTest, TypewriterAppendsOnEvenFramesOnly) {
    struct Case {
        bool evenFrame;
        std::string shown;
        int position;
        std::string expectedShown;
        int expectedPosition;
    };
    const Case cases[] = {
        {true, "", 0, "G", 1},
        {true, "GO", 2, "GO", 2},        // complete: never appends
        {false, "G", 1, "G", 1},         // odd frame: unchanged
        {true, "G", 1, "GO", 2},
        {true, "", 7, "", 7},            // past the end: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.shown << "' at " << c.position);
        // After SetUp the frame number is 0, so a one-frame step is taken only when the current
        // frame's parity differs from the one the case needs.
        if ((ofGetFrameNum() % 2 == 0) != c.evenFrame) {
            frameOf(1.0 / 60);
        }
        auto next = typewriterStep("GO", c.shown, c.position);
        EXPECT_EQ(next.first, c.expectedShown);
        EXPECT_EQ(next.second, c.expectedPosition);
    }
}

// Frames 0 to 21 hold 11 even frames, one for each character of the 11-character title. By frame
// 19 the even frames 0 to 18 have typed 10 characters. The second pair shows that two calls in the
// same frame advance independently.
TEST_F(HelpersTest, TypewriterTypesOneCharacterEverySecondFrame) {
    const std::string title = "Lumora_v0.9";
    std::pair<std::string, int> a{"", 0}, b{"", 0};
    for (int frame = 0; frame < 22; ++frame) {
        if (frame > 0) frameOf(1.0 / 60);
        a = typewriterStep(title, a.first, a.second);
        b = typewriterStep("xy", b.first, b.second);   // a second slot in the same frames
        if (frame == 19) {
            EXPECT_EQ(a.first, "Lumora_v0.");
        }
    }
    EXPECT_EQ(a.first, title);
    EXPECT_EQ(a.second, (int)title.size());
    EXPECT_EQ(b.first, "xy");
}

struct ButtonCase {
    bool hovered, pressed;
    bool expectFill;
    ofColor fillColor;
    bool expectShadow;
    ofColor labelColor;
};

// Padding 5 grows the 80x20 box at (100, 50) to the corners (95, 45) and (185, 75). The shadow
// lines run one pixel further right and down, along the bottom and right edges. Alpha 99.9 appears
// as 99 wherever an integer alpha is expected.
TEST_F(HelpersTest, ButtonStatesFillShadowAndRestoreStyle) {
    const ofColor color(102, 102, 102, 200);
    const ofColor hover(204, 204, 204, 255);
    const float alpha = 99.9f;   // integer calls get 99
    const ButtonCase cases[] = {
        {true, true, true, color, false, color},                     // pressed: color at its own alpha
        {true, false, true, ofColor(hover, 99), false, color},        // hovered: hover colour at the alpha
        {false, false, false, ofColor(), true, ofColor(color, 99)},  // idle: shadow, label at the alpha
        {false, true, false, ofColor(), true, ofColor(color, 99)},   // pressed without hover draws as idle
    };
    // The label reaches the recorder as a Text record only when the font is loaded, unlike the
    // fixture's unloaded font.
    ofTrueTypeFont loaded;
    ASSERT_TRUE(loaded.load("DejaVu Sans", 10));
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "hovered " << c.hovered << " pressed " << c.pressed);
        renderer->reset();
        // This odd colour and the no-fill style are set before each draw, so the checks at the end
        // can see that drawButton puts the caller's style back.
        ofSetColor(1, 2, 3, 4);
        ofNoFill();
        drawButton(ofRectangle(100, 50, 80, 20), loaded, "RELOAD DATA", color, hover, alpha, 5, c.hovered,
                   c.pressed);

        auto rects = renderer->ofKind(ofDrawRecord::Rectangle);
        ASSERT_EQ(rects.size(), c.expectFill ? 2u : 1u);
        if (c.expectFill) {
            EXPECT_TRUE(rects[0]->fill);
            EXPECT_EQ(rects[0]->color, c.fillColor);
        }
        // The outline is the last rectangle, drawn after any fill, and it keeps the button colour
        // in every state.
        const ofDrawRecord* outline = rects.back();
        EXPECT_FALSE(outline->fill);
        EXPECT_EQ(outline->color, color);
        EXPECT_FLOAT_EQ(outline->points[0].x, 95);   // grown by the padding
        EXPECT_FLOAT_EQ(outline->points[0].y, 45);
        EXPECT_FLOAT_EQ(outline->points[1].x, 185);
        EXPECT_FLOAT_EQ(outline->points[1].y, 75);

        auto lines = renderer->ofKind(ofDrawRecord::Line);
        if (c.expectShadow) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0]->points[0], ofVec3f(96, 76, 0));
            EXPECT_EQ(lines[0]->points[1], ofVec3f(186, 76, 0));
            EXPECT_EQ(lines[1]->points[0], ofVec3f(186, 76, 0));
            EXPECT_EQ(lines[1]->points[1], ofVec3f(186, 46, 0));
        } else {
            EXPECT_TRUE(lines.empty());
        }

        {
            auto texts = renderer->ofKind(ofDrawRecord::Text);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->text, "RELOAD DATA");
            EXPECT_EQ(texts[0]->color, c.labelColor);
            // The label is placed at x = 100 and y = 50 + 20, the unpadded box's left and bottom,
            // not the padded one's.
            EXPECT_FLOAT_EQ(texts[0]->points[0].x, 100);   // baseline on the unpadded box's bottom
            EXPECT_FLOAT_EQ(texts[0]->points[0].y, 70);
        }
        EXPECT_EQ(ofGetDrawState().color, ofColor(1, 2, 3, 4));
        EXPECT_FALSE(ofGetDrawState().fill);
    }
}

struct CalloutCase {
    int mouseX;
    bool boxLeft;
};

// The window is 1000 wide, so the flip point is x = 500. A mouse at 501 or beyond puts the box on
// the left, and 500 or less keeps it on the right.
TEST_F(HelpersTest, CalloutFlipsAwayFromTheMouse) {
    const ofVec3f point(400, 300);
    const ofRectangle labelBox(0, 0, 60, 10);   // w 60, h 10
    const CalloutCase cases[] = {{501, true}, {900, true}, {500, false}, {0, false}};
    for (const CalloutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mouse x " << c.mouseX);
        renderer->reset();
        ofSetMousePosition(c.mouseX, 10);
        drawCallout("LEO", font, point, labelBox, ofColor(50, 50, 50), ofColor(204, 255, 0));

        auto outlines = renderer->ofKind(ofDrawRecord::Polyline);
        ASSERT_EQ(outlines.size(), 1u);
        const auto& v = outlines[0]->points;
        ASSERT_GE(v.size(), 8u);
        const float s = c.boxLeft ? -1.f : 1.f;
        // The shape is mirrored by s. The tip sits 5 px from the point and meets the box 10 px
        // out, with its base 10 px tall. The box reaches 75 px out and spans y 290 to 310, 20 px
        // for a 10 px label.
        const ofVec3f expected[8] = {{400 + s * 5, 300},  {400 + s * 10, 305}, {400 + s * 10, 310},
                                     {400 + s * 75, 310}, {400 + s * 75, 290}, {400 + s * 10, 290},
                                     {400 + s * 10, 295}, {400 + s * 5, 300}};
        for (int i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, expected[i].x) << "vertex " << i + 1;
            EXPECT_FLOAT_EQ(v[i].y, expected[i].y) << "vertex " << i + 1;
        }
        EXPECT_EQ(outlines[0]->color, ofColor(204, 255, 0));
        // The fill is recorded as triangles and the outline as one polyline in the line colour.
        EXPECT_FALSE(renderer->ofKind(ofDrawRecord::Triangles).empty());   // the fill
        // No style save: the line colour stays current.
        EXPECT_EQ(ofGetDrawState().color, ofColor(204, 255, 0));
    }
}

TEST_F(HelpersTest, CalloutOfAnEmptyLabelIsOnlyTheTip) {
    ofSetMousePosition(0, 0);
    // An empty label with an empty box gives only the tip. The mouse at x = 0 keeps it on the
    // right of the point.
    drawCallout("", font, ofVec3f(100, 100), ofRectangle(), ofColor(50), ofColor(102));
    auto outlines = renderer->ofKind(ofDrawRecord::Polyline);
    ASSERT_EQ(outlines.size(), 1u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ofVec3f& p : outlines[0]->points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_FLOAT_EQ(minX, 105);   // tip 5 px from the point
    EXPECT_FLOAT_EQ(maxX, 110);   // base 10 px from it
    EXPECT_FLOAT_EQ(minY, 95);    // 10 px tall
    EXPECT_FLOAT_EQ(maxY, 105);
}

}  // namespace

// A cut keeps the longest start that fits with "...", drops the blanks before the mark and
// never splits a UTF-8 character; a text that fits is left whole.
TEST(TextCut, LongestStartThatFitsWithTheMark) {
    // atMost builds a fit test that counts bytes, so room includes the three bytes of the mark.
    // For example, "ABCDEFG..." is exactly 10 bytes.
    const auto atMost = [](size_t bytes) { return [bytes](const std::string& s) { return s.size() <= bytes; }; };
    struct Case {
        const char* name;
        std::string text;
        size_t room;
        std::string shown;
    };
    // In the two-byte case, two characters plus the mark make 7 bytes. Keeping one more byte would
    // make 8 and still fit, but it would split a character, so it is left out. With room 2, the
    // result is the mark alone.
    const Case cases[] = {
        {"fits whole", "ISS (ZARYA)", 11, "ISS (ZARYA)"},
        {"cut inside a word", "ABCDEFGHIJKLMNOP", 10, "ABCDEFG..."},
        {"blank before the mark dropped", "ABCDEF GHIJKL", 10, "ABCDEF..."},
        {"two-byte characters kept whole", "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89", 8, "\xC3\x89\xC3\x89..."},
        {"no start fits", "ABCDEFGHIJ", 2, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitOrCut(c.text, atMost(c.room)), c.shown);
    }
    // cutWithMark adds the mark even when the whole text fits.
    EXPECT_EQ(cutWithMark("ABC", atMost(10)), "ABC...");   // cut where more text was left over
}
