#pragma once
// Off-screen frame buffer with colour (RGBA) and depth attachments.
#include <cstdint>
#include <utility>
#include <vector>

#include "ofImage.h"

constexpr int OF_GL_RGBA = 0x1908;

class ofFbo {
public:
    ofFbo() = default;
    ~ofFbo();
    ofFbo(const ofFbo&) = delete;
    ofFbo& operator=(const ofFbo&) = delete;

    void allocate(int width, int height, int internalFormat = OF_GL_RGBA, int numSamples = 0);
    bool isAllocated() const { return id_ != 0; }
    // Whether the buffer belongs to the renderer in use: after ofSetRenderer it must be
    // allocated again (the old renderer's id means nothing to the new one).
    bool isOnCurrentRenderer() const;
    // Draws into the buffer; begin sets up the default screen for its size.
    void begin(bool setupScreen = true);
    void end();
    // Takes what the current target (the window) shows into the buffer, pixel for pixel:
    // a picture drawn once into the window and kept, with no second rendering that a
    // rasteriser could place a pixel differently in.
    void loadScreenData();
    // Drawn upright, at (x, y) as the current rect mode places it.
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;
    // Drawn as draw(x, y) but only its given bands of rows (top, bottom; the buffer's own
    // pixels, top first): for a buffer transparent outside them the same picture at a
    // fraction of the work.
    void drawInRows(float x, float y, const std::vector<std::pair<int, int>>& rows) const;
    float getWidth() const { return (float)width_; }
    float getHeight() const { return (float)height_; }
    ofTexture& getTexture() { return texture_; }

private:
    void release();
    unsigned id_ = 0;
    uint64_t generation_ = 0;   // ofGetRendererGeneration() at allocation
    int width_ = 0, height_ = 0;
    ofTexture texture_;
};
