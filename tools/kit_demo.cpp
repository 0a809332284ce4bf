// A small program on the kit that draws known shapes at known places, for the
// window test: it takes a screenshot and checks pixels, and reads what this
// program reports on standard error (its first frames drawn, events, frame rate, exit). Nothing goes to
// standard output, so the test can also check that the kit writes nothing there.
//
//   kit_demo [--seconds S] [--window]
// It asks for an 800x600 window in full-screen mode, so the window takes the
// monitor's size; "f" toggles full screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ofMain.h"

namespace {

class Demo : public ofBaseApp {
public:
    double seconds = 3;
    int exitCalls = 0;

    void setup() override {
        ofSetFrameRate(60);
        ofSetVerticalSync(true);
        ofSetCircleResolution(60);
        // The lit sphere: lit from the front-left.
        light.setPosition(600 - 400, 650, 300);
        material.setDiffuseColor(ofColor(255, 255, 255));
        sphere.setPosition(600, 650, 0);
        std::fprintf(stderr, "window %dx%d\n", ofGetWidth(), ofGetHeight());
        // A 2x2 texture: red, green / blue, white (rows top first).
        const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        ofDisableArbTex();
        checker.loadData(px, 2, 2, 4);
        checker.setTextureWrap(OF_GL_CLAMP_TO_EDGE, OF_GL_CLAMP_TO_EDGE);
        // A frame buffer: blue with a white top-left quarter, to show it is drawn upright.
        fbo.allocate(100, 100);
        fbo.begin();
        ofClear(0, 0, 255, 255);
        ofFill();
        ofSetColor(255);
        ofDrawRectangle(0, 0, 50, 50);
        fbo.end();
        sphere.setRadius(60);
        sphere.setResolution(32);
        light.setDiffuseColor(ofColor(255, 255, 255));
        light.setSpecularColor(ofColor(0, 0, 0));
        ofSetGlobalAmbientColor(ofColor(0, 0, 0));
        ofSetSmoothLighting(true);
        startMicros = ofGetElapsedTimeMicros();
    }

    void update() override {
        updateFrame = ofGetFrameNum();
        // The first frames are on the screen: a test can look at them now.
        if (updateFrame == 3) std::fprintf(stderr, "3 frames drawn\n");
        double elapsed = (ofGetElapsedTimeMicros() - startMicros) / 1e6;
        if (elapsed >= 1.0 && !reportedRate) {
            // Frames in the first second after set-up.
            std::fprintf(stderr, "fps first second %lu\n", (unsigned long)ofGetFrameNum());
            reportedRate = true;
            rateFrame0 = ofGetFrameNum();
            rateMicros0 = ofGetElapsedTimeMicros();
        }
        if (elapsed >= seconds) ofExit(0);
    }

    void draw() const override {
        if (ofGetFrameNum() != updateFrame) std::fprintf(stderr, "frame number changed between update and draw\n");
        ofBackground(50, 50, 50);
        ofFill();
        // Corner-mode rectangle: red over x 100..300, y 100..200.
        ofSetColor(255, 0, 0);
        ofDrawRectangle(100, 100, 200, 100);
        // Centre-mode rectangle: green over x 450..550, y 100..200.
        ofPushStyle();
        ofSetRectMode(OF_RECTMODE_CENTER);
        ofSetColor(0, 255, 0);
        ofDrawRectangle(500, 150, 100, 100);
        // Circles ignore the rect mode: blue disc centred on (200, 400).
        ofSetColor(0, 0, 255);
        ofDrawCircle(200, 400, 50);
        ofPopStyle();
        // White outline circle of radius 80 about (500, 400), width 1.
        ofPushStyle();
        ofNoFill();
        ofSetLineWidth(1);
        ofSetColor(255);
        ofDrawCircle(500, 400, 80);
        ofPopStyle();
        // Thick yellow horizontal line at y = 100 from x 700 to 900.
        ofPushStyle();
        ofSetLineWidth(5);
        ofSetColor(255, 255, 0);
        ofDrawLine(700, 100, 900, 100);
        ofPopStyle();
        // Rotation is clockwise on screen: the bar along +x turns to point down.
        ofPushMatrix();
        ofTranslate(300, 600);
        ofRotateZ(90);
        ofSetColor(255, 0, 255);
        ofDrawRectangle(0, -5, 100, 10);
        ofPopMatrix();
        // Bitmap text, baseline at y = 300.
        ofSetColor(255);
        ofDrawBitmapString("HELLO KIT", 700, 300);
        // The texture stretched over 100x100, tinted white (its own colours).
        ofSetColor(255);
        checker.draw(700, 400, 100, 100);
        // The frame buffer, upright.
        fbo.draw(850, 400);
        // A lit sphere under the ortho screen, lit from the front-left.
        ofPushMatrix();
        ofSetupScreenOrtho(ofGetWidth(), ofGetHeight(), -1000, 1000);
        ofEnableDepthTest();
        light.enable();
        ofEnableLighting();
        material.begin();
        ofSetColor(255);
        sphere.draw();
        material.end();
        ofDisableLighting();
        ofDisableDepthTest();
        ofSetupScreenPerspective(-1, -1, 60, 0, 0);
        ofPopMatrix();
    }

    void exit() override {
        ++exitCalls;
        // Frames rateFrame0 to the last one, each with its full period.
        uint64_t frames1 = ofGetFrameNum() - rateFrame0 + 1;
        double secs = (ofGetElapsedTimeMicros() - rateMicros0) / 1e6;
        if (reportedRate && secs > 0) std::fprintf(stderr, "fps measured %.2f\n", frames1 / secs);
        std::fprintf(stderr, "fps smoothed %.2f\n", ofGetFrameRate());
        std::fprintf(stderr, "exit called\n");
    }

    void keyPressed(int key) override {
        std::fprintf(stderr, "keyPressed %d\n", key);
        if (key == 'f') ofToggleFullscreen();
    }
    void keyReleased(int key) override { std::fprintf(stderr, "keyReleased %d\n", key); }
    void mouseMoved(int x, int y) override { std::fprintf(stderr, "mouseMoved %d %d\n", x, y); }
    void mouseDragged(int x, int y, int b) override { std::fprintf(stderr, "mouseDragged %d %d %d\n", x, y, b); }
    void mousePressed(int x, int y, int b) override { std::fprintf(stderr, "mousePressed %d %d %d\n", x, y, b); }
    void mouseReleased(int x, int y, int b) override { std::fprintf(stderr, "mouseReleased %d %d %d\n", x, y, b); }
    void windowResized(int w, int h) override { std::fprintf(stderr, "windowResized %d %d\n", w, h); }

private:
    ofTexture checker;
    ofFbo fbo;
    ofSpherePrimitive sphere;
    ofLight light;
    ofMaterial material;
    uint64_t startMicros = 0, rateMicros0 = 0, rateFrame0 = 0, updateFrame = 0;
    bool reportedRate = false;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    ofWindowMode mode = OF_FULLSCREEN;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--window")) mode = OF_WINDOW;
    }
    ofSetupOpenGL(800, 600, mode);
    std::fprintf(stderr, "size before the loop %dx%d\n", ofGetWidth(), ofGetHeight());
    auto* demo = new Demo;
    demo->seconds = seconds;
    return ofRunApp(demo);
}
