// The recording renderer: every primitive kept with its state and window-pixel
// positions, and per frame buffer contents for tests.
#include "ofRecordingRenderer.h"

#include <cmath>

// Positions are recorded after the modelview. The screen set-ups keep the camera
// in the projection, so for the z = 0 plane (and any point under the ortho
// set-up) that is the window pixel, y down.
namespace {
// Length of the modelview's image of the x unit direction (axis 0) or the y one (any other axis),
// with translation ignored; under a scale(2, 3) modelview, axis 0 gives 2 and axis 1 gives 3.
float axisScale(const ofMat4& m, int axis) {
    ofVec3f d = m.transformDirection(axis == 0 ? ofVec3f(1, 0, 0) : ofVec3f(0, 1, 0));
    return d.length();
}
}  // namespace

// Returns pointers into records, so they are only good until records grows or reset() clears it.
std::vector<const ofDrawRecord*> ofRecordingRenderer::ofKind(ofDrawRecord::Kind k) const {
    std::vector<const ofDrawRecord*> out;
    for (const auto& r : records)
        if (r.kind == k) out.push_back(&r);
    return out;
}

// Matches on the target stamped at record time, so Clear records of that target are included.
std::vector<const ofDrawRecord*> ofRecordingRenderer::drawnInto(unsigned fbo) const {
    std::vector<const ofDrawRecord*> out;
    for (const auto& r : records)
        if (r.target == fbo) out.push_back(&r);
    return out;
}

// Fills in everything taken from the draw state plus the bound target; the caller adds points and
// kind-specific fields.
ofDrawRecord ofRecordingRenderer::make(ofDrawRecord::Kind kind, const ofDrawState& s) const {
    ofDrawRecord r;
    r.kind = kind;
    r.color = s.color;
    r.fill = s.fill;
    r.lineWidth = s.lineWidth;
    r.texture = s.boundTexture;
    r.target = target_;
    return r;
}

// Each record goes both into the log and into its target's contents, and a Clear first empties
// those contents. operator[] creates an entry on first use for the window (0) or for any id never
// passed to createFramebuffer.
void ofRecordingRenderer::push(ofDrawRecord&& r) {
    Framebuffer& f = framebuffers_[r.target];
    if (r.kind == ofDrawRecord::Clear) f.contents.clear();
    f.contents.push_back(r);
    records.push_back(std::move(r));
}

// Counts the call even when nothing is copied. The copy is skipped while not recording, for an id
// never created or already deleted, and for the bound target itself; otherwise the target's
// records replace fbo's wholesale, whatever the sizes.
void ofRecordingRenderer::copyTargetToFramebuffer(unsigned fbo) {
    ++count;
    auto it = framebuffers_.find(fbo);
    if (!recording || it == framebuffers_.end() || fbo == target_) return;
    it->second.contents = framebuffers_[target_].contents;
}

// A function-local static keeps the returned reference valid for ids that have no entry.
const std::vector<ofDrawRecord>& ofRecordingRenderer::contentsOf(unsigned fbo) const {
    static const std::vector<ofDrawRecord> none;
    const auto it = framebuffers_.find(fbo);
    return it == framebuffers_.end() ? none : it->second.contents;
}

// Only window records are walked. A TexturedQuad whose texture is a frame buffer's texture (id
// minus kFramebufferTextureBase) is swapped for that buffer's contents only when its corners are
// exactly (0,0,0) and (w,h,0). For example, texture 100003 drawn from (0,0) to (640,480) inlines
// buffer 3 of 640x480. Inlined records are not expanded again.
std::vector<ofDrawRecord> ofRecordingRenderer::shown() const {
    std::vector<ofDrawRecord> out;
    for (const ofDrawRecord& r : records) {
        if (r.target != 0) continue;
        const auto it = r.kind == ofDrawRecord::TexturedQuad && r.texture >= kFramebufferTextureBase
                            ? framebuffers_.find(r.texture - kFramebufferTextureBase)
                            : framebuffers_.end();
        const bool wholeBuffer = it != framebuffers_.end() && r.points.size() == 2 && r.points[0] == ofVec3f(0, 0, 0) &&
                                 r.points[1] == ofVec3f((float)it->second.w, (float)it->second.h, 0);
        if (!wholeBuffer) {
            out.push_back(r);
            continue;
        }
        for (const ofDrawRecord& c : it->second.contents)
            if (c.kind != ofDrawRecord::Clear) out.push_back(c);
    }
    return out;
}

// Texts drawn into every target, in drawing order.
std::vector<std::string> ofRecordingRenderer::texts() const {
    std::vector<std::string> out;
    for (const auto& r : records)
        if (r.kind == ofDrawRecord::Text) out.push_back(r.text);
    return out;
}

bool ofRecordingRenderer::hasText(const std::string& s) const {
    for (const auto& r : records)
        if (r.kind == ofDrawRecord::Text && r.text == s) return true;
    return false;
}

// Only a colour clear is recorded; a depth-only clear is counted but leaves the buffer's contents
// alone.
void ofRecordingRenderer::clear(float r, float g, float b, float a, bool colour, bool depth) {
    ++count;
    if (!recording || !colour) return;
    ofDrawRecord rec;
    rec.kind = ofDrawRecord::Clear;
    // Maps 0..1 to 0..255 with rounding, e.g. 0.5 gives lround(127.5) = 128.
    auto to255 = [](float v) { return (int)std::lround(v * 255.0f); };
    rec.color = ofColor(to255(r), to255(g), to255(b), to255(a));
    rec.target = target_;
    push(std::move(rec));
}

