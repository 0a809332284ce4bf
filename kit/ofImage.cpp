// Textures (upload, wrap, filters, drawing) and images read through FreeImage.
#include "ofImage.h"

#include <FreeImage.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "ofGraphics.h"
#include "ofRenderer.h"
#include "ofUtils.h"

// ---------------------------------------------------------------- ofTexture

ofTexture::~ofTexture() { clear(); }

// Takes over the texture id, its ownership and the wrap choice. Resetting the source's data clears
// its textureID and bAllocated, so the source's destructor or clear() deletes nothing.
ofTexture::ofTexture(ofTexture&& o) noexcept : data_(o.data_), owned_(o.owned_), repeat_(o.repeat_) {
    o.data_ = ofTextureData();
}

ofTexture& ofTexture::operator=(ofTexture&& o) noexcept {
    if (this != &o) {
        // The current texture is released before the new one is taken. The self-move guard keeps
        // clear() from deleting the texture this object is about to keep.
        clear();
        data_ = o.data_;
        owned_ = o.owned_;
        repeat_ = o.repeat_;
        o.data_ = ofTextureData();
    }
    return *this;
}

void ofTexture::clear() {
    // Deletes only textures this object created, or adopted with owned = true; borrowed ids are
    // left to their owner. Resetting owned_ to true makes the next texture made by loadData owned.
    if (data_.bAllocated && owned_ && data_.textureID) ofGetRenderer().deleteTexture(data_.textureID);
    data_ = ofTextureData();
    owned_ = true;
}

void ofTexture::loadData(const unsigned char* pixels, int w, int h, int channels) {
    // Empty sizes and channel counts outside 1..4 are ignored and leave any existing texture
    // untouched.
    if (w <= 0 || h <= 0 || channels < 1 || channels > 4) return;
    ofRenderer& r = ofGetRenderer();
    // Same size: replace the pixels in place (the id stays valid for anyone holding it).
    if (data_.bAllocated && owned_ && data_.width == w && data_.height == h && channels_ == channels) {
        r.updateTexture(data_.textureID, 0, 0, w, h, channels, pixels);
        return;
    }
    // The flip flag is saved because clear() resets data_ to defaults.
    bool flip = data_.bFlipTexture;
    clear();
    // repeat_ carries a wrap chosen earlier, even before allocation, into the new texture.
    data_.textureID = r.createTexture(w, h, channels, pixels, repeat_);
    data_.width = w;
    data_.height = h;
    data_.bFlipTexture = flip;
    // Coordinates are normalised in the renderer either way; the extents tell
    // callers which convention textures of this moment use.
    bool arb = ofGetUsingArbTex();
    // For example, 640x480 with arb on gives tex_t = 640 and tex_u = 480; with arb off both are 1.
    data_.tex_t = arb ? (float)w : 1.f;
    data_.tex_u = arb ? (float)h : 1.f;
    // A zero id from the renderer leaves the texture unallocated, so draw does nothing and bind
    // binds 0.
    data_.bAllocated = data_.textureID != 0;
    channels_ = channels;
    owned_ = true;
}

void ofTexture::setTextureWrap(int wrapS, int wrapT) {
    // Only the case where both axes repeat is remembered for the next reallocation; any other pair
    // is remembered as non-repeating. The exact pair reaches the renderer only if a texture
    // already exists.
    repeat_ = wrapS == OF_GL_REPEAT && wrapT == OF_GL_REPEAT;
    if (data_.bAllocated) ofGetRenderer().setTextureWrap(data_.textureID, wrapS, wrapT);
}

void ofTexture::setTextureMinMagFilter(int minFilter, int magFilter) {
    if (data_.bAllocated) ofGetRenderer().setTextureFilter(data_.textureID, minFilter, magFilter);
}

// An unallocated texture binds id 0 instead of a stale id.
void ofTexture::bind() const { ofBindTexture(data_.bAllocated ? data_.textureID : 0, data_.bFlipTexture); }

void ofTexture::unbind() const { ofUnbindTexture(); }

void ofTexture::draw(float x, float y) const { draw(x, y, 0, (float)data_.width, (float)data_.height); }

void ofTexture::draw(float x, float y, float w, float h) const { draw(x, y, 0, w, h); }

void ofTexture::draw(float x, float y, float z, float w, float h) const {
    if (!data_.bAllocated) return;
    const ofDrawState& s = ofGetDrawState();
    // In centre mode (x, y) is the middle of the quad, so the corner moves back by half the size.
    if (s.rectMode == OF_RECTMODE_CENTER) {
        x -= w / 2;
        y -= h / 2;
    }
    // When flipped, v runs from 1 at the top edge to 0 at the bottom; texturedQuad takes u0, v0,
    // u1, v1 in that order.
    float v0 = data_.bFlipTexture ? 1.f : 0.f;
    ofGetRenderer().texturedQuad(s, data_.textureID, x, y, z, w, h, 0, v0, 1, 1 - v0);
}

