// The drawing state, the style and matrix stacks, screen set-ups and the
// primitive calls that hand shapes to the renderer.
#include "ofGraphics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ofAppRunner.h"

namespace {

// The seven fields ofPushStyle saves and ofPopStyle writes back; depth test, lighting, the bound
// texture and both matrices are not part of it.
struct Style {
    ofColor color;
    bool fill;
    float lineWidth;
    ofRectMode rectMode;
    ofBlendMode blendMode;
    bool smoothing;
    int circleResolution;
};

// All drawing state shared by the free functions of this file; `matrices` stacks saved modelviews
// only, and the projection is never pushed.
struct Graphics {
    ofDrawState state;
    std::vector<Style> styles;
    std::vector<ofMat4> matrices;
    int viewportW = 0, viewportH = 0;   // 0: the window's size
    bool arbTex = true;
    bool antiAliasing = false;
    bool smoothLighting = false;
    ofColor globalAmbient{51, 51, 51, 255};
};

// Never destroyed, so drawing calls from static destructors stay safe.
Graphics& gfx() {
    static Graphics* g = new Graphics;
    return *g;
}

ofDrawState& st() { return gfx().state; }

// The viewport override when one is set, else the window width, which can still be zero or less;
// the screen set-ups clamp that to 1.
int targetWidth() {
    int w = gfx().viewportW;
    return w > 0 ? w : ofGetWindowWidth();
}
int targetHeight() {
    int h = gfx().viewportH;
    return h > 0 ? h : ofGetWindowHeight();
}

// Right-multiplies, so a new transform acts on drawn points before the ones already in the
// modelview: after ofTranslate(100, 0), ofRotate turns shapes about (100, 0).
void multiplyModelview(const ofMat4& m) { st().modelview = st().modelview * m; }

}  // namespace

const ofDrawState& ofGetDrawState() { return st(); }

// ---------------------------------------------------------------- colour and style

void ofSetColor(const ofColor& c) { st().color = c; }
void ofSetColor(const ofColor& c, int alpha) { st().color = ofColor(c, alpha); }
void ofSetColor(int r, int g, int b, int a) { st().color = ofColor(r, g, b, a); }
void ofSetColor(int gray) { st().color = ofColor(gray); }
void ofFill() { st().fill = true; }
void ofNoFill() { st().fill = false; }
void ofSetLineWidth(float w) { st().lineWidth = w; }
void ofSetRectMode(ofRectMode mode) { st().rectMode = mode; }
// Fewer than three segments cannot close a shape, so 0, 1 or 2 become 3, a triangle.
void ofSetCircleResolution(int res) { st().circleResolution = res < 3 ? 3 : res; }
void ofEnableAlphaBlending() { st().blendMode = OF_BLENDMODE_ALPHA; }
void ofDisableAlphaBlending() { st().blendMode = OF_BLENDMODE_DISABLED; }
void ofEnableBlendMode(ofBlendMode mode) { st().blendMode = mode; }
void ofEnableSmoothing() { st().smoothing = true; }
void ofDisableSmoothing() { st().smoothing = false; }
void ofEnableAntiAliasing() { gfx().antiAliasing = true; }
void ofDisableAntiAliasing() { gfx().antiAliasing = false; }

// The stack has no depth limit; every push must meet one pop, and ofScopedStyle pairs them on
// scope exit.
void ofPushStyle() {
    const ofDrawState& s = st();
    gfx().styles.push_back(
        {s.color, s.fill, s.lineWidth, s.rectMode, s.blendMode, s.smoothing, s.circleResolution});
}

void ofPopStyle() {
    auto& styles = gfx().styles;
    if (styles.empty()) return;   // an unmatched pop leaves the state as it is
    const Style& s = styles.back();
    ofDrawState& d = st();
    d.color = s.color;
    d.fill = s.fill;
    d.lineWidth = s.lineWidth;
    d.rectMode = s.rectMode;
    d.blendMode = s.blendMode;
    d.smoothing = s.smoothing;
    d.circleResolution = s.circleResolution;
    styles.pop_back();
}

