// The batching OpenGL 2.1 renderer: primitives transformed on the CPU into one
// vertex array, flushed when the state a batch needs changes.
#include "ofGlRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Vertex colour as GL reads GL_UNSIGNED_BYTE x4 from memory (r first).
inline uint32_t packColor(const ofColor& c) {
    uint32_t v;
    // The bytes are laid out in memory as r, g, b, a and copied into the word, so GL's
    // GL_UNSIGNED_BYTE x4 colour pointer reads them in that order on any host byte order; building
    // the word with shifts would depend on endianness.
    const unsigned char b[4] = {c.r, c.g, c.b, c.a};
    std::memcpy(&v, b, 4);
    return v;
}

// begin() flushes once the pending batch holds more than this many vertices (1,048,576), even with
// an unchanged key. The check runs before a primitive is added, so a batch can pass the limit by
// one primitive's vertices.
constexpr size_t kMaxBatchVertices = 1 << 20;

// Converts 0..255 channels to the 0..1 floats that the fixed-function light and material calls
// take; 128, for example, becomes about 0.502.
void toFloat4(const ofColor& c, float* out) {
    out[0] = c.r / 255.f;
    out[1] = c.g / 255.f;
    out[2] = c.b / 255.f;
    out[3] = c.a / 255.f;
}
}  // namespace

ofGlRenderer::ofGlRenderer() {
    // Every frame-buffer call in this class branches on this flag, choosing the core/ARB entry
    // points or the EXT ones. The GLEW flags are read here, so GLEW must already be initialised on
    // a current context.
    coreFbo_ = GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object;
    // Pre-sizes the batch for 65,536 vertices and 131,072 indices; the vectors still grow past
    // this when a batch needs more.
    verts_.reserve(1 << 16);
    idx_.reserve(1 << 17);
    // If the query leaves vp untouched, the sizes start at 1x1. The max(1, ...) below keeps the
    // frame and target sizes at least one pixel, since addPixel divides by the target size.
    GLint vp[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, vp);
    frameW_ = targetW_ = std::max(1, vp[2]);
    frameH_ = targetH_ = std::max(1, vp[3]);
}

ofGlRenderer::~ofGlRenderer() {
    // Deletes every frame buffer still registered, together with its depth renderbuffer and colour
    // texture, through the same entry-point family that created it.
    for (auto& kv : fbos_) {
        const Framebuffer& f = kv.second;
        if (coreFbo_) {
            glDeleteFramebuffers(1, &f.fbo);
            glDeleteRenderbuffers(1, &f.depth);
        } else {
            glDeleteFramebuffersEXT(1, &f.fbo);
            glDeleteRenderbuffersEXT(1, &f.depth);
        }
        glDeleteTextures(1, &f.texture);
    }
}

// ---------------------------------------------------------------- frame

void ofGlRenderer::beginFrame(int width, int height) {
    // The previous frame's pending batch is drawn under its old state and target before the
    // statistics reset and the window is bound again.
    flush();
    stats_ = Stats();
    frameW_ = std::max(1, width);
    frameH_ = std::max(1, height);
    // Binds the window, sets the viewport and sets targetW_/targetH_, which addPixel uses to
    // convert clip space to window pixels.
    bindFramebuffer(0, frameW_, frameH_);
    // Positions arrive in clip space: both GL matrices stay identity.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // mesh() turns on lighting and colour material and loads matrices. These resets make each
    // frame start from the same fixed-function state, whatever the last frame left behind.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LINE_SMOOTH);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // -1 matches no real value, so the cached states count as unknown. The next applyBlend,
    // applyDepth and applyKey then always issue their GL calls, and the next texture use always
    // binds.
    glBlend_ = glDepth_ = glSmooth_ = -1;
    glLineWidth_ = -1;
    glTexture_ = -1;
    glDisable(GL_TEXTURE_2D);
    glTexEnabled_ = false;
}

void ofGlRenderer::endFrame() { flush(); }

// Issues GL calls only when the mode differs from the cached one. Add mode uses GL_ONE as the
// destination factor, so colours sum; every other enabled mode uses ordinary source-alpha
// blending.
void ofGlRenderer::applyBlend(int blend) {
    if (glBlend_ == blend) return;
    glBlend_ = blend;
    if (blend == OF_BLENDMODE_DISABLED) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, blend == OF_BLENDMODE_ADD ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
}

void ofGlRenderer::applyDepth(bool depth) {
    // glDepth_ holds 0, 1 or -1 (unknown); the int cast lets the bool compare against all three.
    if (glDepth_ == (int)depth) return;
    glDepth_ = depth;
    if (depth) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
}

