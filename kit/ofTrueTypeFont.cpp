// Font loading through FreeType and fontconfig, glyph atlases, measuring and
// drawing text.
#include "ofTrueTypeFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <vector>

#include "ofGraphics.h"
#include "ofRenderer.h"
#include "ofUtils.h"

namespace {

constexpr int kMaxAtlasSide = 4096;
constexpr int kGlyphPadding = 2;   // empty pixels around each glyph, so filtering never bleeds

FT_Library freetype() {
    // One library for the whole run, kept until exit (faces may outlive any owner).
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            ofLogError("ofTrueTypeFont", "could not initialise FreeType");
            return (FT_Library) nullptr;
        }
        return l;
    }();
    return lib;
}

std::string squeezeLower(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        if (!std::isspace(c)) out += (char)std::tolower(c);
    return out;
}

std::set<std::string> substitutedFamilies(const std::string& patternText) {
    std::set<std::string> out;
    FcPattern* p = FcNameParse((const FcChar8*)patternText.c_str());
    if (!p) return out;
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcValue v;
    for (int i = 0; FcPatternGet(p, FC_FAMILY, i, &v) == FcResultMatch; ++i)
        if (v.type == FcTypeString) out.insert(squeezeLower((const char*)v.u.s));
    FcPatternDestroy(p);
    return out;
}

// An installed font file of the family `name` (a fontconfig pattern such as "Roboto Black"
// or "Roboto:style=Light"). Fontconfig always finds something; only a match of that family,
// or of a family the configuration substitutes for this very name, counts.
bool fontconfigReady() {
    // Initialised once; released at exit so leak checkers see fontconfig's tables freed.
    static bool ready = [] {
        if (!FcInit()) return false;
        std::atexit([] { FcFini(); });
        return true;
    }();
    return ready;
}

std::string findInstalledFont(const std::string& name) {
    if (!fontconfigReady()) return "";
    FcPattern* pat = FcNameParse((const FcChar8*)name.c_str());
    if (!pat) return "";
    std::set<std::string> wanted;
    FcValue v;
    for (int i = 0; FcPatternGet(pat, FC_FAMILY, i, &v) == FcResultMatch; ++i)
        if (v.type == FcTypeString) wanted.insert(squeezeLower((const char*)v.u.s));
    std::set<std::string> aliases = substitutedFamilies(name);
    std::set<std::string> generic = substitutedFamilies("lumora-no-such-family");
    for (const auto& f : aliases)
        if (!generic.count(f)) wanted.insert(f);

    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    std::string file;
    if (match) {
        bool familyOk = false;
        for (int i = 0; FcPatternGet(match, FC_FAMILY, i, &v) == FcResultMatch; ++i)
            if (v.type == FcTypeString && wanted.count(squeezeLower((const char*)v.u.s))) familyOk = true;
        FcChar8* path = nullptr;
        if (familyOk && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) file = (const char*)path;
        FcPatternDestroy(match);
    }
    return file;
}

// The font file found for a name, and its bytes.
struct FontFile {
    std::string path;      // "" when none was found
    std::string bytes;     // read when `problem` is empty
    std::string problem;   // a file found but not read: why
};

// A file under the data root first, then an installed font of that name. Each file is read
// without blocking; one that is no regular file (a FIFO, a folder, a link to nothing) is
// named on the error log and passed over, as a missing one is.
FontFile findFontFile(const std::string& name) {
    FontFile found;
    const std::string candidates[] = {name, name + ".ttf", name + ".otf", "fonts/" + name + ".ttf",
                                      "fonts/" + name + ".otf"};
    for (const auto& c : candidates) {
        if (c.empty()) continue;   // no name: the data root itself is no candidate
        const std::string path = ofToDataPath(c);
        std::string problem;
        switch (ofReadRegularFile(path, found.bytes, problem)) {
            case ofFileRead::Read:
                found.path = path;
                return found;
            case ofFileRead::Missing:
                break;
            case ofFileRead::NotRegular:
                ofLogError("ofTrueTypeFont", problem);
                break;
            case ofFileRead::Failed:
                found.path = path;
                found.problem = problem;
                return found;
        }
    }
    found.path = findInstalledFont(name);
    if (found.path.empty()) return found;
    if (ofReadRegularFile(found.path, found.bytes, found.problem) == ofFileRead::Missing)
        found.problem = found.path + " does not exist.";
    return found;
}

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::vector<uint32_t> out;
    out.reserve(valid.size());
    for (auto it = valid.begin(); it != valid.end();) out.push_back(utf8::unchecked::next(it));
    return out;
}

}  // namespace

