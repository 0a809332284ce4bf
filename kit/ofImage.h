#pragma once
// Images (FreeImage) and textures.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ofTypes.h"

struct ofTextureData {
    unsigned textureID = 0;
    int width = 0, height = 0;
    float tex_t = 1, tex_u = 1;      // texture-coordinate extent (pixels when arb, 1 when normalised)
    bool bFlipTexture = false;       // draw and bind with v flipped
    bool bAllocated = false;
};

class ofTexture {
public:
    ofTexture() = default;
    ~ofTexture();
    ofTexture(const ofTexture&) = delete;
    ofTexture& operator=(const ofTexture&) = delete;
    ofTexture(ofTexture&&) noexcept;
    ofTexture& operator=(ofTexture&&) noexcept;

    void loadData(const unsigned char* pixels, int w, int h, int channels);
    bool isAllocated() const { return data_.bAllocated; }
    void clear();
    ofTextureData& getTextureData() { return data_; }
    const ofTextureData& getTextureData() const { return data_; }
    // GL_REPEAT or GL_CLAMP_TO_EDGE values, as the GL constants.
    void setTextureWrap(int wrapS, int wrapT);
    // GL_NEAREST or GL_LINEAR (the default), as the GL constants: nearest copies texels
    // unchanged onto a pixel-aligned quad of the texture's own size.
    void setTextureMinMagFilter(int minFilter, int magFilter);
    void bind() const;      // subsequent meshes are textured with it
    void unbind() const;
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;
    void draw(float x, float y, float z, float w, float h) const;
    // draw(x, y, w, h) limited to bands of the texture's rows (top, bottom; its own pixels,
    // top first): for a texture transparent outside them the same picture, at the cost of the bands.
    void drawInRows(float x, float y, float w, float h, const std::vector<std::pair<int, int>>& rows) const;
    float getWidth() const { return (float)data_.width; }
    float getHeight() const { return (float)data_.height; }

    // Adopt an existing renderer texture (frame buffer colour attachments).
    void adopt(unsigned id, int w, int h, bool owned);

private:
    ofTextureData data_;
    bool owned_ = true;
    bool repeat_ = true;
    int channels_ = 0;
};

template <typename PixelType>
class ofImage_ {
public:
    bool load(const std::string& path);     // under the data root
    bool isAllocated() const { return width_ > 0; }
    void resize(int w, int h);              // rescales pixels and texture
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;
    float getWidth() const { return (float)width_; }
    float getHeight() const { return (float)height_; }
    int getChannels() const { return channels_; }
    const std::vector<PixelType>& getPixels() const { return pixels_; }
    ofTexture& getTexture();
    ofTexture& getTextureReference() { return getTexture(); }

private:
    std::vector<PixelType> pixels_;   // rows top first, RGB or RGBA
    int width_ = 0, height_ = 0, channels_ = 0;
    std::shared_ptr<ofTexture> texture_;
    bool textureDirty_ = true;
};
using ofImage = ofImage_<unsigned char>;
extern template class ofImage_<unsigned char>;

constexpr int OF_GL_REPEAT = 0x2901;
constexpr int OF_GL_CLAMP_TO_EDGE = 0x812F;
constexpr int OF_GL_NEAREST = 0x2600;
constexpr int OF_GL_LINEAR = 0x2601;