// ---------------------------------------------------------------- matrices

void ofPushMatrix() { gfx().matrices.push_back(st().modelview); }

// An unmatched pop is ignored and the modelview stays as it is; the projection is never restored
// here.
void ofPopMatrix() {
    auto& m = gfx().matrices;
    if (m.empty()) return;
    st().modelview = m.back();
    m.pop_back();
}

// Column-major: the new last column is M·(x, y, z, 1), which equals M·T(x, y, z). From identity,
// ofTranslate(10, 20) sets m[12] = 10 and m[13] = 20 and leaves the rest alone.
void ofTranslate(float x, float y, float z) {
    // Only the last column changes: cheaper than a full product, and exact.
    float* m = st().modelview.m;
    m[12] += m[0] * x + m[4] * y + m[8] * z;
    m[13] += m[1] * x + m[5] * y + m[9] * z;
    m[14] += m[2] * x + m[6] * y + m[10] * z;
    m[15] += m[3] * x + m[7] * y + m[11] * z;
}
void ofTranslate(const ofVec3f& p) { ofTranslate(p.x, p.y, p.z); }
void ofRotate(float degrees) { ofRotateZ(degrees); }
void ofRotate(float degrees, float x, float y, float z) { multiplyModelview(ofMat4::rotation(degrees, x, y, z)); }
void ofRotateX(float degrees) { ofRotate(degrees, 1, 0, 0); }
void ofRotateY(float degrees) { ofRotate(degrees, 0, 1, 0); }
void ofRotateZ(float degrees) { ofRotate(degrees, 0, 0, 1); }
void ofScale(float x, float y, float z) { multiplyModelview(ofMat4::scaling(x, y, z)); }
void ofLoadIdentityMatrix() { st().modelview.setIdentity(); }
void ofLoadMatrix(const ofMat4& modelview) { st().modelview = modelview; }
void ofLoadProjectionMatrix(const ofMat4& projection) { st().projection = projection; }

// ---------------------------------------------------------------- screen set-ups
//
// The camera lives in the projection and the modelview starts as identity, so
// the modelview maps drawing coordinates to window pixels (y down) on the z = 0
// plane, and everything pushed on the matrix stack is the program's own.

void ofSetupScreenPerspective(float width, float height, float fovDeg, float nearDist, float farDist) {
    // Width or height zero or less means the current target, that is the viewport override or the
    // window.
    float w = width > 0 ? width : (float)targetWidth();
    float h = height > 0 ? height : (float)targetHeight();
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    if (fovDeg <= 0) fovDeg = 60;
    // The eye distance at which a field of view of fovDeg spans exactly h pixels on z = 0. For h =
    // 768 and 60 degrees: 384 / tan(30°) ≈ 665, so near ≈ 66.5 and far ≈ 6651 by the next two
    // lines.
    float eyeZ = (h / 2) / std::tan(fovDeg * (float)M_PI / 360.0f);
    if (nearDist == 0) nearDist = eyeZ / 10;
    if (farDist == 0) farDist = eyeZ * 10;
    ofMat4 persp = ofMat4::perspective(fovDeg, w / h, nearDist, farDist);
    // The eye sits above the target's centre and looks straight down -z, with y up, so z = 0 maps
    // 1:1 to pixels.
    ofMat4 view = ofMat4::lookAt({w / 2, h / 2, eyeZ}, {w / 2, h / 2, 0}, {0, 1, 0});
    // Flip y and move the origin to the top-left corner.
    ofMat4 flip = ofMat4::scaling(1, -1, 1) * ofMat4::translation(0, -h, 0);
    // Points go through flip first, and flip maps (x, y) to (x, h - y). With h = 768, the drawing
    // origin (0, 0) reaches the view at y = 768, the top edge, and (0, 768) reaches it at y = 0,
    // the bottom edge.
    st().projection = persp * view * flip;
    st().modelview.setIdentity();
}

