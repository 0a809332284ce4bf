#pragma once
// The application base class, the run loop, the window and its input.
#include <memory>
#include <string>

#include "ofTypes.h"

class ofBaseApp {
public:
    virtual ~ofBaseApp() = default;
    virtual void setup() {}
    virtual void update() {}
    // Draw only draws: what a frame shows is decided in update.
    virtual void draw() const {}
    virtual void exit() {}
    virtual void windowResized(int w, int h) { (void)w; (void)h; }
    virtual void keyPressed(int key) { (void)key; }
    virtual void keyReleased(int key) { (void)key; }
    virtual void mouseMoved(int x, int y) { (void)x; (void)y; }
    virtual void mouseDragged(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void mousePressed(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void mouseReleased(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void mouseScrolled(int x, int y, float sx, float sy) { (void)x; (void)y; (void)sx; (void)sy; }
    virtual void mouseEntered(int x, int y) { (void)x; (void)y; }
    virtual void mouseExited(int x, int y) { (void)x; (void)y; }
};

// Asks for the window: mode OF_FULLSCREEN (1) sizes it to the monitor and
// switches it to full screen. Nothing opens until ofRunApp.
void ofSetupOpenGL(int width, int height, ofWindowMode mode);
// Opens the window, calls setup once, then per frame update, draw, event
// polling, paced to the frame rate. ESC, window close, SIGINT, SIGTERM and SIGHUP end
// the loop; exit is called once. Takes ownership of the app. Returns the exit
// status: the one given to ofExit, else 0; 1 when the window or its GL context
// cannot be made (said on standard error, and neither setup nor exit runs).
int ofRunApp(ofBaseApp* app);
int ofRunApp(std::shared_ptr<ofBaseApp> app);
// Ends the loop after the current frame.
void ofExit(int status = 0);

// Window and mouse. These are plain state, settable by tests through ofSetWindowSize / ofSetMousePosition.
int ofGetWidth();
int ofGetHeight();
int ofGetWindowWidth();
int ofGetWindowHeight();
int ofGetMouseX();
int ofGetMouseY();
void ofSetWindowSize(int width, int height);     // also used by tests without a window
void ofSetMousePosition(int x, int y);           // tests without a window
void ofToggleFullscreen();
void ofSetFullscreen(bool full);
bool ofIsFullscreen();
void ofShowCursor();
void ofHideCursor();
void ofSetVerticalSync(bool sync);

// Drives one frame of an app without a window (tests, benchmarks): advances the
// frame clock, then update and draw.
void ofStepFrame(ofBaseApp& app);