// A texture id of 0 means untextured: GL_TEXTURE_2D is disabled, but glTexture_ keeps the last
// bound id, so re-enabling the same texture later skips the bind.
void ofGlRenderer::applyTexture(unsigned tex) {
    if (tex) {
        if (!glTexEnabled_) glEnable(GL_TEXTURE_2D);
        glTexEnabled_ = true;
        if (glTexture_ != (long)tex) glBindTexture(GL_TEXTURE_2D, tex);
        glTexture_ = tex;
    } else if (glTexEnabled_) {
        glDisable(GL_TEXTURE_2D);
        glTexEnabled_ = false;
    }
}

void ofGlRenderer::applyKey(const Key& k) {
    applyBlend(k.blend);
    applyDepth(k.depth);
    applyTexture(k.texture);
    // Line width and smoothing are touched only for line batches; triangle batches leave them as
    // they are, because triangles do not use them.
    if (k.lines) {
        if (glLineWidth_ != k.lineWidth) {
            glLineWidth(k.lineWidth);
            glLineWidth_ = k.lineWidth;
        }
        if (glSmooth_ != (int)k.smooth) {
            if (k.smooth) glEnable(GL_LINE_SMOOTH);
            else glDisable(GL_LINE_SMOOTH);
            glSmooth_ = k.smooth;
        }
    }
}

void ofGlRenderer::flush() {
    // With no indices, any vertices would draw nothing, so they are simply dropped. The batch key
    // is applied only here, at draw time, so primitives sharing a key cost no state calls.
    if (idx_.empty()) {
        verts_.clear();
        return;
    }
    applyKey(key_);
    const Vertex* v = verts_.data();
    // The pointers are set afresh on every flush: verts_ may have reallocated since the last
    // flush, and mesh() points GL's vertex array at its own scratch data.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Four components, because positions are already clip-space x, y, z, w while both GL matrices
    // are identity; GL performs the perspective divide itself.
    glVertexPointer(4, GL_FLOAT, sizeof(Vertex), &v->x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->rgba);
    if (key_.texture) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
    }
    // The whole batch goes out in one call: index pairs for a line batch, triples for a triangle
    // batch.
    glDrawElements(key_.lines ? GL_LINES : GL_TRIANGLES, (GLsizei)idx_.size(), GL_UNSIGNED_INT, idx_.data());
    if (key_.texture) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    stats_.drawCalls++;
    stats_.flushes++;
    stats_.vertices += verts_.size();
    verts_.clear();
    idx_.clear();
}

// ---------------------------------------------------------------- batching

void ofGlRenderer::updateTransform(const ofDrawState& s) {
    // The raw matrix bytes are compared with the cached copies, and mvp_ is recomputed only when
    // either matrix changed.
    if (std::memcmp(s.modelview.m, cachedModelview_.m, sizeof cachedModelview_.m) != 0 ||
        std::memcmp(s.projection.m, cachedProjection_.m, sizeof cachedProjection_.m) != 0) {
        cachedModelview_ = s.modelview;
        cachedProjection_ = s.projection;
        // Projection times modelview, so toClip applies the modelview first.
        mvp_ = s.projection * s.modelview;
    }
}

void ofGlRenderer::begin(const ofDrawState& s, const Key& k) {
    // Vertices already in the batch are stored in clip space, so a matrix change alone never
    // forces a flush. Only a different key or an oversized batch does, and the transform is
    // updated after that flush.
    if (k != key_ || verts_.size() > kMaxBatchVertices) {
        flush();
        key_ = k;
    }
    updateTransform(s);
}

void ofGlRenderer::beginLines(const ofDrawState& s) {
    Key k;
    k.lines = true;
    k.smooth = s.smoothing;
    // A line width of zero or less is drawn as 1.
    k.lineWidth = s.lineWidth > 0 ? s.lineWidth : 1;
    k.blend = s.blendMode;
    k.depth = s.depthTest;
    begin(s, k);
}

// The blend mode is a separate argument so that text() can force blending whatever the draw state
// says.
void ofGlRenderer::beginTriangles(const ofDrawState& s, unsigned texture, int blend) {
    Key k;
    k.texture = texture;
    k.blend = blend;
    k.depth = s.depthTest;
    begin(s, k);
}

ofGlRenderer::Clip ofGlRenderer::toClip(float x, float y, float z) const {
    // Multiplies (x, y, z, 1) by the column-major mvp_: m[0..3] is the first column and m[12..15]
    // the translation.
    const float* m = mvp_.m;
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15]};
}