void ofSetupScreen() { ofSetupScreenPerspective(-1, -1, 60, 0, 0); }

// Same size fallbacks as the perspective set-up; equal near and far would give a zero-depth
// volume, so they become -1 and 1.
void ofSetupScreenOrtho(float width, float height, float nearDist, float farDist) {
    float w = width > 0 ? width : (float)targetWidth();
    float h = height > 0 ? height : (float)targetHeight();
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    if (nearDist == farDist) {
        nearDist = -1;
        farDist = 1;
    }
    // Top edge at y = 0: pixels, y down.
    st().projection = ofMat4::ortho(0, w, h, 0, nearDist, farDist);
    st().modelview.setIdentity();
}

// Zero or a negative size clears the override, and the target size falls back to the window.
void ofSetViewportSize(int width, int height) {
    gfx().viewportW = width > 0 ? width : 0;
    gfx().viewportH = height > 0 ? height : 0;
}
int ofGetViewportWidth() { return targetWidth(); }
int ofGetViewportHeight() { return targetHeight(); }

// ---------------------------------------------------------------- depth and lighting

void ofEnableDepthTest() { st().depthTest = true; }
void ofDisableDepthTest() { st().depthTest = false; }
void ofEnableLighting() { st().lighting = true; }
void ofDisableLighting() { st().lighting = false; }
bool ofGetLightingEnabled() { return st().lighting; }

// The light-model settings are shared with the 3-D module. Weak, so that a
// stronger definition there (if it keeps them itself) takes over as a whole.
__attribute__((weak)) void ofSetSmoothLighting(bool smooth) { gfx().smoothLighting = smooth; }
__attribute__((weak)) void ofSetGlobalAmbientColor(const ofColor& c) { gfx().globalAmbient = c; }
__attribute__((weak)) bool ofGetSmoothLighting() { return gfx().smoothLighting; }
__attribute__((weak)) const ofColor& ofGetGlobalAmbientColor() { return gfx().globalAmbient; }

// ---------------------------------------------------------------- clearing

void ofBackground(const ofColor& c) { ofGetRenderer().clear(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f, true, true); }
void ofBackground(int r, int g, int b, int a) { ofBackground(ofColor(r, g, b, a)); }
void ofBackground(int gray) { ofBackground(ofColor(gray)); }
// The channels are on the 0-255 scale even though they are floats: ofClear(255, 0, 0) clears to
// (1, 0, 0, 0), since alpha defaults to 0.
void ofClear(float r, float g, float b, float a) {
    ofGetRenderer().clear(r / 255.f, g / 255.f, b / 255.f, a / 255.f, true, true);
}
void ofClear(const ofColor& c) { ofClear(c.r, c.g, c.b, c.a); }
void ofClearAlpha() { ofGetRenderer().clearAlpha(); }
void ofSubmitDrawing() { ofGetRenderer().submit(); }
// The colour values are passed but ignored, because the colour flag is false.
void ofClearDepth() { ofGetRenderer().clear(0, 0, 0, 0, false, true); }

// ---------------------------------------------------------------- primitives

void ofDrawLine(float x1, float y1, float x2, float y2) { ofGetRenderer().line(st(), {x1, y1, 0}, {x2, y2, 0}); }
void ofDrawLine(float x1, float y1, float z1, float x2, float y2, float z2) {
    ofGetRenderer().line(st(), {x1, y1, z1}, {x2, y2, z2});
}
void ofDrawLine(const ofVec3f& a, const ofVec3f& b) { ofGetRenderer().line(st(), a, b); }

// In centre mode the rectangle is moved to its corner: (100, 100) with size 40 x 20 starts at (80,
// 90).
void ofDrawRectangle(float x, float y, float z, float w, float h) {
    if (st().rectMode == OF_RECTMODE_CENTER) {
        x -= w / 2;
        y -= h / 2;
    }
    ofGetRenderer().rectangle(st(), x, y, z, w, h);
}
void ofDrawRectangle(float x, float y, float w, float h) { ofDrawRectangle(x, y, 0, w, h); }
void ofDrawRectangle(const ofRectangle& r) { ofDrawRectangle(r.x, r.y, 0, r.width, r.height); }

