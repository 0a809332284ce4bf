// The kit's drawing state without a window: style and matrix stacks, screen
// set-ups, rect mode, what the recording renderer sees, the frame clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofFbo.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofRecordingRenderer.h"

namespace {

// A recording renderer that also keeps the glyph quads of the last text.
class QuadCapture : public ofRecordingRenderer {
public:
    // Overwritten on every text call with the glyph quads passed in, so it only ever holds the
    // most recent string's quads.
    std::vector<float> lastQuads;
    // Copies the quads and then forwards to the base class, so the Text record still lands in the
    // recorded list that ofKind reads.
    void text(const ofDrawState& s, const std::string& str, float x, float y, unsigned atlas,
              const std::vector<float>& quads) override {
        lastQuads = quads;
        ofRecordingRenderer::text(s, str, x, y, atlas, quads);
    }
};

// Each test gets a fresh capturing renderer, a 1024x768 window and reset drawing state; TearDown
// resets again so no style or matrix left by one test leaks into the next.
class KitGraphics : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_shared<QuadCapture>();
        ofSetRenderer(rec);
        ofSetWindowSize(1024, 768);
        ofResetGraphicsState();
    }
    void TearDown() override { ofResetGraphicsState(); }
    std::shared_ptr<QuadCapture> rec;
};

// Window pixel of a point: projection * modelview, the divide, then the viewport (y down).
ofVec3f toWindow(const ofVec3f& p, int w, int h) {
    // The row order flips y: NDC y = 1 maps to window row 0. Worked example for 1024x768: NDC (0,
    // 0) gives (512, 384), and NDC (-1, 1) gives (0, 0).
    const ofDrawState& s = ofGetDrawState();
    ofVec3f ndc = (s.projection * s.modelview).transformPoint(p);
    return {(ndc.x + 1) / 2 * w, (1 - ndc.y) / 2 * h, ndc.z};
}

// Compares each component separately against the same absolute tolerance, so an error in any one
// axis fails.
void expectNear(const ofVec3f& a, const ofVec3f& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Walks all 16 entries with an absolute tolerance and stops at the first entry that differs by
// more than tol.
bool sameMatrix(const ofMat4& a, const ofMat4& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tol) return false;
    return true;
}

}  // namespace

// A negative size moves the origin to the other edge and makes the size positive. For example, x
// 10 with width -30 spans -20..10, giving x -20 and width 30.
TEST(KitTypes, RectangleSetFoldsNegativeSizes) {
    struct Case {
        float x, y, w, h;
        ofRectangle want;
    } cases[] = {
        {10, 20, 30, 40, {10, 20, 30, 40}},
        {10, 20, -30, 40, {-20, 20, 30, 40}},
        {10, 20, 30, -40, {10, -20, 30, 40}},
        {10, 20, -30, -40, {-20, -20, 30, 40}},
    };
    for (const Case& c : cases) {
        ofRectangle r;
        r.set(c.x, c.y, c.w, c.h);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
    }
}