// Appends four corners and two triangles, (0,1,2) and (0,2,3), that share the diagonal 0-2; with
// base 10 the indices are 10,11,12,10,12,13. A null uv gives every corner texture coordinates (0,
// 0).
void ofGlRenderer::addQuad(const Clip* c, uint32_t rgba, const float* uv) {
    uint32_t base = (uint32_t)verts_.size();
    for (int i = 0; i < 4; ++i) {
        verts_.push_back({c[i].x, c[i].y, c[i].z, c[i].w, uv ? uv[i * 2] : 0.f, uv ? uv[i * 2 + 1] : 0.f, rgba});
    }
    const uint32_t q[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    idx_.insert(idx_.end(), q, q + 6);
}

void ofGlRenderer::addLoop(const Clip* pts, size_t n, bool closed, uint32_t rgba) {
    // Joins consecutive points. The closing segment is added only for more than two points, since
    // for two it would repeat the single segment. A closed n = 4 gives (0,1), (1,2), (2,3), (3,0).
    if (n < 2) return;
    uint32_t base = (uint32_t)verts_.size();
    for (size_t i = 0; i < n; ++i) verts_.push_back({pts[i].x, pts[i].y, pts[i].z, pts[i].w, 0, 0, rgba});
    for (size_t i = 0; i + 1 < n; ++i) {
        idx_.push_back(base + (uint32_t)i);
        idx_.push_back(base + (uint32_t)i + 1);
    }
    if (closed && n > 2) {
        idx_.push_back(base + (uint32_t)n - 1);
        idx_.push_back(base);
    }
}

void ofGlRenderer::line(const ofDrawState& s, const ofVec3f& a, const ofVec3f& b) {
    beginLines(s);
    uint32_t rgba = packColor(s.color);
    Clip ca = toClip(a.x, a.y, a.z), cb = toClip(b.x, b.y, b.z);
    uint32_t base = (uint32_t)verts_.size();
    verts_.push_back({ca.x, ca.y, ca.z, ca.w, 0, 0, rgba});
    verts_.push_back({cb.x, cb.y, cb.z, cb.w, 0, 0, rgba});
    idx_.push_back(base);
    idx_.push_back(base + 1);
}

// A filled rectangle no bigger than one pixel on screen covers at most the one
// pixel whose centre lies inside it. When the pending batch is thin lines (or
// empty) that pixel is drawn as a short line crossing it (the rules for lines
// light exactly the pixel whose diamond such a line leaves), so a line-and-tip
// pattern stays one batch in drawing order. Returns false when it does not apply.
bool ofGlRenderer::addPixel(const ofDrawState& s, float x, float y, float z, float w, float h) {
    // Smoothing would antialias the replacement line onto neighbouring pixels, so smoothed pixels
    // keep the quad path.
    if (s.smoothing) return false;
    Key k;
    k.lines = true;
    k.blend = s.blendMode;
    k.depth = s.depthTest;
    // A pending batch of a different kind would need a flush anyway, so false sends rectangle()
    // down the ordinary quad path.
    if (!idx_.empty() && key_ != k) return false;
    // addPixel needs mvp_ before begin(); begin() runs updateTransform again, which the cached
    // comparison makes cheap.
    updateTransform(s);
    // The corners along x and y differ from the first by the matrix's first two columns.
    const float* m = mvp_.m;
    Clip c0 = toClip(x, y, z);
    // By linearity, c1 equals toClip(x + w, y, z) and c2 equals toClip(x, y + h, z).
    Clip c1{c0.x + m[0] * w, c0.y + m[1] * w, c0.z + m[2] * w, c0.w + m[3] * w};
    Clip c2{c0.x + m[4] * h, c0.y + m[5] * h, c0.z + m[6] * h, c0.w + m[7] * h};
    // A corner at or behind the eye has no window position, so the quad path handles it.
    if (c0.w <= 0 || c1.w <= 0 || c2.w <= 0) return false;
    // Window coordinates, y up as GL rasterises.
    auto wx = [&](const Clip& c) { return (c.x / c.w + 1) * 0.5f * targetW_; };
    auto wy = [&](const Clip& c) { return (c.y / c.w + 1) * 0.5f * targetH_; };
    float x0 = wx(c0), y0 = wy(c0), xw = wx(c1), yw = wy(c1), xh = wx(c2), yh = wy(c2);
    // Only screen-aligned rectangles of at most one pixel each way.
    if (std::fabs(yw - y0) > 1e-3f || std::fabs(xh - x0) > 1e-3f) return false;
    // The 1.001 bound lets a rectangle of exactly one pixel through despite rounding.
    if (std::fabs(xw - x0) > 1.001f || std::fabs(yh - y0) > 1.001f) return false;
    begin(s, k);
    float xa = std::min(x0, xw), xb = std::max(x0, xw), ya = std::min(y0, yh), yb = std::max(y0, yh);
    // px is the first column whose centre px + 0.5 is at least xa. For xa = 3.2, ceil(2.7) gives 3
    // (centre 3.5); for xa = 3.6, ceil(3.1) gives 4 (centre 4.5).
    float px = std::ceil(xa - 0.5f), py = std::ceil(ya - 0.5f);   // pixel whose centre is in [a, b)
    // Returning true marks the rectangle as handled: for xa = 3.6 and xb = 4.4, px is 4 and the
    // centre 4.5 lies past xb, so the rectangle covers no pixel centre and draws nothing.
    if (px + 0.5f >= xb || py + 0.5f >= yb) return true;           // no pixel centre inside: nothing to draw
    // The line keeps the first corner's depth and w, so the depth test sees the rectangle's depth.
    // Window x is scaled back by w, so GL's divide restores it.
    float cw = c0.w, cz = c0.z;
    auto clipX = [&](float windowX) { return (windowX / targetW_ * 2 - 1) * cw; };
    // The line runs along the pixel row's centre.
    float cy = ((py + 0.5f) / targetH_ * 2 - 1) * cw;
    uint32_t rgba = packColor(s.color);
    uint32_t base = (uint32_t)verts_.size();
    // For px = 4, the line runs from window x 4.1 to 5.1: it starts inside pixel 4's diamond and
    // ends inside pixel 5's, so it leaves only pixel 4's.
    verts_.push_back({clipX(px + 0.1f), cy, cz, cw, 0, 0, rgba});
    verts_.push_back({clipX(px + 1.1f), cy, cz, cw, 0, 0, rgba});
    idx_.push_back(base);
    idx_.push_back(base + 1);
    return true;
}

void ofGlRenderer::rectangle(const ofDrawState& s, float x, float y, float z, float w, float h) {
    if (s.fill) {
        // Only filled rectangles at most one unit wide and high try the pixel path; a false result
        // falls through to the quad.
        if (std::fabs(w) <= 1 && std::fabs(h) <= 1 && addPixel(s, x, y, z, w, h)) return;
        beginTriangles(s, 0, s.blendMode);
        // Corners in the order (x,y), (x+w,y), (x+w,y+h), (x,y+h), which addQuad splits along the
        // first-to-third diagonal; negative w or h only mirrors the order.
        const Clip c[4] = {toClip(x, y, z), toClip(x + w, y, z), toClip(x + w, y + h, z), toClip(x, y + h, z)};
        addQuad(c, packColor(s.color), nullptr);
    } else {
        beginLines(s);
        const Clip c[4] = {toClip(x, y, z), toClip(x + w, y, z), toClip(x + w, y + h, z), toClip(x, y + h, z)};
        addLoop(c, 4, true, packColor(s.color));
    }
}

// Unit-circle cos/sin pairs are computed once per resolution and kept in circles_. For res = 4
// they are about (1,0), (0,1), (-1,0), (0,-1).
const std::vector<float>& ofGlRenderer::circleTable(int res) {
    auto it = circles_.find(res);
    if (it != circles_.end()) return it->second;
    std::vector<float> t(res * 2);
    for (int i = 0; i < res; ++i) {
        double a = 2 * M_PI * i / res;
        t[i * 2] = (float)std::cos(a);
        t[i * 2 + 1] = (float)std::sin(a);
    }
    return circles_.emplace(res, std::move(t)).first->second;
}

void ofGlRenderer::ellipse(const ofDrawState& s, float cx, float cy, float cz, float w, float h) {
    if (s.fill) beginTriangles(s, 0, s.blendMode);
    else beginLines(s);
    // At least three rim points, so even a circle resolution of zero gives a triangle. w and h are
    // full diameters and are halved below.
    int res = std::max(3, s.circleResolution);
    const std::vector<float>& t = circleTable(res);
    float rx = w / 2, ry = h / 2;
    // scratch_ is reused across calls to avoid allocation. The rim points are transformed once,
    // for either the outline or the fill.
    scratch_.resize(res);
    for (int i = 0; i < res; ++i) scratch_[i] = toClip(cx + rx * t[i * 2], cy + ry * t[i * 2 + 1], cz);
    uint32_t rgba = packColor(s.color);
    if (!s.fill) {
        addLoop(scratch_.data(), res, true, rgba);
        return;
    }
    // The fill is a fan: the centre vertex, then res rim vertices, with triangles (centre, i, i+1
    // mod res). For res = 3 at base 0 that gives (0,1,2), (0,2,3), (0,3,1).
    uint32_t base = (uint32_t)verts_.size();
    Clip c = toClip(cx, cy, cz);
    verts_.push_back({c.x, c.y, c.z, c.w, 0, 0, rgba});
    for (int i = 0; i < res; ++i) verts_.push_back({scratch_[i].x, scratch_[i].y, scratch_[i].z, scratch_[i].w, 0, 0, rgba});
    for (int i = 0; i < res; ++i) {
        idx_.push_back(base);
        idx_.push_back(base + 1 + i);
        idx_.push_back(base + 1 + (i + 1) % res);
    }
}

void ofGlRenderer::polyline(const ofDrawState& s, const std::vector<ofVec3f>& points, bool closed) {
    beginLines(s);
    scratch_.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) scratch_[i] = toClip(points[i].x, points[i].y, points[i].z);
    // Fewer than two points draw nothing in addLoop, though beginLines may already have flushed a
    // batch of another key.
    addLoop(scratch_.data(), scratch_.size(), closed, packColor(s.color));
}