// Circles and ellipses are always centred on their point, whatever the rect mode.
void ofDrawCircle(float x, float y, float z, float radius) { ofGetRenderer().ellipse(st(), x, y, z, radius * 2, radius * 2); }
void ofDrawCircle(float x, float y, float radius) { ofDrawCircle(x, y, 0, radius); }
void ofDrawCircle(const ofVec3f& p, float radius) { ofDrawCircle(p.x, p.y, p.z, radius); }
void ofDrawEllipse(float x, float y, float z, float w, float h) { ofGetRenderer().ellipse(st(), x, y, z, w, h); }
void ofDrawEllipse(float x, float y, float w, float h) { ofDrawEllipse(x, y, 0, w, h); }

// ---------------------------------------------------------------- bitmap text
//
// A monospace face rasterised once (1-bit, so it stays crisp like a bitmap
// font) into a small white-on-transparent atlas; every character advances 8 px
// and lines are 13 px apart.

namespace {
// Each glyph gets a 16 x 24 atlas cell with a one-pixel margin on every side, so a glyph bitmap is
// clipped to 14 x 22.
constexpr int kAdvance = 8;
constexpr int kLineHeight = 13;
// The printable ASCII range, 95 characters; in 16 columns that makes 6 rows, an atlas of 256 x
// 144.
constexpr int kFirstChar = 32, kLastChar = 126;
constexpr int kCellW = 16, kCellH = 24, kCols = 16;

struct BitmapGlyph {
    int left = 0, top = 0, w = 0, h = 0;   // bearing from the pen on the baseline, bitmap size
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// `rasterised` is set before any work and stays set even on failure, so a missing font is reported
// once and never retried; `ok` is true only when FreeType produced the glyphs.
struct BitmapFont {
    bool rasterised = false;
    bool ok = false;
    std::vector<BitmapGlyph> glyphs;       // kFirstChar..kLastChar
    std::vector<unsigned char> atlas;      // RGBA
    int atlasW = 0, atlasH = 0;
    unsigned texture = 0;
    uint64_t generation = 0;
};

BitmapFont& bitmapFont() {
    static BitmapFont* f = new BitmapFont;
    return *f;
}

// Tries the fixed path first, then asks fontconfig for the best monospace match; the result is
// empty when neither gives a file.
std::string findMonospaceFont() {
    const char* fixed = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (FILE* f = std::fopen(fixed, "rb")) {
        std::fclose(f);
        return fixed;
    }
    std::string out;
    if (!FcInit()) return out;
    FcPattern* pat = FcNameParse((const FcChar8*)"DejaVu Sans Mono:spacing=mono");
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* file = nullptr;
        // The file string belongs to `match`, so it is copied into `out` before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) out = (const char*)file;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}

// The atlas starts as white with zero alpha, and only the alpha of inked pixels becomes 255, so
// the draw colour tints the glyphs.
void rasteriseBitmapFont(BitmapFont& f) {
    f.rasterised = true;
    int count = kLastChar - kFirstChar + 1;
    f.glyphs.assign(count, BitmapGlyph());
    f.atlasW = kCols * kCellW;
    f.atlasH = ((count + kCols - 1) / kCols) * kCellH;
    f.atlas.assign((size_t)f.atlasW * f.atlasH * 4, 0);
    for (size_t i = 0; i < f.atlas.size(); i += 4) f.atlas[i] = f.atlas[i + 1] = f.atlas[i + 2] = 255;

    std::string path = findMonospaceFont();
    FT_Library lib;
    // On failure the atlas stays fully transparent and `ok` stays false; the layout then emits no
    // quads but still advances the pen.
    if (path.empty() || FT_Init_FreeType(&lib)) {
        std::fprintf(stderr, "[ error ] ofDrawBitmapString: no monospace font found\n");
        return;
    }
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        std::fprintf(stderr, "[ error ] ofDrawBitmapString: cannot open %s\n", path.c_str());
        FT_Done_FreeType(lib);
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 13);
    for (int c = kFirstChar; c <= kLastChar; ++c) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) continue;
        FT_GlyphSlot g = face->glyph;
        int idx = c - kFirstChar;
        // Cell origin plus the one-pixel margin: 'A' has index 33, which is column 1 and row 2, so
        // it starts at (17, 49).
        int cellX = (idx % kCols) * kCellW + 1, cellY = (idx / kCols) * kCellH + 1;
        int w = std::min((int)g->bitmap.width, kCellW - 2);
        int h = std::min((int)g->bitmap.rows, kCellH - 2);
        bool inked = false;
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = g->bitmap.buffer + y * g->bitmap.pitch;
            for (int x = 0; x < w; ++x) {
                // A mono bitmap packs 8 pixels per byte, most significant bit first: x = 10 reads
                // byte 1, bit 5. A grey bitmap is thresholded at half intensity.
                bool on = g->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                                      : row[x] > 127;
                f.atlas[((size_t)(cellY + y) * f.atlasW + cellX + x) * 4 + 3] = on ? 255 : 0;
                inked = inked || on;
            }
        }
        // A glyph without a pixel (the space) draws no quad and takes no room in a box.
        if (!inked) w = h = 0;
        BitmapGlyph& bg = f.glyphs[idx];
        bg.left = g->bitmap_left;
        bg.top = g->bitmap_top;
        bg.w = w;
        bg.h = h;
        // Texture coordinates are the cell's pixel corners divided by the atlas size: 'A' begins
        // at u = 17/256 and v = 49/144.
        bg.u0 = (float)cellX / f.atlasW;
        bg.v0 = (float)cellY / f.atlasH;
        bg.u1 = (float)(cellX + w) / f.atlasW;
        bg.v1 = (float)(cellY + h) / f.atlasH;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    f.ok = true;
}

