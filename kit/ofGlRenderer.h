#pragma once
// The OpenGL 2.1 renderer (fixed function, reached through GLEW).
//
// Primitives are transformed to clip space on the CPU and appended to one
// client-side vertex array (position, texture coordinate, RGBA colour), drawn
// with one glDrawElements per batch: GL_LINES for lines and outlines,
// GL_TRIANGLES for fills, text and images. A colour or matrix change is only a
// vertex attribute, so it never flushes; the batch is drawn when the GL state
// it needs changes (primitive kind, texture, blending, depth test, line width,
// smoothing, target) or at the end of the frame. A filled rectangle of at most
// one pixel (the catalogue's tip marks) joins a line batch as a one-pixel line,
// so the line-and-tip pattern stays one batch and keeps its drawing order.
// Meshes with lights are drawn at once with the fixed-function lighting.
// Needs a current GL context for its whole life.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ofFacing.h"
#include "ofRenderer.h"

class ofGlRenderer : public ofRenderer {
public:
    ofGlRenderer();
    ~ofGlRenderer() override;

    void beginFrame(int width, int height) override;
    void endFrame() override;
    void flush() override;
    void submit() override;
    void clear(float r, float g, float b, float a, bool colour, bool depth) override;
    void clearAlpha() override;

    void line(const ofDrawState& s, const ofVec3f& a, const ofVec3f& b) override;
    void rectangle(const ofDrawState& s, float x, float y, float z, float w, float h) override;
    void ellipse(const ofDrawState& s, float cx, float cy, float cz, float w, float h) override;
    void polyline(const ofDrawState& s, const std::vector<ofVec3f>& points, bool closed) override;
    void triangles(const ofDrawState& s, const std::vector<ofVec3f>& v, const ofColor& c) override;
    void text(const ofDrawState& s, const std::string& str, float x, float y, unsigned atlas,
              const std::vector<float>& quads) override;
    void texturedQuad(const ofDrawState& s, unsigned tex, float x, float y, float z, float w, float h,
                      float u0, float v0, float u1, float v1) override;
    void mesh(const ofDrawState& s, const std::vector<ofMeshVertex>& v, const std::vector<uint32_t>& i,
              const ofMaterialState& m, const std::vector<ofLightState>& l, const ofColor& ga, bool smooth,
              bool closed) override;


    unsigned createTexture(int w, int h, int channels, const unsigned char* pixels, bool repeat) override;
    void updateTexture(unsigned tex, int x, int y, int w, int h, int channels, const unsigned char* pixels) override;
    void deleteTexture(unsigned tex) override;
    void setTextureWrap(unsigned tex, int wrapS, int wrapT) override;
    void setTextureFilter(unsigned tex, int minFilter, int magFilter) override;
    unsigned createFramebuffer(int w, int h) override;
    unsigned framebufferTexture(unsigned fbo) override;
    void bindFramebuffer(unsigned fbo, int w, int h) override;
    void copyTargetToFramebuffer(unsigned fbo) override;
    void deleteFramebuffer(unsigned fbo) override;

    // Counters since the last beginFrame, for benchmarks and checks.
    struct Stats {
        uint64_t drawCalls = 0, flushes = 0, vertices = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    struct Vertex {
        float x, y, z, w;   // clip space
        float u, v;
        uint32_t rgba;
    };
    struct Clip {
        float x, y, z, w;
    };
    // The GL state a batch is drawn with; a different key flushes.
    struct Key {
        bool lines = false;       // GL_LINES, else GL_TRIANGLES
        bool smooth = false;      // lines only
        float lineWidth = 1;      // lines only
        unsigned texture = 0;
        int blend = OF_BLENDMODE_ALPHA;
        bool depth = false;
        bool operator!=(const Key& o) const {
            return lines != o.lines || smooth != o.smooth || lineWidth != o.lineWidth || texture != o.texture ||
                   blend != o.blend || depth != o.depth;
        }
    };
    struct Framebuffer {
        unsigned fbo = 0, texture = 0, depth = 0;
        int w = 0, h = 0;
    };

    void begin(const ofDrawState& s, const Key& k);
    void beginLines(const ofDrawState& s);
    void beginTriangles(const ofDrawState& s, unsigned texture, int blend);
    void updateTransform(const ofDrawState& s);
    Clip toClip(float x, float y, float z) const;
    void addQuad(const Clip* c, uint32_t rgba, const float* uv);
    void addLoop(const Clip* pts, size_t n, bool closed, uint32_t rgba);
    bool addPixel(const ofDrawState& s, float x, float y, float z, float w, float h);
    void applyKey(const Key& k);
    void applyBlend(int blend);
    void applyDepth(bool depth);
    void applyTexture(unsigned tex);
    const std::vector<float>& circleTable(int res);
    const std::vector<uint32_t>& frontFaces(const ofMat4& modelview, const ofMat4& projection,
                                            const std::vector<uint32_t>& indices);

    std::vector<Vertex> verts_;
    std::vector<uint32_t> idx_;
    std::vector<Clip> scratch_;
    Key key_;
    // Applied GL state (-1: unknown).
    int glBlend_ = -1, glDepth_ = -1, glSmooth_ = -1;
    long glTexture_ = -1;
    bool glTexEnabled_ = false;
    float glLineWidth_ = -1;

    ofMat4 cachedModelview_, cachedProjection_, mvp_;
    int targetW_ = 1, targetH_ = 1, frameW_ = 1, frameH_ = 1;
    unsigned boundFbo_ = 0;
    std::unordered_map<unsigned, Framebuffer> fbos_;
    std::unordered_map<int, std::vector<float>> circles_;
    std::vector<float> meshScratch_;
    std::vector<uint32_t> meshIndices_;   // a closed mesh's triangles that face the viewer
    std::vector<ofFacingCorner> meshCorners_;   // its corners as the facing test reads them
    Stats stats_;
    bool coreFbo_ = true;
};