void ofGlRenderer::triangles(const ofDrawState& s, const std::vector<ofVec3f>& v, const ofColor& color) {
    beginTriangles(s, 0, s.blendMode);
    uint32_t rgba = packColor(color);
    uint32_t base = (uint32_t)verts_.size();
    // Trailing points that do not complete a triangle are dropped: seven points draw two
    // triangles. Every vertex gets the one given colour.
    size_t n = v.size() / 3 * 3;
    for (size_t i = 0; i < n; ++i) {
        Clip c = toClip(v[i].x, v[i].y, v[i].z);
        verts_.push_back({c.x, c.y, c.z, c.w, 0, 0, rgba});
        idx_.push_back(base + (uint32_t)i);
    }
}

void ofGlRenderer::text(const ofDrawState& s, const std::string&, float, float, unsigned atlas,
                        const std::vector<float>& quads) {
    if (quads.empty() || !atlas) return;
    // Glyph coverage is in the alpha channel: text always blends.
    beginTriangles(s, atlas, s.blendMode == OF_BLENDMODE_ADD ? OF_BLENDMODE_ADD : OF_BLENDMODE_ALPHA);
    uint32_t rgba = packColor(s.color);
    uint32_t base = (uint32_t)verts_.size();
    // quads is a flat list of four floats per vertex: x, y, u, v. Each vertex is indexed in order,
    // so every three vertices form one triangle at z = 0.
    size_t n = quads.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        const float* q = &quads[i * 4];
        Clip c = toClip(q[0], q[1], 0);
        verts_.push_back({c.x, c.y, c.z, c.w, q[2], q[3], rgba});
        idx_.push_back(base + (uint32_t)i);
    }
}