// The atlas texture on the current renderer, made again after a renderer change.
unsigned bitmapAtlas() {
    BitmapFont& f = bitmapFont();
    if (!f.rasterised) rasteriseBitmapFont(f);
    // A texture is created on the first call and again whenever the renderer generation has
    // changed since the last one was made.
    if (f.generation != ofGetRendererGeneration() || f.texture == 0) {
        f.texture = ofGetRenderer().createTexture(f.atlasW, f.atlasH, 4, f.atlas.data(), false);
        f.generation = ofGetRendererGeneration();
    }
    return f.texture;
}
}  // namespace

namespace {
// Glyph quads (x, y, u, v per vertex, six vertices per glyph) of `text` with its pen
// starting at (0, 0) on the baseline.
std::vector<float> layoutBitmapString(const BitmapFont& f, const std::string& text) {
    // Six vertices of four floats make 24 floats per glyph.
    std::vector<float> quads;
    quads.reserve(text.size() * 24);
    float penX = 0, penY = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = (unsigned char)text[i];
        // A newline moves the pen to x = 0 and 13 px down, and draws nothing.
        if (c == '\n') {
            penX = 0;
            penY += kLineHeight;
            continue;
        }
        // Only continuation bytes are skipped; the lead byte of a multibyte character is above
        // 126, so it draws nothing but advances 8 px, and the whole character takes one cell.
        if ((c & 0xC0) == 0x80) continue;   // UTF-8 continuation: part of the previous character
        if (f.ok && c >= kFirstChar && c <= kLastChar) {
            const BitmapGlyph& g = f.glyphs[c - kFirstChar];
            if (g.w > 0 && g.h > 0) {
                // Y grows downwards, so the bitmap starts `top` rows above the baseline: with top
                // = 10 and h = 10, the glyph spans y = -10 to 0.
                float x0 = penX + g.left, y0 = penY - g.top, x1 = x0 + g.w, y1 = y0 + g.h;
                // Two triangles, (x0,y0)-(x1,y0)-(x1,y1) and (x0,y0)-(x1,y1)-(x0,y1), covering the
                // glyph rectangle.
                const float q[24] = {x0, y0, g.u0, g.v0, x1, y0, g.u1, g.v0, x1, y1, g.u1, g.v1,
                                     x0, y0, g.u0, g.v0, x1, y1, g.u1, g.v1, x0, y1, g.u0, g.v1};
                quads.insert(quads.end(), q, q + 24);
            }
        }
        // Every character except a newline or a continuation byte advances the pen, whether or not
        // it drew a quad.
        penX += kAdvance;
    }
    return quads;
}
}  // namespace

