// The globe and the dot grid without a window: spin speeds and dead-zone flags
// from the mouse, the accumulated spin ofApp reads, the outlines, and how the
// dot columns scroll and wrap. The Earth map is not needed: a missing image
// leaves an untextured sphere; one test writes maps of its own to see when set-up reads one.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DotColumn.h"
#include "EarthGlobe.h"
#include "ofMain.h"
#include "ofRecordingRenderer.h"
#include "test_files.h"

namespace {

// The program's palette with its highlight and accent replaced by pure red and green, so
// that a test can tell those roles from the greys.
const Palette testPalette =
    Palette().with(PaletteRole::Highlight, ofColor(255, 0, 0)).with(PaletteRole::Accent, ofColor(0, 255, 0));

class EarthGlobeTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_shared<ofRecordingRenderer>();
        ofSetRenderer(rec);
        ofResetGraphicsState();
        ofSetWindowSize(1600, 1000);
        ofSetDataPathRoot(root.path());   // an empty data root: no Earth map
        testing::internal::CaptureStderr();
        globe.setup(radius, testPalette);
        testing::internal::GetCapturedStderr();
    }
    void updateWithMouse(int mx, int my, bool selected, float kmPerPx, float frameTimeFactor = 1) {
        ofSetMousePosition(mx, my);
        globe.update(radius, center, 0.05f * kmPerPx, frameTimeFactor, selected, kmPerPx);
    }

    std::shared_ptr<ofRecordingRenderer> rec;
    const TempFolder root;   // removed with the fixture
    EarthGlobe globe;
    const float radius = 320;                  // dead zone: 40 px either side of the centre
    const ofVec3f center{800, 500, 0};
};

TEST_F(EarthGlobeTest, SetupSetsSpheresLightsAndGlobalState) {
    EXPECT_EQ(globe.sphere.getResolution(), 24);
    EXPECT_EQ(globe.detailedSphere.getResolution(), 180);
    EXPECT_FLOAT_EQ(globe.sphere.getRadius(), radius);
    EXPECT_FLOAT_EQ(globe.detailedSphere.getRadius(), radius);
    EXPECT_EQ(ofGetGlobalAmbientColor(), ofColor(204));
    EXPECT_FALSE(ofGetUsingArbTex());
    EXPECT_TRUE(ofGetSmoothLighting());
    EXPECT_TRUE(globe.isMouseLeftOfDeadZone);
    EXPECT_FALSE(globe.isMouseRightOfDeadZone);
    EXPECT_EQ(globe.detailedMaterial.state().ambient, ofColor(50));
    EXPECT_EQ(globe.material.state().ambient, ofColor(204));
    EXPECT_FLOAT_EQ(globe.material.state().shininess, 50);
}

// An Earth map of the given size, one colour, where set-up reads it.
void writeEarthMap(const std::string& root, int width, int height) {
    ASSERT_TRUE(std::filesystem::create_directories(root + "/img") || std::filesystem::is_directory(root + "/img"));
    FIBITMAP* bmp = FreeImage_Allocate(width, height, 24);
    ASSERT_NE(bmp, nullptr);
    const std::string path = root + "/img/earthHeightMap1k_opaque.png";
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, bmp, path.c_str(), 0));
    FreeImage_Unload(bmp);
}