struct ofFontGlyph {
    float advance = 0;                       // pixels, unhinted
    int left = 0, top = 0, width = 0, height = 0;   // the ink's pixel box; top is above the baseline
    bool rasterised = false;
    bool inAtlas = false;                    // false for blank glyphs and ones that did not fit
    int atlasX = 0, atlasY = 0;
};

struct ofFontShared {
    std::string fileBytes;   // the font file, read by the kit; FreeType reads the face from it while it lives
    FT_Face face = nullptr;
    bool antialiased = true;
    float lineHeight = 0;
    std::unordered_map<uint32_t, ofFontGlyph> glyphs;

    // Glyph atlas: RGBA, white with the coverage in alpha; rows are filled shelf by shelf.
    std::vector<unsigned char> atlas;
    int atlasW = 0, atlasH = 0;
    struct Shelf { int y, h, x; };          // top, height, first free column
    std::vector<Shelf> shelves;
    struct Rect { int x, y, w, h; };
    std::vector<Rect> dirty;                 // rasterised since the last upload
    unsigned texture = 0;
    int textureW = 0, textureH = 0;
    uint64_t textureGeneration = 0;          // renderer the texture lives on
    bool warnedTooLarge = false;

    ~ofFontShared() {
        if (texture && textureGeneration == ofGetRendererGeneration()) {
            ofGetRenderer().flush();
            ofGetRenderer().deleteTexture(texture);
        }
        if (face) FT_Done_Face(face);
    }

    // Metrics of a glyph; cheap, nothing is rasterised.
    ofFontGlyph& glyph(uint32_t cp) {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return it->second;
        ofFontGlyph g;
        if (FT_Load_Char(face, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            FT_GlyphSlot slot = face->glyph;
            g.advance = slot->linearHoriAdvance / 65536.0f;
            if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
                // The pixels the rasteriser will cover: the control box widened to whole pixels.
                FT_BBox box;
                FT_Outline_Get_CBox(&slot->outline, &box);
                int x0 = (int)std::floor(box.xMin / 64.0), x1 = (int)std::ceil(box.xMax / 64.0);
                int y0 = (int)std::floor(box.yMin / 64.0), y1 = (int)std::ceil(box.yMax / 64.0);
                g.left = x0;
                g.top = y1;
                g.width = x1 - x0;
                g.height = y1 - y0;
            }
        }
        return glyphs.emplace(cp, g).first->second;
    }

