// The buffer of a kept layer (KeptLayer.h).
#include "KeptLayer.h"

#include "ofMain.h"

bool KeptLayerBuffer::ready(bool& remade) {
    const int w = ofGetWindowWidth(), h = ofGetWindowHeight();
    remade = false;
    if (fbo_.isOnCurrentRenderer() && (int)fbo_.getWidth() == w && (int)fbo_.getHeight() == h) return true;
    remade = true;
    fbo_.allocate(w, h, OF_GL_RGBA, 0);
    // Shown on a pixel-aligned quad of its own size: every texel lands on its pixel.
    fbo_.getTexture().setTextureMinMagFilter(OF_GL_NEAREST, OF_GL_NEAREST);
    return fbo_.isOnCurrentRenderer();
}

void KeptLayerBuffer::show() const {
    ofScopedStyle style;
    ofScopedMatrix matrix;
    ofLoadIdentityMatrix();
    ofDisableAlphaBlending();
    ofSetColor(255);
    ofSetRectMode(OF_RECTMODE_CORNER);
    fbo_.draw(0, 0);
}