void ofTexture::drawInRows(float x, float y, float w, float h, const std::vector<std::pair<int, int>>& rows) const {
    if (!data_.bAllocated || data_.height <= 0) return;
    const ofDrawState& s = ofGetDrawState();
    if (s.rectMode == OF_RECTMODE_CENTER) {
        x -= w / 2;
        y -= h / 2;
    }
    // Each band is the part of the whole quad that shows those texture rows, with their
    // texture coordinates: under any transform and on any target, what the whole quad
    // shows there.
    const float v0 = data_.bFlipTexture ? 1.f : 0.f, v1 = 1 - v0;
    const float rowCount = (float)data_.height;
    for (const auto& [top, bottom] : rows) {
        // Bands are clamped to the texture's rows. For example, with height 100 and band (90,
        // 120), t = 90 and b = 100, so ft = 0.9 and fb = 1. The quad starts at y + 0.9h, is 0.1h
        // tall, and covers v 0.9..1, or 0.1..0 when flipped. Empty or fully outside bands are
        // skipped.
        const int t = std::max(top, 0), b = std::min(bottom, data_.height);
        if (b <= t) continue;
        const float ft = t / rowCount, fb = b / rowCount;
        ofGetRenderer().texturedQuad(s, data_.textureID, x, y + h * ft, 0, w, h * (fb - ft), 0,
                                     v0 + (v1 - v0) * ft, 1, v0 + (v1 - v0) * fb);
    }
}

// Takes an existing id without uploading anything, and any texture held before is released first.
// With owned = false, clear() never deletes it, and the in-place path of loadData is skipped, so a
// later loadData makes a new owned texture.
void ofTexture::adopt(unsigned id, int w, int h, bool owned) {
    clear();
    data_.textureID = id;
    data_.width = w;
    data_.height = h;
    bool arb = ofGetUsingArbTex();
    data_.tex_t = arb ? (float)w : 1.f;
    data_.tex_u = arb ? (float)h : 1.f;
    data_.bAllocated = id != 0;
    owned_ = owned;
    // The channel count is taken as 4 for adopted textures.
    channels_ = 4;
}

// ---------------------------------------------------------------- ofImage

namespace {
// The format argument is ignored; each FreeImage message goes to stderr with the ofImage prefix.
void freeImageMessage(FREE_IMAGE_FORMAT, const char* message) {
    std::fprintf(stderr, "[ error ] ofImage: %s\n", message);
}

void installFreeImageLog() {
    // The static flag makes the callback install only on the first load.
    static bool done = false;
    if (!done) {
        FreeImage_SetOutputMessage(freeImageMessage);
        done = true;
    }
}

// Copies a 24- or 32-bit FreeImage bitmap (bottom row first, BGR order) into
// tightly packed RGB(A) rows, top row first.
void readBitmap(FIBITMAP* bmp, std::vector<unsigned char>& out, int& w, int& h, int& channels) {
    // The channel count comes from bits per pixel, so callers must convert to 24 or 32 bits first.
    // Scan line h - 1 - y is read because FreeImage stores rows bottom first. Indexing each scan
    // line separately skips any row padding, and the output rows are tightly packed.
    w = (int)FreeImage_GetWidth(bmp);
    h = (int)FreeImage_GetHeight(bmp);
    channels = FreeImage_GetBPP(bmp) / 8;
    out.resize((size_t)w * h * channels);
    for (int y = 0; y < h; ++y) {
        const BYTE* src = FreeImage_GetScanLine(bmp, h - 1 - y);
        unsigned char* dst = &out[(size_t)y * w * channels];
        for (int x = 0; x < w; ++x) {
            dst[x * channels + 0] = src[x * channels + FI_RGBA_RED];
            dst[x * channels + 1] = src[x * channels + FI_RGBA_GREEN];
            dst[x * channels + 2] = src[x * channels + FI_RGBA_BLUE];
            if (channels == 4) dst[x * channels + 3] = src[x * channels + FI_RGBA_ALPHA];
        }
    }
}

FIBITMAP* makeBitmap(const std::vector<unsigned char>& px, int w, int h, int channels) {
    // This is the reverse of readBitmap. px must hold w * h * channels bytes, rows top first.
    FIBITMAP* bmp = FreeImage_Allocate(w, h, channels * 8);
    if (!bmp) return nullptr;
    for (int y = 0; y < h; ++y) {
        BYTE* dst = FreeImage_GetScanLine(bmp, h - 1 - y);
        const unsigned char* src = &px[(size_t)y * w * channels];
        for (int x = 0; x < w; ++x) {
            dst[x * channels + FI_RGBA_RED] = src[x * channels + 0];
            dst[x * channels + FI_RGBA_GREEN] = src[x * channels + 1];
            dst[x * channels + FI_RGBA_BLUE] = src[x * channels + 2];
            if (channels == 4) dst[x * channels + FI_RGBA_ALPHA] = src[x * channels + 3];
        }
    }
    return bmp;
}
}  // namespace