    // Rasterises a glyph into the atlas on first use.
    void rasterise(uint32_t cp, ofFontGlyph& g) {
        if (g.rasterised) return;
        g.rasterised = true;
        if (g.width <= 0 || g.height <= 0) return;
        FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER |
                         (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
        if (FT_Load_Char(face, cp, flags) != 0) return;
        const FT_Bitmap& bm = face->glyph->bitmap;
        int w = (int)bm.width, h = (int)bm.rows;
        if (w <= 0 || h <= 0) return;
        // Placement as rendered (normally the same as the measured box).
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.width = w;
        g.height = h;
        int x, y;
        if (!allocate(w, h, x, y)) {
            if (!warnedTooLarge) ofLogError("ofTrueTypeFont", "glyph atlas full; some glyphs are not drawn");
            warnedTooLarge = true;
            return;
        }
        for (int row = 0; row < h; ++row) {
            const unsigned char* src = bm.buffer + (ptrdiff_t)row * bm.pitch;
            unsigned char* dst = &atlas[((size_t)(y + row) * atlasW + x) * 4];
            for (int col = 0; col < w; ++col) {
                unsigned char a = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col >> 3] >> (7 - (col & 7))) & 1) * 255
                                                                      : src[col];
                dst[col * 4 + 0] = 255;
                dst[col * 4 + 1] = 255;
                dst[col * 4 + 2] = 255;
                dst[col * 4 + 3] = a;
            }
        }
        g.inAtlas = true;
        g.atlasX = x;
        g.atlasY = y;
        dirty.push_back({x, y, w, h});
    }

    // Finds room for a w x h glyph on a shelf (a row of glyphs), growing the atlas when full.
    bool allocate(int w, int h, int& x, int& y) {
        int pw = w + kGlyphPadding, ph = h + kGlyphPadding;
        if (atlasW == 0) {
            int side = 256;
            float em = face->size->metrics.y_ppem;
            while (side < em * 2 && side < kMaxAtlasSide) side *= 2;
            resize(side, side);
        }
        for (;;) {
            // The lowest shelf that is tall enough and has room.
            Shelf* best = nullptr;
            for (Shelf& s : shelves)
                if (ph <= s.h && s.x + pw <= atlasW && (!best || s.h < best->h)) best = &s;
            int bottom = shelves.empty() ? 0 : shelves.back().y + shelves.back().h;
            if (!best && pw <= atlasW && bottom + ph <= atlasH) {
                shelves.push_back({bottom, ph, 0});
                best = &shelves.back();
            }
            if (best) {
                x = best->x + kGlyphPadding / 2;
                y = best->y + kGlyphPadding / 2;
                best->x += pw;
                return true;
            }
            // Grow the shorter side; a wider atlas gives every shelf more room.
            bool wider = (pw > atlasW || atlasW <= atlasH) && atlasW < kMaxAtlasSide;
            if (wider) {
                resize(atlasW * 2, atlasH);
            } else if (atlasH < kMaxAtlasSide) {
                resize(atlasW, atlasH * 2);
            } else if (atlasW < kMaxAtlasSide) {
                resize(atlasW * 2, atlasH);
            } else {
                return false;
            }
        }
    }

    // Keeps every glyph at its pixel place; the texture is made again at the next draw.
    void resize(int w, int h) {
        std::vector<unsigned char> next((size_t)w * h * 4, 0);
        for (int row = 0; row < atlasH; ++row)
            std::copy_n(&atlas[(size_t)row * atlasW * 4], (size_t)atlasW * 4, &next[(size_t)row * w * 4]);
        for (size_t i = 0; i < next.size(); i += 4) next[i] = next[i + 1] = next[i + 2] = 255;
        atlas.swap(next);
        atlasW = w;
        atlasH = h;
    }

    // Brings the renderer's texture up to date with the atlas; returns its id.
    unsigned syncTexture() {
        if (atlasW == 0) return 0;
        ofRenderer& r = ofGetRenderer();
        uint64_t gen = ofGetRendererGeneration();
        bool stale = !texture || textureGeneration != gen || textureW != atlasW || textureH != atlasH;
        if (stale) {
            if (texture && textureGeneration == gen) {
                r.flush();   // earlier text of this frame still samples the old texture
                r.deleteTexture(texture);
            }
            texture = r.createTexture(atlasW, atlasH, 4, atlas.data(), false);
            textureGeneration = gen;
            textureW = atlasW;
            textureH = atlasH;
        } else {
            std::vector<unsigned char> rect;
            for (const Rect& d : dirty) {
                rect.resize((size_t)d.w * d.h * 4);
                for (int row = 0; row < d.h; ++row)
                    std::copy_n(&atlas[((size_t)(d.y + row) * atlasW + d.x) * 4], (size_t)d.w * 4,
                                &rect[(size_t)row * d.w * 4]);
                r.updateTexture(texture, d.x, d.y, d.w, d.h, 4, rect.data());
            }
        }
        dirty.clear();
        return texture;
    }
};

namespace {
// Walks the text as it is drawn: calls f(glyph, left edge, baseline) for every glyph with ink.
template <class F>
void layout(ofFontShared& s, const std::vector<uint32_t>& text, float x, float y, float spacing, float lineHeight,
            bool vflip, F&& f) {
    float pen = 0;
    float baseline = y;
    for (uint32_t cp : text) {
        if (cp == '\n') {
            pen = 0;
            baseline += vflip ? lineHeight : -lineHeight;
            continue;
        }
        if (cp == '\r') continue;
        if (cp == '\t') {
            pen += s.glyph(' ').advance * spacing * 4;
            continue;
        }
        ofFontGlyph& g = s.glyph(cp);
        if (g.width > 0 && g.height > 0) f(cp, g, x + std::round(pen), baseline);
        pen += g.advance * spacing;
    }
}
}  // namespace

ofTrueTypeFont::ofTrueTypeFont() = default;
ofTrueTypeFont::~ofTrueTypeFont() = default;
ofTrueTypeFont::ofTrueTypeFont(const ofTrueTypeFont&) = default;
ofTrueTypeFont& ofTrueTypeFont::operator=(const ofTrueTypeFont&) = default;

