// Images without a window: FreeImage loading under the data root, pixel rows
// top first in RGB(A) order, rescaling, failures (also of what is no regular file, which
// must fail at once rather than wait on a FIFO), and how textures are drawn.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ofGraphics.h"
#include "ofImage.h"
#include "ofRecordingRenderer.h"
#include "ofUtils.h"
#include "test_files.h"

namespace {

// A 2x3 image (width 2, height 3) whose rows from the top are red, green, blue;
// the right column is half transparent when alpha is asked for.
std::string writeImage(const std::string& dir, const char* name, bool alpha) {
    int bpp = alpha ? 32 : 24, ch = bpp / 8;
    FIBITMAP* bmp = FreeImage_Allocate(2, 3, bpp);
    const unsigned char rows[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int y = 0; y < 3; ++y) {
        BYTE* line = FreeImage_GetScanLine(bmp, 2 - y);   // FreeImage keeps the bottom row first
        for (int x = 0; x < 2; ++x) {
            line[x * ch + FI_RGBA_RED] = rows[y][0];
            line[x * ch + FI_RGBA_GREEN] = rows[y][1];
            line[x * ch + FI_RGBA_BLUE] = rows[y][2];
            if (alpha) line[x * ch + FI_RGBA_ALPHA] = x == 0 ? 255 : 128;
        }
    }
    std::string path = dir + "/" + name;
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, bmp, path.c_str(), 0));
    FreeImage_Unload(bmp);
    return path;
}

// Keeps the texture coordinates of the last textured quad.
class UvCapture : public ofRecordingRenderer {
public:
    float v0 = -1, v1 = -1;
    void texturedQuad(const ofDrawState& s, unsigned tex, float x, float y, float z, float w, float h, float u0_,
                      float v0_, float u1_, float v1_) override {
        v0 = v0_;
        v1 = v1_;
        ofRecordingRenderer::texturedQuad(s, tex, x, y, z, w, h, u0_, v0_, u1_, v1_);
    }
};

class KitImage : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_shared<UvCapture>();
        ofSetRenderer(rec);
        ofResetGraphicsState();
        ofSetDataPathRoot(dir);
    }
    void TearDown() override { ofSetDataPathRoot("./"); }
    const TempFolder folder;   // the data root, removed with the fixture
    const std::string dir = folder.path();
    std::shared_ptr<UvCapture> rec;
};

}  // namespace

TEST_F(KitImage, LoadsRowsTopFirstInRgbOrRgba) {
    struct Case {
        const char* file;
        bool alpha;
    } cases[] = {{"rgb.png", false}, {"rgba.png", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeImage(dir, c.file, c.alpha);
        ofImage img;
        ASSERT_TRUE(img.load(c.file));   // relative: under the data root
        int ch = c.alpha ? 4 : 3;
        EXPECT_EQ(img.getWidth(), 2);
        EXPECT_EQ(img.getHeight(), 3);
        EXPECT_EQ(img.getChannels(), ch);
        const auto& px = img.getPixels();
        ASSERT_EQ(px.size(), 2u * 3u * ch);
        // Top row red, middle green, bottom blue.
        EXPECT_EQ(px[0], 255);
        EXPECT_EQ(px[1], 0);
        EXPECT_EQ(px[2 * ch * 1 + 1], 255);
        EXPECT_EQ(px[2 * ch * 2 + 2], 255);
        if (c.alpha) {
            EXPECT_EQ(px[3], 255);
            EXPECT_EQ(px[ch + 3], 128);
        }
    }
}

TEST_F(KitImage, ResizeRescalesPixelsAndTexture) {
    writeImage(dir, "rgb.png", false);
    ofImage img;
    ASSERT_TRUE(img.load("rgb.png"));
    img.resize(4, 6);
    EXPECT_EQ(img.getWidth(), 4);
    EXPECT_EQ(img.getHeight(), 6);
    ASSERT_EQ(img.getPixels().size(), 4u * 6u * 3u);
    EXPECT_GT(img.getPixels()[0], 200);                       // still red at the top
    EXPECT_GT(img.getPixels()[(5 * 4) * 3 + 2], 200);          // and blue at the bottom
    EXPECT_EQ(img.getTexture().getWidth(), 4);
    img.resize(0, 5);   // nonsense sizes are ignored
    EXPECT_EQ(img.getWidth(), 4);
}

TEST_F(KitImage, MissingOrBrokenFilesFailWithoutPixels) {
    FILE* f = std::fopen((dir + "/broken.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("\x89PNG\r\n\x1a\nnot really", f);
    std::fclose(f);
    for (const char* name : {"missing.png", "broken.png"}) {
        SCOPED_TRACE(name);
        ofImage img;
        EXPECT_FALSE(img.load(name));
        EXPECT_FALSE(img.isAllocated());
        img.draw(0, 0);   // drawing an empty image draws nothing
    }
    EXPECT_TRUE(rec->records.empty());
}

// A FIFO with no writer holds a blocking open() forever: the load must fail at once, as
// for a missing file, and say what stands in the image's place.
TEST_F(KitImage, WhatIsNoRegularFileFailsAtOnceAndIsNamed) {
    ASSERT_EQ(mkdir((dir + "/img").c_str(), 0700), 0);
    const std::string fifo = dir + "/img/fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/img/folder.png").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir + "/img/gone.png").c_str(), (dir + "/img/dangling.png").c_str()), 0);
    ASSERT_EQ(symlink(fifo.c_str(), (dir + "/img/to_fifo.png").c_str()), 0);
    struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"img/fifo.png", " is not a regular file."},
        {"img/to_fifo.png", " is not a regular file."},   // a link to a FIFO
        {"img/folder.png", " is not a regular file."},
        {"img/dangling.png", " is a link to a file that does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofImage img;
        testing::internal::CaptureStderr();
        const bool loaded = img.load(c.name);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(img.isAllocated());
        EXPECT_EQ(err, "[ error ] ofImage: " + dir + "/" + c.name + c.says + "\n");
    }
    // A missing image keeps its own message.
    ofImage img;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(img.load("img/none.png"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ error ] ofImage: cannot load image \"" + dir + "/img/none.png\"\n");
}

TEST_F(KitImage, DrawnTintedWithTheFlipHonoured) {
    writeImage(dir, "rgb.png", false);
    ofImage img;
    ASSERT_TRUE(img.load("rgb.png"));
    ofSetColor(10, 20, 30, 40);
    img.draw(5, 6, 20, 30);
    auto quads = rec->ofKind(ofDrawRecord::TexturedQuad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0]->color, ofColor(10, 20, 30, 40));
    EXPECT_EQ(quads[0]->texture, img.getTexture().getTextureData().textureID);
    EXPECT_EQ(quads[0]->points[0].x, 5);
    EXPECT_EQ(quads[0]->points[1].y, 36);
    EXPECT_EQ(rec->v0, 0);   // the top row at the top
    EXPECT_EQ(rec->v1, 1);
    img.getTexture().getTextureData().bFlipTexture = true;
    img.draw(5, 6);
    EXPECT_EQ(rec->v0, 1);
    EXPECT_EQ(rec->v1, 0);
}
