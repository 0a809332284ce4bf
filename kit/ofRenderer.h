#pragma once
// The one drawing interface. Every call of the graphics layer (ofDrawLine,
// ofDrawCircle, fonts, images, paths, meshes) ends here, so a test can install
// a RecordingRenderer and run update/draw without a window or GL, and a real
// window uses the batching GlRenderer.
//
// Shapes arrive in object space together with the current draw state (colour,
// fill, line width, modelview matrix ...). The GL renderer transforms vertices
// on the CPU and appends them to vertex arrays, so a colour or matrix change
// is not a flush; only real GL state changes (texture, blend, depth, line width,
// lighting, projection, target) flush the batch.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ofMatrix.h"
#include "ofTypes.h"

struct ofDrawState {
    ofMat4 modelview;               // object -> eye (the graphics layer's matrix stack top)
    ofMat4 projection;              // eye -> clip
    ofColor color{255, 255, 255, 255};
    bool fill = true;
    float lineWidth = 1;
    ofRectMode rectMode = OF_RECTMODE_CORNER;
    ofBlendMode blendMode = OF_BLENDMODE_ALPHA;
    bool smoothing = false;
    int circleResolution = 20;
    bool depthTest = false;
    bool lighting = false;
    unsigned boundTexture = 0;      // texture bound with ofTexture::bind, 0 none
    bool boundTextureFlipped = false; // the bound texture is sampled with v turned upside down
};

// One vertex of a mesh drawn with lighting and texture (the globe).
struct ofMeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

struct ofLightState {
    bool enabled = false;
    ofVec3f eyePosition;            // already transformed by the modelview of its enable call
    ofColor diffuse{255, 255, 255}, specular{255, 255, 255}, ambient{0, 0, 0};
};

struct ofMaterialState {
    bool active = false;
    ofColor ambient{51, 51, 51}, diffuse{204, 204, 204}, specular{0, 0, 0}, emissive{0, 0, 0};
    float shininess = 0;
};

class ofRenderer {
public:
    virtual ~ofRenderer() = default;

    // Frame and target. The loop calls beginFrame/endFrame around update+draw.
    virtual void beginFrame(int width, int height) { (void)width; (void)height; }
    virtual void endFrame() {}
    virtual void flush() {}
    // Hands what was drawn so far to the GPU (or a software rasteriser's threads), so that
    // it is drawn while the program prepares the rest of the frame. Changes no pixel.
    virtual void submit() {}
    virtual void clear(float r, float g, float b, float a, bool colour, bool depth) = 0;
    virtual void clearAlpha() = 0;   // alpha channel to 255, colour untouched

    // Primitives, in object space, drawn with `state`.
    virtual void line(const ofDrawState& state, const ofVec3f& a, const ofVec3f& b) = 0;
    virtual void rectangle(const ofDrawState& state, float x, float y, float z, float w, float h) = 0; // (x,y) top-left
    virtual void ellipse(const ofDrawState& state, float cx, float cy, float cz, float w, float h) = 0;   // a circle is w == h
    virtual void polyline(const ofDrawState& state, const std::vector<ofVec3f>& points, bool closed) = 0;
    virtual void triangles(const ofDrawState& state, const std::vector<ofVec3f>& vertices, const ofColor& color) = 0;
    // Text: glyph quads (x,y,u,v per vertex, 6 per glyph) on an atlas texture. The string and
    // its baseline origin are passed too so a recording can assert on what was written.
    virtual void text(const ofDrawState& state, const std::string& s, float x, float y,
                      unsigned atlasTexture, const std::vector<float>& quadXYUV) = 0;
    // A textured quad (images, frame buffers); u/v are the corner texture coordinates.
    virtual void texturedQuad(const ofDrawState& state, unsigned texture, float x, float y, float z,
                              float w, float h, float u0, float v0, float u1, float v1) = 0;
    // closed: the mesh bounds a convex solid wound counter-clockwise seen from outside, and
    // its faces turned away from the viewer, hidden behind the others, are to be skipped.
    virtual void mesh(const ofDrawState& state, const std::vector<ofMeshVertex>& vertices,
                      const std::vector<uint32_t>& indices, const ofMaterialState& material,
                      const std::vector<ofLightState>& lights, const ofColor& globalAmbient,
                      bool smoothLighting, bool closed) = 0;

    // Resources. Pixels are tightly packed rows, top row first.
    virtual unsigned createTexture(int w, int h, int channels, const unsigned char* pixels, bool repeat) = 0;
    virtual void updateTexture(unsigned tex, int x, int y, int w, int h, int channels, const unsigned char* pixels) = 0;
    virtual void deleteTexture(unsigned tex) = 0;
    // Wrap modes as GL constants (GL_REPEAT, GL_CLAMP_TO_EDGE).
    virtual void setTextureWrap(unsigned tex, int wrapS, int wrapT) { (void)tex; (void)wrapS; (void)wrapT; }
    // Filters as GL constants (GL_NEAREST, GL_LINEAR).
    virtual void setTextureFilter(unsigned tex, int minFilter, int magFilter) {
        (void)tex;
        (void)minFilter;
        (void)magFilter;
    }
    // Frame buffer with colour and depth; returns an id whose colour texture is fboTexture(id).
    virtual unsigned createFramebuffer(int w, int h) = 0;
    virtual unsigned framebufferTexture(unsigned fbo) = 0;
    virtual void bindFramebuffer(unsigned fbo, int w, int h) = 0;   // 0 = the window
    // Copies the current target's pixels (from its bottom-left corner, the buffer's size)
    // into the colour of frame buffer `fbo`, unchanged: drawn back at its own size, the
    // buffer then shows exactly what the target showed.
    virtual void copyTargetToFramebuffer(unsigned fbo) = 0;
    virtual void deleteFramebuffer(unsigned fbo) = 0;
};

// The renderer every drawing call goes to. Defaults to a RecordingRenderer until
// the window installs its GL renderer.
ofRenderer& ofGetRenderer();
void ofSetRenderer(std::shared_ptr<ofRenderer> renderer);
// Grows by one with every ofSetRenderer: resources made on an earlier renderer
// (atlases, textures) are stale when it differs from the value seen at creation.
uint64_t ofGetRendererGeneration();