// For each case, set A is a value the reset state does not have, and set B is a different value.
TEST_F(KitGraphics, StyleStackRestoresEveryStyleField) {
    struct Case {
        const char* field;
        std::function<void()> setA, setB;
        std::function<bool()> isA;
    };
    std::vector<Case> cases = {
        {"colour and alpha", [] { ofSetColor(10, 20, 30, 40); }, [] { ofSetColor(200); },
         [] { return ofGetDrawState().color == ofColor(10, 20, 30, 40); }},
        {"colour with integer alpha", [] { ofSetColor(ofColor(1, 2, 3), 127); }, [] { ofSetColor(ofColor(9, 9, 9), 255); },
         [] { return ofGetDrawState().color == ofColor(1, 2, 3, 127); }},
        {"fill", [] { ofNoFill(); }, [] { ofFill(); }, [] { return !ofGetDrawState().fill; }},
        {"line width", [] { ofSetLineWidth(3); }, [] { ofSetLineWidth(1); }, [] { return ofGetDrawState().lineWidth == 3; }},
        {"rect mode", [] { ofSetRectMode(OF_RECTMODE_CENTER); }, [] { ofSetRectMode(OF_RECTMODE_CORNER); },
         [] { return ofGetDrawState().rectMode == OF_RECTMODE_CENTER; }},
        {"blend mode", [] { ofEnableBlendMode(OF_BLENDMODE_ADD); }, [] { ofDisableAlphaBlending(); },
         [] { return ofGetDrawState().blendMode == OF_BLENDMODE_ADD; }},
        {"smoothing", [] { ofEnableSmoothing(); }, [] { ofDisableSmoothing(); }, [] { return ofGetDrawState().smoothing; }},
        {"circle resolution", [] { ofSetCircleResolution(120); }, [] { ofSetCircleResolution(20); },
         [] { return ofGetDrawState().circleResolution == 120; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Each case starts from the default state, so one field's leftover value cannot make
        // another case pass or fail.
        ofResetGraphicsState();
        c.setA();
        ofPushStyle();
        c.setB();
        // Confirms that B really replaced A. Without this, the final check would pass even if push
        // and pop did nothing.
        EXPECT_FALSE(c.isA());
        ofPushStyle();   // nested
        c.setA();
        // Popping the nested push must give back B, not the A set inside it.
        ofPopStyle();
        EXPECT_FALSE(c.isA());
        ofPopStyle();
        EXPECT_TRUE(c.isA());
    }
}

// The scoped guards restore on every way out of a block, an early return included.
TEST_F(KitGraphics, ScopedGuardsRestoreOnEveryExit) {
    ofSetColor(10, 20, 30);
    ofTranslate(5, 6);
    // Both guards are locals, so their destructors undo the colour, fill and matrix changes on the
    // early return as well as at the closing brace.
    auto drawSomething = [](bool leaveEarly) {
        ofScopedStyle style;
        ofScopedMatrix matrix;
        ofSetColor(200, 0, 0);
        ofTranslate(40, 40);
        if (leaveEarly) return;
        ofNoFill();
        ofRotateZ(30);
    };
    // Both runs start from the same outer colour (10, 20, 30) and translation (5, 6), so each must
    // leave exactly that state behind.
    for (bool leaveEarly : {true, false}) {
        SCOPED_TRACE(leaveEarly ? "early return" : "end of block");
        drawSomething(leaveEarly);
        EXPECT_EQ(ofGetDrawState().color, ofColor(10, 20, 30));
        EXPECT_TRUE(ofGetDrawState().fill);
        // The origin still landing at (5, 6) shows that the inner translate by 40 and the rotation
        // were both undone.
        expectNear(ofGetDrawState().modelview.transformPoint({0, 0, 0}), {5, 6, 0});
    }
}

TEST_F(KitGraphics, DepthTestLightingAndMatricesAreNotStyle) {
    ofPushStyle();
    ofEnableDepthTest();
    ofEnableLighting();
    ofTranslate(5, 6);
    ofPopStyle();
    EXPECT_TRUE(ofGetDrawState().depthTest);
    EXPECT_TRUE(ofGetLightingEnabled());
    // The translation made inside the style push survives the pop, so style pops leave the
    // modelview alone.
    expectNear(ofGetDrawState().modelview.transformPoint({0, 0, 0}), {5, 6, 0});
    // A pop without a push changes nothing.
    ofSetColor(1, 2, 3);
    ofPopStyle();
    EXPECT_EQ(ofGetDrawState().color, ofColor(1, 2, 3));
}

// Two pushes are made here: the first saves translate(100, 50) before the rotation, and the second
// saves the modelview after the ortho set-up.
TEST_F(KitGraphics, MatrixStackSavesTheModelviewOnly) {
    ofMat4 projectionBefore = ofGetDrawState().projection;
    ofTranslate(100, 50);
    ofPushMatrix();
    ofRotateZ(30);
    ofSetupScreenOrtho(1024, 768, -1000, 1000);   // resets the modelview, changes the projection
    ofTranslate(0, 0, 100);
    ofPushMatrix();
    ofScale(2, 2);
    ofPopMatrix();
    // Only the z translate of 100 remains. The scale was popped, and the ortho set-up had already
    // cleared the earlier translate and rotation.
    expectNear(ofGetDrawState().modelview.transformPoint({1, 0, 0}), {1, 0, 100});
    ofPopMatrix();
    // The first pop returns to the state saved before rotateZ(30), so the origin maps to (100, 50)
    // with no turn.
    expectNear(ofGetDrawState().modelview.transformPoint({0, 0, 0}), {100, 50, 0});
    // The projection is the ortho one until a screen set-up puts the default back.
    EXPECT_FALSE(sameMatrix(ofGetDrawState().projection, projectionBefore));
    ofSetupScreenPerspective(-1, -1, 60, 0, 0);
    // These arguments select the default perspective, so they rebuild the projection that was in
    // place before the ortho set-up.
    EXPECT_TRUE(sameMatrix(ofGetDrawState().projection, projectionBefore));
    // A pop without a push changes nothing.
    ofLoadIdentityMatrix();
    ofTranslate(3, 4);
    ofPopMatrix();
    expectNear(ofGetDrawState().modelview.transformPoint({0, 0, 0}), {3, 4, 0});
}

// In the later cases, a second call acts on points first. For example, (1, 0, 0) turned 180
// degrees gives (-1, 0, 0), and moving that by 10 gives (9, 0, 0).
TEST_F(KitGraphics, RotationsAreRightHandedLikeGlRotate) {
    struct Case {
        const char* name;
        std::function<void()> rotate;
        ofVec3f in, out;
    } cases[] = {
        // On the y-down screen a positive turn about z is clockwise: +x goes to +y.
        {"z 90", [] { ofRotateZ(90); }, {1, 0, 0}, {0, 1, 0}},
        {"z via ofRotate", [] { ofRotate(90); }, {0, 1, 0}, {-1, 0, 0}},
        {"x 90", [] { ofRotateX(90); }, {0, 1, 0}, {0, 0, 1}},
        {"y 90", [] { ofRotateY(90); }, {0, 0, 1}, {1, 0, 0}},
        {"axis (0,0,-1) 90", [] { ofRotate(90, 0, 0, -1); }, {1, 0, 0}, {0, -1, 0}},
        {"z -90 then x 90", [] { ofRotateZ(-90); ofRotateX(90); }, {0, 1, 0}, {0, 0, 1}},
        {"translate then rotate", [] { ofTranslate(10, 0); ofRotateZ(180); }, {1, 0, 0}, {9, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The modelview is reset per case so rotations from earlier cases do not accumulate.
        ofLoadIdentityMatrix();
        c.rotate();
        expectNear(ofGetDrawState().modelview.transformPoint(c.in), c.out, 1e-5f);
    }
}

TEST_F(KitGraphics, DefaultScreenMapsTheZeroPlaneOneToOne) {
    struct Size {
        int w, h;
    } sizes[] = {{1024, 768}, {1440, 900}, {300, 1000}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        ofSetWindowSize(s.w, s.h);
        // The screen is set up after the resize so its projection uses the new width and height.
        ofSetupScreen();
        ofVec3f points[] = {{0, 0, 0}, {(float)s.w, (float)s.h, 0}, {s.w / 2.f, s.h / 2.f, 0}, {100, 50, 0}};
        for (const ofVec3f& p : points) {
            ofVec3f q = toWindow(p, s.w, s.h);
            EXPECT_NEAR(q.x, p.x, 1e-2);
            EXPECT_NEAR(q.y, p.y, 1e-2);
            // The z = 0 plane must fall strictly inside the clip depth range, or it would be
            // clipped away.
            EXPECT_GT(q.z, -1);
            EXPECT_LT(q.z, 1);
        }
        // 60 degree field of view: a point raised towards the viewer moves away from the centre.
        ofVec3f raised = toWindow({s.w / 2.f + 100, s.h / 2.f, 100}, s.w, s.h);
        EXPECT_GT(raised.x, s.w / 2.f + 100);
        // The eye sits where a 60 degree vertical view just spans the height. For h = 768 that is
        // 384 / tan 30°, about 665 pixels.
        float eye = s.h / 2.f / std::tan(30 * (float)M_PI / 180);
        // At z = eye / 2 the point is half as far from the eye, so its 100 pixel offset from the
        // centre doubles to 200.
        ofVec3f halfway = toWindow({s.w / 2.f + 100, s.h / 2.f, eye / 2}, s.w, s.h);
        EXPECT_NEAR(halfway.x, s.w / 2.f + 200, 0.05);
        // Explicit arguments give the very same screen.
        ofMat4 p1 = ofGetDrawState().projection;
        ofSetupScreenPerspective(-1, -1, 60, 0, 0);
        EXPECT_TRUE(sameMatrix(p1, ofGetDrawState().projection));
    }
}

TEST_F(KitGraphics, OrthoScreenIsPixelsYDownWhateverTheDepth) {
    ofSetupScreenOrtho(1024, 768, -1000, 1000);
    for (float z : {-900.f, 0.f, 500.f}) {
        ofVec3f q = toWindow({200, 100, z}, 1024, 768);
        EXPECT_NEAR(q.x, 200, 1e-3);
        EXPECT_NEAR(q.y, 100, 1e-3);
    }
    // Nearer the viewer (larger z) is a smaller depth.
    EXPECT_LT(toWindow({0, 0, 500}, 1024, 768).z, toWindow({0, 0, -500}, 1024, 768).z);
}

// In centre mode the coordinates are the middle. The 20x10 rectangle at (100, 100) spans (90, 95)
// to (110, 105), the 40x20 buffer spans (80, 90) to (120, 110), and the 8x6 texture starts at (96,
// 97).
TEST_F(KitGraphics, RectModeMovesRectanglesImagesAndFramebuffersNotCircles) {
    ofSetRectMode(OF_RECTMODE_CENTER);
    ofDrawRectangle(100, 100, 20, 10);
    ofDrawCircle(100, 100, 5);
    ofDrawEllipse(100, 100, 30, 10);
    ofFbo fbo;
    fbo.allocate(40, 20);
    fbo.draw(100, 100);
    ofTexture tex;
    const unsigned char px[4] = {255, 255, 255, 255};
    tex.loadData(px, 1, 1, 4);
    tex.draw(100, 100, 8, 6);
    ofSetRectMode(OF_RECTMODE_CORNER);
    ofDrawRectangle(100, 100, 20, 10);

    // ofKind returns the records of one kind in the order they were drawn, which is why index 0 is
    // the centre-mode rectangle.
    auto rects = rec->ofKind(ofDrawRecord::Rectangle);
    ASSERT_EQ(rects.size(), 2u);
    expectNear(rects[0]->points[0], {90, 95, 0});
    expectNear(rects[0]->points[1], {110, 105, 0});
    expectNear(rects[1]->points[0], {100, 100, 0});
    auto ellipses = rec->ofKind(ofDrawRecord::Ellipse);
    ASSERT_EQ(ellipses.size(), 2u);
    expectNear(ellipses[0]->points[0], {100, 100, 0});
    // For an ellipse, the second point holds width and height. A circle of radius 5 is therefore
    // recorded as 10 by 10 and is not moved by the rect mode.
    expectNear(ellipses[0]->points[1], {10, 10, 0});
    expectNear(ellipses[1]->points[1], {30, 10, 0});
    auto quads = rec->ofKind(ofDrawRecord::TexturedQuad);
    ASSERT_EQ(quads.size(), 2u);
    expectNear(quads[0]->points[0], {80, 90, 0});
    expectNear(quads[0]->points[1], {120, 110, 0});
    expectNear(quads[1]->points[0], {96, 97, 0});
}

// A buffer drawn only in bands of its own rows: each band is the part of the whole quad that
// shows those rows, with their texture coordinates, whatever the transform and rect mode;
// rows beyond the buffer are dropped.
TEST_F(KitGraphics, DrawInRowsDrawsEachBandWhereTheWholeBufferShowsIt) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"identity", [] {}},
        {"moved and scaled", [] {
             ofTranslate(13.5f, 7.25f);
             ofScale(1.5f, 2.0f);
         }},
        {"rect mode centre", [] { ofSetRectMode(OF_RECTMODE_CENTER); }},
    };
    ofFbo fbo;
    fbo.allocate(40, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofPushMatrix();
        ofPushStyle();
        c.setUp();
        // Clears the records so the single quad found next is the whole buffer's quad.
        rec->reset();
        fbo.draw(10, 20);
        ASSERT_EQ(rec->ofKind(ofDrawRecord::TexturedQuad).size(), 1u);
        // Copied by value, so the reset that follows cannot affect the reference quad.
        const ofDrawRecord whole = *rec->ofKind(ofDrawRecord::TexturedQuad)[0];
        rec->reset();
        // The first and last bands overrun the 100 rows of the buffer. They are expected to be
        // clipped to rows 0..4 and 97..100.
        fbo.drawInRows(10, 20, {{-3, 4}, {27, 34}, {97, 104}});
        // Popping before the checks means the next case starts again from identity and corner
        // mode.
        ofPopStyle();
        ofPopMatrix();
        const auto quads = rec->ofKind(ofDrawRecord::TexturedQuad);
        ASSERT_EQ(quads.size(), 3u);
        const int bands[3][2] = {{0, 4}, {27, 34}, {97, 100}};
        // Where the whole quad shows the top edge of buffer row r, and its v there.
        auto yOf = [&](float r) { return whole.points[0].y + (whole.points[1].y - whole.points[0].y) * r / 100; };
        auto vOf = [&](float r) { return whole.v0 + (whole.v1 - whole.v0) * r / 100; };
        for (size_t k = 0; k < quads.size(); ++k) {
            const ofDrawRecord& q = *quads[k];
            const float top = (float)bands[k][0], bottom = (float)bands[k][1];
            // The bands cut only across rows, so the texture, the x edges and the u range stay
            // those of the whole quad.
            EXPECT_EQ(q.texture, whole.texture);
            expectNear(q.points[0], {whole.points[0].x, yOf(top), 0});
            expectNear(q.points[1], {whole.points[1].x, yOf(bottom), 0});
            EXPECT_FLOAT_EQ(q.u0, whole.u0);
            EXPECT_FLOAT_EQ(q.u1, whole.u1);
            EXPECT_NEAR(q.v0, vOf(top), 1e-6) << "band " << k;
            EXPECT_NEAR(q.v1, vOf(bottom), 1e-6) << "band " << k;
        }
    }
}

TEST_F(KitGraphics, RecordsWindowPixelsColourAndStyle) {
    ofSetColor(204, 255, 0, 128);
    ofSetLineWidth(2);
    ofPushMatrix();
    ofTranslate(512, 384);
    ofRotateZ(90);
    ofDrawLine(0, 0, 100, 0);
    ofScale(2, 3);
    ofNoFill();
    ofDrawCircle(0, 0, 10);
    ofPopMatrix();
    ofBackground(50);

    auto lines = rec->ofKind(ofDrawRecord::Line);
    ASSERT_EQ(lines.size(), 1u);
    // The recorded points are window pixels: (100, 0) turned 90 degrees becomes (0, 100), and
    // moving it by (512, 384) gives (512, 484).
    expectNear(lines[0]->points[0], {512, 384, 0});
    expectNear(lines[0]->points[1], {512, 484, 0});
    EXPECT_EQ(lines[0]->color, ofColor(204, 255, 0, 128));
    EXPECT_EQ(lines[0]->lineWidth, 2);
    auto circles = rec->ofKind(ofDrawRecord::Ellipse);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_FALSE(circles[0]->fill);
    // Radius 10 is 20 by 20, and the later scale of (2, 3) makes it 40 by 60. This shows the scale
    // applies to the recorded size.
    expectNear(circles[0]->points[1], {40, 60, 0});
    auto clears = rec->ofKind(ofDrawRecord::Clear);
    ASSERT_EQ(clears.size(), 1u);
    // The grey level fills all three channels and the clear is opaque.
    EXPECT_EQ(clears[0]->color, ofColor(50, 50, 50, 255));
}

TEST_F(KitGraphics, BitmapStringAdvancesEightPixelsWithBaselineAndNewlines) {
    ofPushMatrix();
    ofTranslate(100, 200);
    ofRotateZ(90);   // the text stays upright; only its anchor moves
    ofDrawBitmapString("AB\nA", 10, 0);
    ofPopMatrix();
    ASSERT_TRUE(rec->hasText("AB\nA"));
    auto texts = rec->ofKind(ofDrawRecord::Text);
    ASSERT_EQ(texts.size(), 1u);
    // The anchor (10, 0) turned 90 degrees is (0, 10), and the translation moves it to (100, 210).
    expectNear(texts[0]->points[0], {100, 210, 0});
    EXPECT_NE(texts[0]->texture, 0u);

    // Three glyphs, six vertices of (x, y, u, v) each, relative to the anchor.
    ASSERT_EQ(rec->lastQuads.size(), 3u * 24);
    auto glyphBox = [&](int g) {
        // Each glyph owns 24 floats, and each vertex is four floats wide with x at offset 0 and y
        // at offset 1.
        const float* q = &rec->lastQuads[g * 24];
        float minX = q[0], maxX = q[0], minY = q[1], maxY = q[1];
        for (int v = 1; v < 6; ++v) {
            minX = std::min(minX, q[v * 4]);
            maxX = std::max(maxX, q[v * 4]);
            minY = std::min(minY, q[v * 4 + 1]);
            maxY = std::max(maxY, q[v * 4 + 1]);
        }
        return ofRectangle(minX, minY, maxX - minX, maxY - minY);
    };
    ofRectangle a1 = glyphBox(0), b = glyphBox(1), a2 = glyphBox(2);
    // "A" and "B" sit on the baseline (y = 0) and rise above it; the axis stays upright.
    EXPECT_NEAR(a1.getMaxY(), 0, 1);
    EXPECT_LT(a1.getMinY(), -7);
    EXPECT_LE(a1.width, 9);
    // The second glyph starts one 8-pixel advance after the first, give or take a pixel of glyph
    // bearing.
    EXPECT_NEAR(b.getMinX() - a1.getMinX(), 8, 1.01);
    EXPECT_GE(b.getMinX(), 8);
    // The second "A" starts the next line 13 pixels lower at the anchor's x.
    EXPECT_EQ(a2.x, a1.x);
    EXPECT_EQ(a2.y - a1.y, 13);

    // A fractional anchor snaps to a whole pixel, so the one-bit glyphs stay crisp.
    rec->reset();
    // Each coordinate rounds to the nearest pixel: 10.4 becomes 10 and 20.6 becomes 21.
    ofDrawBitmapString("A", 10.4f, 20.6f);
    expectNear(rec->ofKind(ofDrawRecord::Text).at(0)->points[0], {10, 21, 0});
}

// The measured box is where the drawn glyphs' pixels are: descenders below the
// baseline (the underscore, "g", brackets) count, blank text measures empty.
TEST_F(KitGraphics, BitmapStringBoxIsTheDrawnGlyphsExtent) {
    // The blank strings " " and "" draw no glyph quads and take the empty-box branch.
    const char* texts[] = {"SPACETRACK_URL", "gjpqy", "(x)", "A", "AB\nA", "a b", " ", ""};
    for (const char* text : texts) {
        rec->reset();
        ofDrawBitmapString(text, 612.4f, 400.6f);
        const ofRectangle box = ofGetBitmapStringBox(text, 612.4f, 400.6f);
        // The box is compared against the snapped anchor the renderer received, not the raw 612.4
        // and 400.6.
        const ofVec3f anchor = rec->ofKind(ofDrawRecord::Text).at(0)->points[0];
        const std::vector<float>& q = rec->lastQuads;
        if (q.empty()) {
            EXPECT_EQ(box.width, 0) << text;
            EXPECT_EQ(box.height, 0) << text;
            EXPECT_EQ(box.x, anchor.x) << text;
            EXPECT_EQ(box.y, anchor.y) << text;
            continue;
        }
        // Steps through every vertex, four floats apart, to get the extent of all quads together.
        float minX = q[0], maxX = q[0], minY = q[1], maxY = q[1];
        for (size_t i = 0; i < q.size(); i += 4) {
            minX = std::min(minX, q[i]);
            maxX = std::max(maxX, q[i]);
            minY = std::min(minY, q[i + 1]);
            maxY = std::max(maxY, q[i + 1]);
        }
        // Exact equality, so the box must be computed from the same snapped anchor and glyph
        // geometry as the drawing.
        EXPECT_EQ(box.getMinX(), anchor.x + minX) << text;
        EXPECT_EQ(box.getMaxX(), anchor.x + maxX) << text;
        EXPECT_EQ(box.getMinY(), anchor.y + minY) << text;
        EXPECT_EQ(box.getMaxY(), anchor.y + maxY) << text;
    }
    // The underscore and the descenders reach below the baseline.
    EXPECT_GT(ofGetBitmapStringBox("_", 0, 100).getMaxY(), 100);
    EXPECT_GT(ofGetBitmapStringBox("g", 0, 100).getMaxY(), 100);
    EXPECT_LE(ofGetBitmapStringBox("A", 0, 100).getMaxY(), 100);
}

TEST_F(KitGraphics, ArbTexDecidesTextureExtentsAndBindCarriesTheFlip) {
    const unsigned char px[2 * 2 * 3] = {};
    ofTexture arb;
    arb.loadData(px, 2, 2, 3);
    // With the default rectangular textures, the coordinate extent is the pixel height, here 2.
    EXPECT_EQ(arb.getTextureData().tex_t, 2);
    ofDisableArbTex();
    ofTexture norm;
    norm.loadData(px, 2, 2, 3);
    // After ofDisableArbTex, the extents become normalised, so both u and v reach 1.
    EXPECT_EQ(norm.getTextureData().tex_t, 1);
    EXPECT_EQ(norm.getTextureData().tex_u, 1);
    // The flip flag is changed on the texture data after loading; bind must copy it into the draw
    // state as it is at that moment.
    norm.getTextureData().bFlipTexture = true;
    norm.bind();
    EXPECT_EQ(ofGetDrawState().boundTexture, norm.getTextureData().textureID);
    EXPECT_TRUE(ofGetDrawState().boundTextureFlipped);
    norm.unbind();
    EXPECT_EQ(ofGetDrawState().boundTexture, 0u);
}

TEST_F(KitGraphics, FramebufferBeginSetsItsScreenAndEndRestoresTheWindows) {
    ofFbo fbo;
    fbo.allocate(200, 100);
    ofTranslate(7, 8);
    ofMat4 projection = ofGetDrawState().projection;
    fbo.begin();
    EXPECT_EQ(ofGetViewportWidth(), 200);
    EXPECT_EQ(ofGetViewportHeight(), 100);
    // While the buffer is bound, its own pixels map one to one: the far corner (200, 100) lands at
    // (200, 100).
    ofVec3f corner = toWindow({200, 100, 0}, 200, 100);
    EXPECT_NEAR(corner.x, 200, 1e-2);
    EXPECT_NEAR(corner.y, 100, 1e-2);
    fbo.end();
    EXPECT_EQ(ofGetViewportWidth(), 1024);
    // end puts back the window's projection and the (7, 8) modelview translation that was set
    // before begin.
    EXPECT_TRUE(sameMatrix(projection, ofGetDrawState().projection));
    expectNear(ofGetDrawState().modelview.transformPoint({0, 0, 0}), {7, 8, 0});
}

namespace {
struct FrameProbe : ofBaseApp {
    std::vector<uint64_t> updateFrames;
    // The mutable is needed because draw is const and still has to append.
    mutable std::vector<uint64_t> drawFrames;   // a probe of when draw runs
    std::vector<double> lastFrameTimes;
    void update() override {
        updateFrames.push_back(ofGetFrameNum());
        lastFrameTimes.push_back(ofGetLastFrameTime());
    }
    void draw() const override { drawFrames.push_back(ofGetFrameNum()); }
};
}  // namespace

TEST(KitClock, FrameClockIsSteadyAcrossUpdateAndDraw) {
    ofManualClock clock;
    clock.micros = 5'000'000;
    // The manual clock replaces the system time, so every frame time below is exactly what
    // advanceMillis sets.
    ofSetTimeSource(&clock);
    ofSetFrameRate(60);
    ofResetFrameClock();
    FrameProbe app;
    for (int i = 0; i < 4; ++i) {
        ofStepFrame(app);
        clock.advanceMillis(20);
    }
    // The frame number stays the same between a frame's update and its draw.
    EXPECT_EQ(app.updateFrames, (std::vector<uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(app.drawFrames, app.updateFrames);
    // The first frame has nothing to measure and reports the target period.
    EXPECT_DOUBLE_EQ(app.lastFrameTimes[0], 1.0 / 60);
    EXPECT_DOUBLE_EQ(app.lastFrameTimes[1], 0.020);
    // The shown rate moves smoothly from 60 towards the measured 50.
    float rate = ofGetFrameRate();
    EXPECT_LT(rate, 60);
    EXPECT_GT(rate, 50);
    for (int i = 0; i < 200; ++i) {
        ofStepFrame(app);
        clock.advanceMillis(20);
    }
    EXPECT_NEAR(ofGetFrameRate(), 50, 0.01);
    // A late frame made up by two quick ones still reads as the true 60, not more.
    for (int i = 0; i < 300; ++i) {
        ofStepFrame(app);
        clock.advanceMillis(i % 3 == 0 ? 30 : 10);
    }
    EXPECT_NEAR(ofGetFrameRate(), 60, 5);

    // Elapsed time starts at the installation of a source.
    EXPECT_EQ(ofGetElapsedTimeMillis(), 204u * 20u + 100u * 50u);
    // Installing the same source again restarts elapsed time at zero.
    ofSetTimeSource(&clock);
    EXPECT_EQ(ofGetElapsedTimeMillis(), 0u);
    clock.advanceMillis(1500);
    EXPECT_EQ(ofGetElapsedTimeMillis(), 1500u);
    EXPECT_FLOAT_EQ(ofGetElapsedTimef(), 1.5f);
    // Putting back the system clock and resetting the frame clock keeps the manual clock from
    // reaching later tests.
    ofSetTimeSource(nullptr);
    ofResetFrameClock();
}

TEST(KitClock, SystemClockIsMonotonicMicroseconds) {
    ofSetTimeSource(nullptr);
    uint64_t a = ofGetSystemTimeMicros();
    // Two reads in a row must never go backwards and must be far less than a second apart, which
    // also rules out a unit coarser than microseconds.
    uint64_t b = ofGetSystemTimeMicros();
    EXPECT_GE(b, a);
    EXPECT_LT(b - a, 1'000'000u);
}
