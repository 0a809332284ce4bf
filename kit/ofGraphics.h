#pragma once
// Drawing state (colour, fill, line width, rect mode, blending, smoothing,
// circle resolution), the style and matrix stacks, screen set-ups and the
// primitive calls. Thin: each call updates the state or hands a shape to
// ofGetRenderer().
#include <string>

#include "ofRenderer.h"
#include "ofTypes.h"

// The state the next primitive is drawn with.
const ofDrawState& ofGetDrawState();

// Colour (alpha 0-255).
void ofSetColor(const ofColor& c);
void ofSetColor(const ofColor& c, int alpha);
void ofSetColor(int r, int g, int b, int a = 255);
void ofSetColor(int gray);
void ofFill();
void ofNoFill();
void ofSetLineWidth(float w);
void ofSetRectMode(ofRectMode mode);   // affects rectangles, images and frame buffers, not circles
void ofSetCircleResolution(int res);
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
void ofEnableBlendMode(ofBlendMode mode);
void ofEnableSmoothing();
void ofDisableSmoothing();
void ofEnableAntiAliasing();
void ofDisableAntiAliasing();

// Style push/pop saves and re-applies colour (with alpha), fill, line width,
// rect mode, blend mode, smoothing and circle resolution. Depth test and
// lighting are not style.
void ofPushStyle();
void ofPopStyle();

// Matrix push/pop saves the modelview only.
void ofPushMatrix();
void ofPopMatrix();

// Scoped forms of the pairs above: the style (or modelview) in force when the guard is
// made comes back when it goes out of scope, on every way out of the block.
class ofScopedStyle {
public:
    ofScopedStyle() { ofPushStyle(); }
    ~ofScopedStyle() { ofPopStyle(); }
    ofScopedStyle(const ofScopedStyle&) = delete;
    ofScopedStyle& operator=(const ofScopedStyle&) = delete;
};

class ofScopedMatrix {
public:
    ofScopedMatrix() { ofPushMatrix(); }
    ~ofScopedMatrix() { ofPopMatrix(); }
    ofScopedMatrix(const ofScopedMatrix&) = delete;
    ofScopedMatrix& operator=(const ofScopedMatrix&) = delete;
};
void ofTranslate(float x, float y, float z = 0);
void ofTranslate(const ofVec3f& p);
void ofRotate(float degrees);                                  // about the screen normal (z)
void ofRotate(float degrees, float x, float y, float z);
void ofRotateX(float degrees);
void ofRotateY(float degrees);
void ofRotateZ(float degrees);
void ofScale(float x, float y, float z = 1);
void ofLoadIdentityMatrix();
// Replace the modelview or the projection outright (frame buffers restore the screen with these).
void ofLoadMatrix(const ofMat4& modelview);
void ofLoadProjectionMatrix(const ofMat4& projection);

// Screen set-ups. The default (run by the loop before every draw, and by an
// frame buffer's begin) is ofSetupScreenPerspective(-1, -1, 60, 0, 0):
// 60 degree field of view, y down, the z = 0 plane 1:1 with pixels.
// -1 for width/height means the current target's size; 0 for near/far means derived.
void ofSetupScreen();
void ofSetupScreenPerspective(float width = -1, float height = -1, float fovDeg = 60, float nearDist = 0, float farDist = 0);
void ofSetupScreenOrtho(float width = -1, float height = -1, float nearDist = -1, float farDist = 1);
// Size of the current target (window or bound frame buffer); 0 means the window's size.
void ofSetViewportSize(int width, int height);
int ofGetViewportWidth();
int ofGetViewportHeight();

// Depth and lighting (not style).
void ofEnableDepthTest();
void ofDisableDepthTest();
void ofEnableLighting();
void ofDisableLighting();
bool ofGetLightingEnabled();
void ofSetSmoothLighting(bool smooth);
void ofSetGlobalAmbientColor(const ofColor& c);

// Clearing.
void ofBackground(const ofColor& c);
void ofBackground(int r, int g, int b, int a = 255);
void ofBackground(int gray);
void ofClear(float r, float g, float b, float a = 0);
void ofClear(const ofColor& c);
void ofClearAlpha();
// Hands what was drawn so far to the GPU or the software rasteriser, which then draws it
// while the program prepares the rest of the frame; the picture is the same.
void ofSubmitDrawing();
void ofClearDepth();   // depth buffer only, through the renderer (safe without a window)

// Primitives.
void ofDrawLine(float x1, float y1, float x2, float y2);
void ofDrawLine(float x1, float y1, float z1, float x2, float y2, float z2);
void ofDrawLine(const ofVec3f& a, const ofVec3f& b);
void ofDrawRectangle(float x, float y, float w, float h);
void ofDrawRectangle(float x, float y, float z, float w, float h);
void ofDrawRectangle(const ofRectangle& r);
void ofDrawCircle(float x, float y, float radius);
void ofDrawCircle(float x, float y, float z, float radius);
void ofDrawCircle(const ofVec3f& p, float radius);
void ofDrawEllipse(float x, float y, float w, float h);
void ofDrawEllipse(float x, float y, float z, float w, float h);

// The kit's 8x13 bitmap font: 8 px advance, baseline at y, '\n' starts a new line.
void ofDrawBitmapString(const std::string& text, float x, float y);
void ofDrawBitmapString(const std::string& text, float x, float y, float z);
void ofDrawBitmapString(const std::string& text, const ofVec3f& p);
// Where the pixels of ofDrawBitmapString (text, x, y) lie, under a modelview that only
// moves by whole pixels: the glyphs' real extent, descenders included, not the 8 x 13
// cell. Text without ink gives an empty box at the (rounded) anchor.
ofRectangle ofGetBitmapStringBox(const std::string& text, float x, float y);

// Normalised (0..1) texture coordinates once disabled; the default is on (pixel coordinates).
void ofDisableArbTex();
void ofEnableArbTex();
bool ofGetUsingArbTex();

// Texture used by following meshes (ofTexture::bind / unbind); 0 unbinds.
void ofBindTexture(unsigned texture, bool flipV);
void ofUnbindTexture();

// Resets every drawing state and stack to its start value (tests, new window).
void ofResetGraphicsState();
