#pragma once
// A renderer that draws nothing and remembers what it was asked to draw, with
// positions transformed to window pixels (the modelview applied), so tests can
// assert on primitives, coordinates, colours and texts without a window.
#include <string>
#include <unordered_map>
#include <vector>

#include "ofRenderer.h"

struct ofDrawRecord {
    enum Kind { Line, Rectangle, Ellipse, Polyline, Triangles, Text, TexturedQuad, Mesh, Clear };
    Kind kind;
    ofColor color;
    bool fill = true;
    float lineWidth = 1;
    // Line: the two end points. Rectangle: top-left and bottom-right corners.
    // Ellipse: the centre, then (w, h, 0). Polyline/Triangles: all points.
    // Text: the origin (baseline start). TexturedQuad: the top-left and bottom-right corners.
    std::vector<ofVec3f> points;
    std::string text;
    unsigned texture = 0;
    // TexturedQuad: the texture coordinates at its top-left corner and at its bottom-right corner.
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // Text: where each drawn glyph's pixels lie in the window, in drawing order
    // (characters without ink, such as spaces, have none).
    std::vector<ofRectangle> glyphs;
    // The frame buffer it was drawn into (its id), 0 for the window.
    unsigned target = 0;
};

class ofRecordingRenderer : public ofRenderer {
public:
    std::vector<ofDrawRecord> records;
    bool recording = true;           // set false to only count, for benchmarks
    size_t count = 0;

    void reset() { records.clear(); count = 0; }
    std::vector<const ofDrawRecord*> ofKind(ofDrawRecord::Kind k) const;
    std::vector<std::string> texts() const;
    bool hasText(const std::string& s) const;

    void clear(float r, float g, float b, float a, bool colour, bool depth) override;
    void clearAlpha() override {}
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
    unsigned createTexture(int w, int h, int channels, const unsigned char* px, bool repeat) override;
    void updateTexture(unsigned, int, int, int, int, int, const unsigned char*) override {}
    void deleteTexture(unsigned) override {}
    unsigned createFramebuffer(int w, int h) override;
    unsigned framebufferTexture(unsigned fbo) override { return fbo + kFramebufferTextureBase; }
    static constexpr unsigned kFramebufferTextureBase = 100000;
    void bindFramebuffer(unsigned fbo, int, int) override { target_ = fbo; }
    void copyTargetToFramebuffer(unsigned fbo) override;
    void deleteFramebuffer(unsigned fbo) override { framebuffers_.erase(fbo); }

    // Records drawn into frame buffer `fbo` (0: into the window).
    std::vector<const ofDrawRecord*> drawnInto(unsigned fbo) const;
    // What frame buffer `fbo` holds: what was drawn into it since its last colour clear
    // (that clear first), or what the target showed when it was copied into it; kept
    // across reset() as the buffer keeps its pixels. 0 is the window.
    const std::vector<ofDrawRecord>& contentsOf(unsigned fbo) const;
    // The window's records, where a frame buffer drawn at its own size at the origin
    // stands for what it holds (its clear left out): the picture the window shows.
    std::vector<ofDrawRecord> shown() const;

private:
    ofDrawRecord make(ofDrawRecord::Kind kind, const ofDrawState& s) const;
    void push(ofDrawRecord&& record);   // into records, and into the bound buffer's contents
    unsigned nextId_ = 1;
    unsigned target_ = 0;
    struct Framebuffer {
        int w = 0, h = 0;
        std::vector<ofDrawRecord> contents;
    };
    std::unordered_map<unsigned, Framebuffer> framebuffers_;
};