template <typename PixelType>
bool ofImage_<PixelType>::load(const std::string& path) {
    installFreeImageLog();
    std::string full = ofToDataPath(path);
    // The bytes are read here, without blocking, and FreeImage decodes them from memory:
    // its own reader would open a FIFO in the image's place and wait for a writer forever.
    std::string bytes, problem;
    // A missing file gets the generic message; other read failures log the reason reported by the
    // reader.
    const ofFileRead read = ofReadRegularFile(full, bytes, problem);
    if (read != ofFileRead::Read) {
        ofLogError("ofImage", read == ofFileRead::Missing ? "cannot load image \"" + full + "\"" : problem);
        return false;
    }
    // FreeImage memory streams take a DWORD size, so inputs too large for it are refused without a
    // stream.
    FIMEMORY* memory = bytes.size() <= 0xFFFFFFFFu
                           ? FreeImage_OpenMemory(reinterpret_cast<BYTE*>(&bytes[0]), (DWORD)bytes.size())
                           : nullptr;
    if (!memory) {
        ofLogError("ofImage", "cannot load image \"" + full + "\"");
        return false;
    }
    // The content decides the format first; the file extension is used only when the content is
    // not recognised.
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(full.c_str());
    FIBITMAP* bmp = (fif != FIF_UNKNOWN && FreeImage_FIFSupportsReading(fif)) ? FreeImage_LoadFromMemory(fif, memory, 0) : nullptr;
    // The memory stream wraps `bytes` without owning it, so it is closed while `bytes` is still
    // alive.
    FreeImage_CloseMemory(memory);
    if (!bmp) {
        ofLogError("ofImage", "cannot load image \"" + full + "\"");
        return false;
    }
    // Transparency, for example a palette with a transparent entry, or a 32-bit source gives RGBA.
    // Everything else becomes RGB.
    bool alpha = FreeImage_IsTransparent(bmp) || FreeImage_GetBPP(bmp) == 32;
    FIBITMAP* conv = alpha ? FreeImage_ConvertTo32Bits(bmp) : FreeImage_ConvertTo24Bits(bmp);
    FreeImage_Unload(bmp);
    if (!conv) {
        ofLogError("ofImage", "cannot convert image \"" + full + "\"");
        return false;
    }
    // On any earlier failure the method returns before this point, so the previous pixels and size
    // are kept.
    readBitmap(conv, pixels_, width_, height_, channels_);
    FreeImage_Unload(conv);
    // The new pixels reach the GPU on the next getTexture call.
    textureDirty_ = true;
    return true;
}

template <typename PixelType>
void ofImage_<PixelType>::resize(int w, int h) {
    // Empty targets, unloaded images and unchanged sizes do nothing.
    if (w <= 0 || h <= 0 || !isAllocated() || (w == width_ && h == height_)) return;
    FIBITMAP* bmp = makeBitmap(pixels_, width_, height_, channels_);
    if (!bmp) return;
    FIBITMAP* scaled = FreeImage_Rescale(bmp, w, h, FILTER_BICUBIC);
    FreeImage_Unload(bmp);
    if (!scaled) return;
    // readBitmap takes the width, height and channel count from the scaled bitmap.
    readBitmap(scaled, pixels_, width_, height_, channels_);
    FreeImage_Unload(scaled);
    textureDirty_ = true;
}

template <typename PixelType>
ofTexture& ofImage_<PixelType>::getTexture() {
    // The texture is made lazily. Because it is held by shared_ptr, copies of an image share one
    // texture object.
    if (!texture_) texture_ = std::make_shared<ofTexture>();
    if (textureDirty_ && isAllocated()) {
        // loadData updates the existing texture in place when the size and channel count are
        // unchanged.
        texture_->loadData(pixels_.data(), width_, height_, channels_);
        textureDirty_ = false;
    }
    return *texture_;
}

template <typename PixelType>
void ofImage_<PixelType>::draw(float x, float y) const {
    draw(x, y, (float)width_, (float)height_);
}

template <typename PixelType>
void ofImage_<PixelType>::draw(float x, float y, float w, float h) const {
    if (!isAllocated()) return;
    // The texture is made on first use; drawing does not change the image itself.
    const_cast<ofImage_*>(this)->getTexture().draw(x, y, w, h);
}

// Explicit instantiation that matches the extern template declaration in the header.
template class ofImage_<unsigned char>;