void ofDrawBitmapString(const std::string& text, float x, float y, float z) {
    unsigned atlas = bitmapAtlas();
    const BitmapFont& f = bitmapFont();
    // Screen-aligned at the anchor: the text keeps its size and stays upright
    // whatever rotation or scale the modelview holds.
    ofDrawState s = st();
    // Only the anchor goes through the modelview; the z it lands on is kept, so depth testing
    // still places the text.
    ofVec3f anchor = s.modelview.transformPoint({x, y, z});
    // Whole pixels keep the one-bit glyphs crisp; a fractional anchor would blur them.
    s.modelview = ofMat4::translation(std::round(anchor.x), std::round(anchor.y), anchor.z);
    // The position is already in the modelview, so the text is laid out from (0, 0).
    ofGetRenderer().text(s, text, 0, 0, atlas, layoutBitmapString(f, text));
}

// Rasterises on demand but creates no texture, so it needs no renderer.
ofRectangle ofGetBitmapStringBox(const std::string& text, float x, float y) {
    BitmapFont& f = bitmapFont();
    if (!f.rasterised) rasteriseBitmapFont(f);
    const std::vector<float> quads = layoutBitmapString(f, text);
    const float ax = std::round(x), ay = std::round(y);
    if (quads.empty()) return ofRectangle(ax, ay, 0, 0);
    float minX = quads[0], maxX = quads[0], minY = quads[1], maxY = quads[1];
    // A stride of four visits the x and y of each vertex in turn.
    for (size_t i = 0; i + 1 < quads.size(); i += 4) {
        minX = std::min(minX, quads[i]);
        maxX = std::max(maxX, quads[i]);
        minY = std::min(minY, quads[i + 1]);
        maxY = std::max(maxY, quads[i + 1]);
    }
    // The layout is relative to the pen, so the rounded anchor is added: a glyph with left 0, top
    // 10 and size 7 x 10 at (10, 20) gives the box (10, 10, 7, 10).
    return ofRectangle(ax + minX, ay + minY, maxX - minX, maxY - minY);
}
void ofDrawBitmapString(const std::string& text, float x, float y) { ofDrawBitmapString(text, x, y, 0); }
void ofDrawBitmapString(const std::string& text, const ofVec3f& p) { ofDrawBitmapString(text, p.x, p.y, p.z); }

// ---------------------------------------------------------------- textures

void ofDisableArbTex() { gfx().arbTex = false; }
void ofEnableArbTex() { gfx().arbTex = true; }
bool ofGetUsingArbTex() { return gfx().arbTex; }

// The flip flag is kept only while a texture is bound; unbinding always clears it.
void ofBindTexture(unsigned texture, bool flipV) {
    st().boundTexture = texture;
    st().boundTextureFlipped = texture != 0 && flipV;
}
void ofUnbindTexture() { ofBindTexture(0, false); }

// ---------------------------------------------------------------- reset

void ofResetGraphicsState() {
    // Clears the override before ofSetupScreen runs, so the projection is derived from the
    // window's size.
    Graphics& g = gfx();
    g.state = ofDrawState();
    g.styles.clear();
    g.matrices.clear();
    g.viewportW = g.viewportH = 0;
    g.arbTex = true;
    g.antiAliasing = false;
    g.smoothLighting = false;
    g.globalAmbient = ofColor(51, 51, 51, 255);
    ofSetupScreen();
}