void ofGlRenderer::texturedQuad(const ofDrawState& s, unsigned tex, float x, float y, float z, float w, float h,
                                float u0, float v0, float u1, float v1) {
    if (!tex) return;
    beginTriangles(s, tex, s.blendMode);
    const Clip c[4] = {toClip(x, y, z), toClip(x + w, y, z), toClip(x + w, y + h, z), toClip(x, y + h, z)};
    // The texture coordinates follow addQuad's corner order: (u0,v0) at (x,y) and (u1,v1) at the
    // opposite corner.
    const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
    addQuad(c, packColor(s.color), uv);
}

// ---------------------------------------------------------------- meshes with lighting

void ofGlRenderer::mesh(const ofDrawState& s, const std::vector<ofMeshVertex>& v, const std::vector<uint32_t>& indices,
                        const ofMaterialState& material, const std::vector<ofLightState>& lights,
                        const ofColor& globalAmbient, bool smoothLighting, bool closed) {
    // Empty input returns before any GL state is touched.
    if (v.empty() || indices.empty()) return;
    // A mesh is drawn directly, not batched. The pending batch is flushed first so drawing order
    // holds, and the apply calls keep the state caches in step with GL.
    flush();
    applyBlend(s.blendMode);
    applyDepth(s.depthTest);
    applyTexture(s.boundTexture);

    // Vertices and normals go to eye space here; GL keeps an identity modelview,
    // so the lights' eye-space positions are given under identity too.
    const float* m = s.modelview.m;
    // Normal matrix: inverse transpose of the modelview's upper 3x3.
    float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], k = m[10];
    float det = s.modelview.linearDeterminant();
    // For a singular modelview, inv is 0: every normal becomes zero and is left that way by the
    // length check below.
    float inv = det != 0 ? 1 / det : 0;
    // Rows of the inverse transpose (the cofactor matrix / det).
    const float n[9] = {(e * k - f * h) * inv, -(d * k - f * g) * inv, (d * h - e * g) * inv,
                        -(b * k - c * h) * inv, (a * k - c * g) * inv, -(a * h - b * g) * inv,
                        (b * f - c * e) * inv, -(a * f - c * d) * inv, (a * e - b * d) * inv};
    // Eight floats per vertex: eye-space position xyz, normal xyz, then u, v.
    meshScratch_.resize(v.size() * 8);
    float* out = meshScratch_.data();
    // For a flipped texture, v is mirrored; 0.25 becomes 0.75.
    bool flip = s.boundTextureFlipped;
    for (const ofMeshVertex& p : v) {
        out[0] = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        out[1] = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        out[2] = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        float nx = n[0] * p.nx + n[1] * p.ny + n[2] * p.nz;
        float ny = n[3] * p.nx + n[4] * p.ny + n[5] * p.nz;
        float nz = n[6] * p.nx + n[7] * p.ny + n[8] * p.nz;
        float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        // Normalising keeps scaling in the modelview from brightening or dimming the lighting. A
        // zero normal is left at zero.
        if (len > 0) {
            nx /= len;
            ny /= len;
            nz /= len;
        }
        out[3] = nx;
        out[4] = ny;
        out[5] = nz;
        out[6] = p.u;
        out[7] = flip ? 1 - p.v : p.v;
        out += 8;
    }

    // GL applies only the projection. The modelview stays identity because positions are already
    // in eye space, and the light positions below are given under that identity.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(s.projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    float col[4];
    if (s.lighting) {
        glEnable(GL_LIGHTING);
        toFloat4(globalAmbient, col);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, col);
        glShadeModel(smoothLighting ? GL_SMOOTH : GL_FLAT);
        // All eight fixed-function lights are set on each call. Any light past the list, or
        // disabled, is switched off, so a previous mesh's lights never carry over. Position w = 1
        // makes each a point light.
        for (int i = 0; i < 8; ++i) {
            GLenum light = GL_LIGHT0 + i;
            if (i < (int)lights.size() && lights[i].enabled) {
                const ofLightState& L = lights[i];
                glEnable(light);
                const float pos[4] = {L.eyePosition.x, L.eyePosition.y, L.eyePosition.z, 1};
                glLightfv(light, GL_POSITION, pos);
                toFloat4(L.diffuse, col);
                glLightfv(light, GL_DIFFUSE, col);
                toFloat4(L.specular, col);
                glLightfv(light, GL_SPECULAR, col);
                toFloat4(L.ambient, col);
                glLightfv(light, GL_AMBIENT, col);
            } else {
                glDisable(light);
            }
        }
        if (material.active) {
            glDisable(GL_COLOR_MATERIAL);
            toFloat4(material.ambient, col);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, col);
            toFloat4(material.diffuse, col);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, col);
            toFloat4(material.specular, col);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, col);
            toFloat4(material.emissive, col);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, col);
            // Shininess is clamped to GL's 0..128 range.
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(128.f, std::max(0.f, material.shininess)));
        } else {
            // Without a material the current colour is the surface colour.
            const float zero[4] = {0, 0, 0, 1};
            // Without a material, specular and emission are zero and ambient and diffuse follow
            // glColor.
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
    }
    // Set in both cases: unlit meshes take it as their flat colour, and lit meshes without a
    // material take it as their surface colour.
    glColor4ub(s.color.r, s.color.g, s.color.b, s.color.a);

    // With the per-vertex colour array off, glColor applies to the whole mesh; the array is
    // enabled again afterwards for the batched path.
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 8 * sizeof(float), meshScratch_.data());
    glNormalPointer(GL_FLOAT, 8 * sizeof(float), meshScratch_.data() + 3);
    if (s.boundTexture) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 8 * sizeof(float), meshScratch_.data() + 6);
    }
    // Indices outside the vertex list would read past it: draw only valid triangles.
    bool valid = true;
    // A single index at or past the vertex count makes valid false; then no glDrawElements call is
    // made for this mesh.
    for (uint32_t i : indices)
        if (i >= v.size()) {
            valid = false;
            break;
        }
    // Closed meshes have their turned-away triangles removed on the CPU by frontFaces. Other
    // meshes keep every triangle, since their inside may be seen.
    const std::vector<uint32_t>& drawn =
        valid && closed ? frontFaces(s.modelview, s.projection, indices) : indices;
    if (valid) {
        // The count is rounded down to whole triangles: eight indices draw six.
        glDrawElements(GL_TRIANGLES, (GLsizei)(drawn.size() / 3 * 3), GL_UNSIGNED_INT, drawn.data());
        stats_.drawCalls++;
        // Counts the mesh's vertices, not the indices drawn.
        stats_.vertices += v.size();
    }
    if (s.boundTexture) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    // Lighting and colour material go off so the batched primitives that follow are unlit.
    if (s.lighting) {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
    }
    // The projection returns to identity because batched vertices are already in clip space. The
    // matrix mode ends on modelview, as beginFrame leaves it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

