// Off-screen frame buffers: allocation, drawing into them and back to the
// screen, copying the screen in, and drawing their colour texture.
#include "ofFbo.h"

#include <vector>

#include "ofGraphics.h"
#include "ofRenderer.h"

namespace {
// What begin() replaced, restored by end(); frame buffers may nest.
struct Binding {
    unsigned fbo;
    int viewportW, viewportH;   // 0: the window
    ofMat4 projection, modelview;
};
std::vector<Binding> bindings;
unsigned currentFbo = 0;
int currentViewportW = 0, currentViewportH = 0;
}  // namespace

ofFbo::~ofFbo() { release(); }

bool ofFbo::isOnCurrentRenderer() const { return id_ != 0 && generation_ == ofGetRendererGeneration(); }

// Deletes the buffer on the renderer that made it; a buffer of an earlier renderer is
// only forgotten, so that its id never deletes a different buffer of the current one.
void ofFbo::release() {
    if (isOnCurrentRenderer()) ofGetRenderer().deleteFramebuffer(id_);
    texture_.clear();   // adopted, not owned: the renderer deletes it with the buffer
    id_ = 0;
}

void ofFbo::allocate(int width, int height, int, int) {
    release();
    if (width <= 0 || height <= 0) return;
    ofRenderer& r = ofGetRenderer();
    id_ = r.createFramebuffer(width, height);
    generation_ = ofGetRendererGeneration();
    width_ = width;
    height_ = height;
    // The renderer owns the colour texture; its rows are stored bottom first.
    texture_.adopt(r.framebufferTexture(id_), width, height, false);
    texture_.getTextureData().bFlipTexture = true;
}

void ofFbo::begin(bool setupScreen) {
    if (!id_) return;
    const ofDrawState& s = ofGetDrawState();
    bindings.push_back({currentFbo, currentViewportW, currentViewportH, s.projection, s.modelview});
    currentFbo = id_;
    currentViewportW = width_;
    currentViewportH = height_;
    ofGetRenderer().bindFramebuffer(id_, width_, height_);
    ofSetViewportSize(width_, height_);
    if (setupScreen) ofSetupScreen();
}

void ofFbo::end() {
    if (!id_ || bindings.empty()) return;
    Binding b = bindings.back();
    bindings.pop_back();
    currentFbo = b.fbo;
    currentViewportW = b.viewportW;
    currentViewportH = b.viewportH;
    ofSetViewportSize(b.viewportW, b.viewportH);
    ofGetRenderer().bindFramebuffer(b.fbo, ofGetViewportWidth(), ofGetViewportHeight());
    ofLoadProjectionMatrix(b.projection);
    ofLoadMatrix(b.modelview);
}

void ofFbo::loadScreenData() {
    if (isOnCurrentRenderer()) ofGetRenderer().copyTargetToFramebuffer(id_);
}

void ofFbo::drawInRows(float x, float y, const std::vector<std::pair<int, int>>& rows) const {
    if (!id_) return;
    texture_.drawInRows(x, y, (float)width_, (float)height_, rows);
}

void ofFbo::draw(float x, float y) const { draw(x, y, (float)width_, (float)height_); }

void ofFbo::draw(float x, float y, float w, float h) const {
    if (!id_) return;
    // ofTexture::draw honours the flip flag: the buffer shows upright.
    texture_.draw(x, y, w, h);
}