// Set-up runs again in the frame that takes new data: the map is read by the first set-up
// that finds it and kept by later ones (a map put there since is not read), while the rest
// of set-up runs each time.
TEST_F(EarthGlobeTest, SetupReadsTheEarthMapOnlyUntilItIsLoaded) {
    ASSERT_EQ(globe.earthTexture, nullptr);   // the fixture's set-up found no map
    writeEarthMap(root.path(), 8, 4);
    globe.setup(radius, testPalette);         // the failed load is tried again
    ASSERT_NE(globe.earthTexture, nullptr);
    EXPECT_EQ(globe.earthImage.getWidth(), 8);
    const ofTexture* texture = globe.earthTexture;
    const unsigned textureId = texture->getTextureData().textureID;

    writeEarthMap(root.path(), 16, 8);
    globe.isMouseLeftOfDeadZone = false;
    globe.isMouseRightOfDeadZone = true;
    globe.setup(2 * radius, testPalette);
    EXPECT_EQ(globe.earthImage.getWidth(), 8) << "the map was read again";
    EXPECT_EQ(globe.earthTexture, texture);
    EXPECT_EQ(globe.earthTexture->getTextureData().textureID, textureId);
    EXPECT_TRUE(globe.earthTexture->getTextureData().bFlipTexture);
    // The rest of set-up ran again.
    EXPECT_FLOAT_EQ(globe.sphere.getRadius(), 2 * radius);
    EXPECT_FLOAT_EQ(globe.detailedSphere.getRadius(), 2 * radius);
    EXPECT_TRUE(globe.isMouseLeftOfDeadZone);
    EXPECT_FALSE(globe.isMouseRightOfDeadZone);
    EXPECT_FALSE(ofGetUsingArbTex());
}

TEST_F(EarthGlobeTest, SpinAndSideFlagsFollowTheMouse) {
    struct Case { const char* name; bool selected; int mx, my; float spinX, spinY; bool left, right; };
    const Case cases[] = {
        {"selected, at the dead zone's right edge", true, 840, 500, 0, 0, false, false},
        {"selected, at the dead zone's left edge", true, 760, 500, 0, 0, false, false},
        {"selected, right window edge", true, 1600, 500, 0.5f, 0, false, true},
        {"selected, halfway right", true, 1220, 300, 0.25f, 0, false, true},
        {"selected, left window edge", true, 0, 900, -0.5f, 0, true, false},
        {"free, at the centre", false, 800, 500, 0, 0, true, false},
        {"free, right window edge", false, 1600, 500, 0.25f, 0, true, false},
        {"free, top window edge", false, 800, 0, 0, -0.25f, true, false},
        {"free, bottom left corner", false, 0, 1000, -0.25f, 0.25f, true, false},
    };
    for (float kmPerPx : {18.0f, 90.0f, 570.0f}) {       // the zoom cancels out
        for (float ftf : {1.0f, 2.0f}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << " at " << kmPerPx << " km/px, factor " << ftf);
                globe.spinSpeedY = 0;
                globe.isMouseLeftOfDeadZone = true;      // as set-up leaves them
                globe.isMouseRightOfDeadZone = false;
                updateWithMouse(c.mx, c.my, c.selected, kmPerPx, ftf);
                EXPECT_NEAR(globe.spinSpeedX, c.spinX * ftf, 1e-5);
                EXPECT_NEAR(globe.spinSpeedY, c.spinY * ftf, 1e-5);
                EXPECT_EQ(globe.isMouseLeftOfDeadZone, c.left);
                EXPECT_EQ(globe.isMouseRightOfDeadZone, c.right);
            }
        }
    }
}

TEST_F(EarthGlobeTest, SideFlagsAndVerticalSpinKeepTheirValuesOutsideTheirMode) {
    updateWithMouse(1600, 500, true, 18);
    ASSERT_TRUE(globe.isMouseRightOfDeadZone);
    updateWithMouse(0, 0, false, 18);          // no selection: flags untouched
    EXPECT_TRUE(globe.isMouseRightOfDeadZone);
    EXPECT_FALSE(globe.isMouseLeftOfDeadZone);
    const float spinY = globe.spinSpeedY;
    ASSERT_NE(spinY, 0);
    updateWithMouse(0, 1000, true, 18);        // selection: vertical spin untouched
    EXPECT_EQ(globe.spinSpeedY, spinY);
    EXPECT_TRUE(globe.isMouseLeftOfDeadZone);
}

TEST_F(EarthGlobeTest, DetailedSpinAccumulatesForTheOrbitTilt) {
    updateWithMouse(1600, 500, true, 90);      // 0.5 degrees per frame
    for (int n = 0; n < 40; ++n) {   // 40 frames that draw the main-view sphere
        globe.updateShown(true);
        globe.draw(radius, true, true);
    }
    EXPECT_NEAR(globe.detailedSphere.getOrientationEuler().y, 20, 1e-2);
    EXPECT_EQ(globe.detailedSphere.getPosition(), center);
    // The start-screen sphere has not turned.
    EXPECT_NEAR(globe.sphere.getOrientationEuler().y, 0, 1e-6);
}