const std::vector<uint32_t>& ofGlRenderer::frontFaces(const ofMat4& modelview, const ofMat4& projection,
                                                      const std::vector<uint32_t>& indices) {
    // The triangles that face the viewer, picked before GL lights their corners; the mesh's
    // eye-space corners are projected once each, not once per triangle that shares them.
    const float front = ofFrontFaceSign(modelview, projection);
    // Reads the eye-space positions that mesh() just wrote to meshScratch_, so it must run after
    // that loop. mesh() has already checked every index against this count.
    const size_t n = meshScratch_.size() / 8;
    meshCorners_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float* e = meshScratch_.data() + i * 8;
        meshCorners_[i] = ofFacingProject(projection, e[0], e[1], e[2]);
    }
    meshIndices_.clear();
    // A trailing partial triangle is ignored. Back-facing and edge-on triangles are dropped.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const ofFacing facing = ofTriangleFacing(meshCorners_[indices[t]], meshCorners_[indices[t + 1]],
                                                 meshCorners_[indices[t + 2]], front);
        // A corner behind the eye: GL clips the triangle, so GL draws what is left of it.
        if (facing == ofFacing::Front || facing == ofFacing::BehindEye)
            meshIndices_.insert(meshIndices_.end(), {indices[t], indices[t + 1], indices[t + 2]});
    }
    // The result is a member, reused by the next call.
    return meshIndices_;
}