void ofRecordingRenderer::line(const ofDrawState& s, const ofVec3f& a, const ofVec3f& b) {
    ++count;
    if (!recording) return;
    ofDrawRecord rec = make(ofDrawRecord::Line, s);
    rec.points = {s.modelview.transformPoint(a), s.modelview.transformPoint(b)};
    push(std::move(rec));
}

// The two corners are transformed separately, so under a rotation they are the images of opposite
// corners rather than an axis-aligned box.
void ofRecordingRenderer::rectangle(const ofDrawState& s, float x, float y, float z, float w, float h) {
    ++count;
    if (!recording) return;
    ofDrawRecord rec = make(ofDrawRecord::Rectangle, s);
    rec.points = {s.modelview.transformPoint({x, y, z}), s.modelview.transformPoint({x + w, y + h, z})};
    push(std::move(rec));
}

void ofRecordingRenderer::ellipse(const ofDrawState& s, float cx, float cy, float cz, float w, float h) {
    ++count;
    if (!recording) return;
    ofDrawRecord rec = make(ofDrawRecord::Ellipse, s);
    // The second point is a size, not a position: w and h scaled by the modelview's x and y axis
    // lengths, so translation has no effect on it.
    rec.points = {s.modelview.transformPoint({cx, cy, cz}),
                  ofVec3f(w * axisScale(s.modelview, 0), h * axisScale(s.modelview, 1), 0)};
    push(std::move(rec));
}

// The closed flag is not stored, so open and closed polylines record alike.
void ofRecordingRenderer::polyline(const ofDrawState& s, const std::vector<ofVec3f>& points, bool closed) {
    ++count;
    if (!recording) return;
    ofDrawRecord rec = make(ofDrawRecord::Polyline, s);
    rec.points.reserve(points.size());
    for (const auto& p : points) rec.points.push_back(s.modelview.transformPoint(p));
    push(std::move(rec));
}

void ofRecordingRenderer::triangles(const ofDrawState& s, const std::vector<ofVec3f>& v, const ofColor& c) {
    ++count;
    if (!recording) return;
    ofDrawRecord rec = make(ofDrawRecord::Triangles, s);
    // The explicit colour argument overrides the state's colour.
    rec.color = c;
    rec.points.reserve(v.size());
    for (const auto& p : v) rec.points.push_back(s.modelview.transformPoint(p));
    push(std::move(rec));
}

void ofRecordingRenderer::text(const ofDrawState& s, const std::string& str, float x, float y, unsigned atlas,
                               const std::vector<float>& quads) {
    ++count;
    if (!recording) return;
    ofDrawRecord rec = make(ofDrawRecord::Text, s);
    rec.points = {s.modelview.transformPoint({x, y, 0})};
    rec.text = str;
    // The atlas replaces the texture taken from the draw state.
    rec.texture = atlas;
    // Six vertices (x, y, u, v) per glyph, placed by the modelview.
    constexpr size_t kGlyphFloats = 24;
    // Only whole 24-float groups are read, so a trailing partial group is dropped.
    for (size_t g = 0; g + kGlyphFloats <= quads.size(); g += kGlyphFloats) {
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (size_t v = 0; v < 6; ++v) {
            const ofVec3f p = s.modelview.transformPoint({quads[g + v * 4], quads[g + v * 4 + 1], 0});
            if (v == 0 || p.x < minX) minX = p.x;
            if (v == 0 || p.y < minY) minY = p.y;
            if (v == 0 || p.x > maxX) maxX = p.x;
            if (v == 0 || p.y > maxY) maxY = p.y;
        }
        // Stored as the min/max box of the six transformed vertices; a quad from (10,20) to
        // (18,32) under an identity modelview gives (10, 20, 8, 12).
        rec.glyphs.emplace_back(minX, minY, maxX - minX, maxY - minY);
    }
    push(std::move(rec));
}

void ofRecordingRenderer::texturedQuad(const ofDrawState& s, unsigned tex, float x, float y, float z, float w,
                                       float h, float u0, float v0, float u1, float v1) {
    ++count;
    if (!recording) return;
    ofDrawRecord rec = make(ofDrawRecord::TexturedQuad, s);
    rec.points = {s.modelview.transformPoint({x, y, z}), s.modelview.transformPoint({x + w, y + h, z})};
    // The texture argument replaces the state's bound texture, and the u/v values are kept as
    // passed.
    rec.texture = tex;
    rec.u0 = u0;
    rec.v0 = v0;
    rec.u1 = u1;
    rec.v1 = v1;
    push(std::move(rec));
}

void ofRecordingRenderer::mesh(const ofDrawState& s, const std::vector<ofMeshVertex>& v,
                               const std::vector<uint32_t>&, const ofMaterialState&,
                               const std::vector<ofLightState>&, const ofColor&, bool, bool) {
    ++count;
    if (!recording) return;
    ofDrawRecord rec = make(ofDrawRecord::Mesh, s);
    // The mesh origin, so a test can see where it was placed.
    rec.points = {s.modelview.transformPoint({0, 0, 0})};
    rec.texture = s.boundTexture;
    (void)v;
    push(std::move(rec));
}

// Texture and frame buffer ids come from the same counter, so they never collide; the pixels are
// discarded.
unsigned ofRecordingRenderer::createTexture(int, int, int, const unsigned char*, bool) { return nextId_++; }

// The size is stored for shown()'s whole-buffer test. framebufferTexture maps this id to id +
// kFramebufferTextureBase, which shown() reverses.
unsigned ofRecordingRenderer::createFramebuffer(int w, int h) {
    const unsigned id = nextId_++;
    Framebuffer& f = framebuffers_[id];
    f.w = w;
    f.h = h;
    f.contents.clear();
    return id;
}