TEST_F(EarthGlobeTest, DrawLeavesDepthAndLightingOffAndDrawsOutlinesOnRequest) {
    updateWithMouse(1000, 500, false, 18);
    struct Case { bool outlines, detailed; size_t ellipses; };
    for (const Case& c : {Case{false, false, 0}, Case{true, true, 2}}) {
        SCOPED_TRACE(c.detailed);
        globe.updateShown(c.detailed);
        rec->reset();
        globe.draw(radius, c.outlines, c.detailed);
        EXPECT_EQ(rec->ofKind(ofDrawRecord::Mesh).size(), 1u);
        const auto circles = rec->ofKind(ofDrawRecord::Ellipse);
        ASSERT_EQ(circles.size(), c.ellipses);
        for (const auto* e : circles) {
            EXPECT_NEAR(e->points[0].x, center.x, 1e-3);
            EXPECT_NEAR(e->points[0].y, center.y, 1e-3);
            EXPECT_EQ(e->color, ofColor(102));
            EXPECT_FALSE(e->fill);
        }
        EXPECT_FALSE(ofGetDrawState().depthTest);
        EXPECT_FALSE(ofGetLightingEnabled());
    }
}

TEST(DotColumn, StartsAtZeroUnlessAFlagIsSet) {
    struct Case { bool left, right; float x; };
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 50}, Case{false, true, 50}}) {
        EXPECT_EQ(DotColumn(c.left, c.right, 50).x, c.x);
    }
    DotColumn col(false, false, 50);
    col.setX(90);
    EXPECT_EQ(col.x, 90);
}

TEST(DotColumn, ScrollsAwayFromTheMouseAndWrapsWithinOneGridWidth) {
    ofSetWindowSize(1600, 1000);
    // 10 columns 30 px apart: one grid width is 300 px. Dead zone 40 px either side of 800.
    struct Case { const char* name; float x; int mx; bool left, right; float after; };
    const Case cases[] = {
        {"mouse right edge, moves left", 100, 1600, false, true, 97},
        {"at 0 moving left jumps forward first", 0, 1600, false, true, 297},
        {"below 0 moving left jumps forward first", -2, 1600, false, true, 295},
        {"mouse left edge, moves right", 100, 0, true, false, 103},
        {"at the grid width moving right drops back first", 300, 0, true, false, 3},
        {"halfway to the left edge", 100, 380, true, false, 101.5f},
        {"in the dead zone: wraps, no step", 300, 800, true, false, 0},
        {"no flag: stays", 100, 1600, false, false, 100},
    };
    for (float kmPerPx : {18.0f, 570.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << kmPerPx);
            DotColumn col(true, false, c.x);
            ofSetMousePosition(c.mx, 500);
            col.update(800, 0.05f * kmPerPx, 320, c.left, c.right, kmPerPx, 10, 30);
            EXPECT_NEAR(col.x, c.after, 1e-4);
        }
    }
}

TEST(DotColumn, DrawsRowsFromZeroBelowTheWindowHeight) {
    auto rec = std::make_shared<ofRecordingRenderer>();
    ofSetRenderer(rec);
    ofResetGraphicsState();
    ofSetWindowSize(400, 90);
    DotColumn col(true, false, 60);
    col.draw(30);
    const auto dots = rec->ofKind(ofDrawRecord::Ellipse);
    ASSERT_EQ(dots.size(), 3u);
    for (size_t n = 0; n < dots.size(); ++n) {
        EXPECT_EQ(dots[n]->points[0], ofVec3f(60, 30.0f * n, 0));
        EXPECT_EQ(dots[n]->points[1].x, 2);
    }
    rec->reset();
    col.draw(0);   // no spacing: nothing, and no endless loop
    EXPECT_TRUE(rec->records.empty());
}

}  // namespace