void ofGlRenderer::submit() {
    // Draws the pending batch, then glFlush hands the queued commands to the driver.
    flush();
    glFlush();
}

// ---------------------------------------------------------------- clearing

void ofGlRenderer::clear(float r, float g, float b, float a, bool colour, bool depth) {
    // Flushes so that earlier primitives are drawn before the clear. The masks are reset because
    // glClear honours them: a false depth mask would leave depth uncleared.
    flush();
    GLbitfield bits = 0;
    if (colour) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(r, g, b, a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    // With neither buffer requested, glClear is not called at all.
    if (bits) glClear(bits);
}

void ofGlRenderer::clearAlpha() {
    flush();
    // Writes only the alpha channel, setting it to 1 and keeping the colours, then restores writes
    // to all four channels.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// ---------------------------------------------------------------- textures

namespace {
GLenum formatFor(int channels) {
    // One to three channels map to their formats; any other count, including 0 or 5, is taken as
    // RGBA.
    switch (channels) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    default: return GL_RGBA;
    }
}
}  // namespace

unsigned ofGlRenderer::createTexture(int w, int h, int channels, const unsigned char* pixels, bool repeat) {
    if (w <= 0 || h <= 0) return 0;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The new texture is left bound, and the cache records it so applyTexture's bookkeeping
    // matches GL.
    glTexture_ = tex;
    // An alignment of 1 lets rows of any byte length upload, such as 15 bytes for a 5-pixel RGB
    // row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum fmt = formatFor(channels);
    // RGB and RGBA get sized 8-bit internal formats; the luminance formats pass through as they
    // are. A null pixels pointer allocates storage without data.
    glTexImage2D(GL_TEXTURE_2D, 0, fmt == GL_RGB ? GL_RGB8 : fmt == GL_RGBA ? GL_RGBA8 : fmt, w, h, 0, fmt,
                 GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return tex;
}

void ofGlRenderer::updateTexture(unsigned tex, int x, int y, int w, int h, int channels, const unsigned char* pixels) {
    if (!tex || w <= 0 || h <= 0) return;
    // If the pending batch samples this texture, it is drawn first, so those primitives use the
    // old contents.
    if (key_.texture == tex) flush();
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexture_ = tex;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, formatFor(channels), GL_UNSIGNED_BYTE, pixels);
}

void ofGlRenderer::deleteTexture(unsigned tex) {
    if (!tex) return;
    if (key_.texture == tex) flush();
    // The cache is reset so that a later texture reusing this id is bound afresh.
    if (glTexture_ == (long)tex) glTexture_ = -1;
    GLuint t = tex;
    glDeleteTextures(1, &t);
}

void ofGlRenderer::setTextureWrap(unsigned tex, int wrapS, int wrapT) {
    if (!tex) return;
    // Flushes for the same reason as updateTexture; the wrap values are passed to GL unchanged.
    if (key_.texture == tex) flush();
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexture_ = tex;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
}

void ofGlRenderer::setTextureFilter(unsigned tex, int minFilter, int magFilter) {
    if (!tex) return;
    // Flushes for the same reason as updateTexture; the filter values are passed to GL unchanged.
    if (key_.texture == tex) flush();
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexture_ = tex;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

// ---------------------------------------------------------------- frame buffers

unsigned ofGlRenderer::createFramebuffer(int w, int h) {
    if (w <= 0 || h <= 0) return 0;
    flush();
    Framebuffer f;
    f.w = w;
    f.h = h;
    // The colour attachment is an RGBA texture of the buffer's size with no initial data; depth is
    // a 24-bit renderbuffer.
    f.texture = createTexture(w, h, 4, nullptr, false);
    if (coreFbo_) {
        glGenRenderbuffers(1, &f.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, f.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &f.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f.texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f.depth);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // The previously bound target is restored before the status check, so both the success and
        // failure paths leave it unchanged.
        glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "[ error ] ofFbo: incomplete frame buffer (0x%x)\n", status);
            glDeleteFramebuffers(1, &f.fbo);
            glDeleteRenderbuffers(1, &f.depth);
            // deleteTexture also clears the cache that createTexture pointed at this texture.
            deleteTexture(f.texture);
            return 0;
        }
    } else {
        glGenRenderbuffersEXT(1, &f.depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, f.depth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffersEXT(1, &f.fbo);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.fbo);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, f.texture, 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, f.depth);
        GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, boundFbo_);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
            std::fprintf(stderr, "[ error ] ofFbo: incomplete frame buffer (0x%x)\n", status);
            glDeleteFramebuffersEXT(1, &f.fbo);
            glDeleteRenderbuffersEXT(1, &f.depth);
            deleteTexture(f.texture);
            return 0;
        }
    }
    // The GL framebuffer name is both the key in fbos_ and the id returned.
    fbos_[f.fbo] = f;
    return f.fbo;
}