bool ofTrueTypeFont::load(const std::string& name, int size, bool antialiased, bool fullCharacterSet,
                          bool makeContours, float simplifyAmt, int dpiOverride) {
    (void)fullCharacterSet;   // every glyph of the face is available, rasterised on first use
    (void)makeContours;
    (void)simplifyAmt;
    shared_.reset();
    unreadableFile_.clear();
    size_ = size;
    lineHeight_ = 0;
    if (size <= 0) {
        ofLogError("ofTrueTypeFont", "cannot load \"" + name + "\" at size " + std::to_string(size));
        return false;
    }
    FT_Library lib = freetype();
    if (!lib) return false;
    FontFile found = findFontFile(name);
    if (found.path.empty()) {
        ofLogError("ofTrueTypeFont", "font \"" + name + "\" not found under the data root or installed");
        return false;
    }
    const std::string& file = found.path;
    if (!found.problem.empty()) {
        ofLogError("ofTrueTypeFont", found.problem);
        unreadableFile_ = file;
        return false;
    }
    auto shared = std::make_shared<ofFontShared>();
    // FreeType reads the face from the bytes already read: it never opens the file itself.
    shared->fileBytes = std::move(found.bytes);
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(shared->fileBytes.data()),
                           (FT_Long)shared->fileBytes.size(), 0, &shared->face) != 0 ||
        !FT_IS_SCALABLE(shared->face)) {
        ofLogError("ofTrueTypeFont", "cannot read font file " + file);
        unreadableFile_ = file;
        return false;
    }
    int dpi = dpiOverride > 0 ? dpiOverride : ofTrueTypeFont::dpi;
    if (FT_Set_Char_Size(shared->face, 0, (FT_F26Dot6)size * 64, dpi, dpi) != 0) {
        ofLogError("ofTrueTypeFont", "cannot size font " + file);
        return false;
    }
    shared->antialiased = antialiased;
    shared->lineHeight = shared->face->size->metrics.height / 64.0f;
    shared_ = shared;
    lineHeight_ = shared->lineHeight;
    return true;
}

bool ofTrueTypeFont::isLoaded() const { return shared_ != nullptr; }

void ofTrueTypeFont::setLetterSpacing(float spacing) { letterSpacing_ = spacing; }

void ofTrueTypeFont::setLineHeight(float h) { lineHeight_ = h; }

float ofTrueTypeFont::getLineHeight() const { return lineHeight_; }

float ofTrueTypeFont::getSpaceSize() const {
    if (!shared_) return 0;
    return shared_->glyph(' ').advance * letterSpacing_;
}

ofRectangle ofTrueTypeFont::getStringBoundingBox(const std::string& text, float x, float y, bool vflip) const {
    if (!shared_) return ofRectangle(x, y, 0, 0);
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    layout(*shared_, decodeUtf8(text), x, y, letterSpacing_, lineHeight_, vflip,
           [&](uint32_t, const ofFontGlyph& g, float left, float baseline) {
               float x0 = left + g.left, x1 = x0 + g.width;
               float y0 = vflip ? baseline - g.top : baseline + g.top - g.height;
               float y1 = y0 + g.height;
               if (!any) {
                   minX = x0, maxX = x1, minY = y0, maxY = y1;
                   any = true;
               } else {
                   minX = std::min(minX, x0), maxX = std::max(maxX, x1);
                   minY = std::min(minY, y0), maxY = std::max(maxY, y1);
               }
           });
    if (!any) return ofRectangle(x, y, 0, 0);
    return ofRectangle(minX, minY, maxX - minX, maxY - minY);
}

float ofTrueTypeFont::stringWidth(const std::string& text) const {
    return getStringBoundingBox(text, 0, 0).width;
}

float ofTrueTypeFont::stringHeight(const std::string& text) const {
    return getStringBoundingBox(text, 0, 0).height;
}

void ofTrueTypeFont::drawString(const std::string& text, float x, float y) const {
    if (!shared_) {
        static bool warned = false;
        if (!warned) ofLogError("ofTrueTypeFont", "drawString: font not loaded");
        warned = true;
        return;
    }
    if (text.empty()) return;
    ofFontShared& s = *shared_;
    std::vector<uint32_t> codepoints = decodeUtf8(text);
    // Rasterise first: the atlas may grow, which changes every texture coordinate.
    layout(s, codepoints, x, y, letterSpacing_, lineHeight_, true,
           [&](uint32_t cp, ofFontGlyph& g, float, float) { s.rasterise(cp, g); });
    unsigned tex = s.syncTexture();
    if (!tex) return;
    std::vector<float> quads;
    quads.reserve(codepoints.size() * 24);
    const float iw = 1.0f / s.atlasW, ih = 1.0f / s.atlasH;
    layout(s, codepoints, x, y, letterSpacing_, lineHeight_, true,
           [&](uint32_t, const ofFontGlyph& g, float left, float baseline) {
               if (!g.inAtlas) return;
               float x0 = left + g.left, y0 = baseline - g.top;
               float x1 = x0 + g.width, y1 = y0 + g.height;
               float u0 = g.atlasX * iw, v0 = g.atlasY * ih;
               float u1 = (g.atlasX + g.width) * iw, v1 = (g.atlasY + g.height) * ih;
               const float q[24] = {x0, y0, u0, v0, x1, y0, u1, v0, x1, y1, u1, v1,
                                    x0, y0, u0, v0, x1, y1, u1, v1, x0, y1, u0, v1};
               quads.insert(quads.end(), q, q + 24);
           });
    ofGetRenderer().text(ofGetDrawState(), text, x, y, tex, quads);
}