// Returns 0 for an id that this renderer did not create.
unsigned ofGlRenderer::framebufferTexture(unsigned fbo) {
    auto it = fbos_.find(fbo);
    return it == fbos_.end() ? 0 : it->second.texture;
}

void ofGlRenderer::bindFramebuffer(unsigned fbo, int w, int h) {
    // Pending vertices go to the old target first. An unknown id falls back to the window, and a
    // window size of zero or less means the frame size; after beginFrame(800, 600),
    // bindFramebuffer(0, 0, 0) gives an 800x600 viewport.
    flush();
    if (fbo && !fbos_.count(fbo)) fbo = 0;
    if (fbo == 0 && (w <= 0 || h <= 0)) {
        w = frameW_;
        h = frameH_;
    }
    if (coreFbo_) glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    else glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    boundFbo_ = fbo;
    // targetW_/targetH_ feed addPixel's window coordinates and bound the copy in
    // copyTargetToFramebuffer.
    targetW_ = std::max(1, w);
    targetH_ = std::max(1, h);
    glViewport(0, 0, targetW_, targetH_);
}

void ofGlRenderer::copyTargetToFramebuffer(unsigned fbo) {
    auto it = fbos_.find(fbo);
    // Nothing happens for an unknown id, or when the buffer is itself the bound target, since it
    // would be read and written at once.
    if (it == fbos_.end() || it->second.fbo == boundFbo_) return;
    flush();
    const Framebuffer& f = it->second;
    glBindTexture(GL_TEXTURE_2D, f.texture);
    glTexture_ = f.texture;
    // Reads the bound target's colour buffer (the back buffer of the window).
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min(f.w, targetW_), std::min(f.h, targetH_));
}

void ofGlRenderer::deleteFramebuffer(unsigned fbo) {
    auto it = fbos_.find(fbo);
    if (it == fbos_.end()) return;
    flush();
    // Deleting the bound buffer first rebinds the window at the frame size.
    if (boundFbo_ == fbo) bindFramebuffer(0, frameW_, frameH_);
    // The record is copied before erase, because erase destroys the element the iterator refers
    // to.
    Framebuffer f = it->second;
    fbos_.erase(it);
    if (coreFbo_) {
        glDeleteFramebuffers(1, &f.fbo);
        glDeleteRenderbuffers(1, &f.depth);
    } else {
        glDeleteFramebuffersEXT(1, &f.fbo);
        glDeleteRenderbuffersEXT(1, &f.depth);
    }
    deleteTexture(f.texture);
}
