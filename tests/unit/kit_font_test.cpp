// TrueType fonts: lookup (where what is no regular file is passed over at once, never
// waited on), ink boxes with the baseline at y, drawing as atlas quads,
// copies sharing one atlas, and lazy glyphs at very large sizes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "ofGraphics.h"
#include "ofRecordingRenderer.h"
#include "ofTrueTypeFont.h"
#include "ofUtils.h"
#include "test_files.h"

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Records like the recording renderer, and also keeps every texture's pixels and the
// glyph quads, so a test can check that each quad samples ink.
class AtlasRenderer : public ofRecordingRenderer {
public:
    struct Texture {
        int w = 0, h = 0;
        std::vector<unsigned char> rgba;
    };
    std::map<unsigned, Texture> textures;
    std::vector<std::vector<float>> quads;
    std::vector<unsigned> quadTextures;
    int created = 0, updated = 0, deleted = 0;

    unsigned createTexture(int w, int h, int channels, const unsigned char* px, bool repeat) override {
        unsigned id = ofRecordingRenderer::createTexture(w, h, channels, px, repeat);
        EXPECT_EQ(channels, 4);
        textures[id] = {w, h, std::vector<unsigned char>(px, px + (size_t)w * h * 4)};
        ++created;
        return id;
    }
    void updateTexture(unsigned tex, int x, int y, int w, int h, int channels, const unsigned char* px) override {
        ++updated;
        Texture& t = textures.at(tex);
        EXPECT_EQ(channels, 4);
        ASSERT_LE(x + w, t.w);
        ASSERT_LE(y + h, t.h);
        for (int row = 0; row < h; ++row)
            std::copy_n(px + (size_t)row * w * 4, (size_t)w * 4, &t.rgba[((size_t)(y + row) * t.w + x) * 4]);
    }
    void deleteTexture(unsigned tex) override {
        ++deleted;
        textures.erase(tex);
    }
    void text(const ofDrawState& s, const std::string& str, float x, float y, unsigned atlas,
              const std::vector<float>& q) override {
        ofRecordingRenderer::text(s, str, x, y, atlas, q);
        quads.push_back(q);
        quadTextures.push_back(atlas);
    }
    // Largest alpha inside the texture rectangle of glyph quad g of the last text call.
    int inkOfQuad(size_t call, size_t g) const {
        const std::vector<float>& q = quads.at(call);
        const Texture& t = textures.at(quadTextures.at(call));
        int x0 = (int)std::lround(q[g * 24 + 2] * t.w), y0 = (int)std::lround(q[g * 24 + 3] * t.h);
        int x1 = (int)std::lround(q[g * 24 + 10] * t.w), y1 = (int)std::lround(q[g * 24 + 11] * t.h);
        int best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) best = std::max(best, (int)t.rgba[((size_t)y * t.w + x) * 4 + 3]);
        return best;
    }
};

class FontTest : public testing::Test {
protected:
    void SetUp() override {
        ofResetGraphicsState();
        rec = std::make_shared<AtlasRenderer>();
        ofSetRenderer(rec);
    }
    void TearDown() override { ofSetRenderer(nullptr); }
    std::shared_ptr<AtlasRenderer> rec;
};

TEST_F(FontTest, FindsFilesUnderTheDataRootAndInstalledFamilies) {
    const TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_EQ(mkdir((dir + "/fonts").c_str(), 0700), 0);
    std::error_code copied;
    ASSERT_TRUE(std::filesystem::copy_file(kDejaVu, dir + "/fonts/DINTest.ttf", copied)) << copied.message();
    ofSetDataPathRoot(dir);

    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"DINTest", true},                 // fonts/NAME.ttf under the data root
        {kDejaVu, true},                   // a path
        {"DejaVu Sans", true},             // installed family
        {"Roboto Black", true},
        {"Roboto:style=Light", true},
        {"Yanone Kaffeesatz", true},
        {"No Such Font Family", false},    // fontconfig's fallback does not count
        {"", false},
    };
    for (const auto& c : cases) {
        ofTrueTypeFont f;
        testing::internal::CaptureStderr();
        bool ok = f.load(c.name, 12);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.found) << c.name;
        EXPECT_EQ(f.isLoaded(), c.found) << c.name;
        EXPECT_EQ(err.empty(), c.found) << c.name << ": " << err;
    }
    ofSetDataPathRoot("./");
}

// A FIFO with no writer holds a blocking open() forever. A FIFO, a folder or a link to
// nothing in a font file's place is named and passed over as a missing file is: a later
// candidate is still found, and without one the font is missing, not unreadable.
TEST_F(FontTest, WhatIsNoRegularFileIsNamedAndPassedOver) {
    const TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_EQ(mkdir((dir + "/fonts").c_str(), 0700), 0);
    ofSetDataPathRoot(dir);
    ASSERT_EQ(mkfifo((dir + "/fonts/FifoFont.ttf").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/fonts/FolderFont.ttf").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir + "/gone.ttf").c_str(), (dir + "/fonts/DanglingFont.ttf").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/Later.ttf").c_str(), 0600), 0);
    ASSERT_EQ(symlink(kDejaVu, (dir + "/fonts/Later.ttf").c_str()), 0);

    const struct {
        const char* name;
        std::string says;   // the line naming what stands in the file's place
        bool found;
    } cases[] = {
        {"FifoFont", dir + "/fonts/FifoFont.ttf is not a regular file.", false},
        {"FolderFont", dir + "/fonts/FolderFont.ttf is not a regular file.", false},
        {"DanglingFont", dir + "/fonts/DanglingFont.ttf is a link to a file that does not exist.", false},
        {"Later", dir + "/Later.ttf is not a regular file.", true},   // fonts/Later.ttf is a font
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ofTrueTypeFont f;
        testing::internal::CaptureStderr();
        const bool ok = f.load(c.name, 12);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.found);
        EXPECT_EQ(f.isLoaded(), c.found);
        EXPECT_EQ(f.getUnreadableFile(), "");
        EXPECT_EQ(err.rfind("[ error ] ofTrueTypeFont: " + c.says + "\n", 0), 0u) << err;
        const std::string missing = std::string("font \"") + c.name + "\" not found under the data root or installed";
        EXPECT_EQ(err.find(missing) != std::string::npos, !c.found) << err;
    }
    ofSetDataPathRoot("./");
}

TEST_F(FontTest, UnloadedFontMeasuresEmptyAndDrawsNothing) {
    ofTrueTypeFont f;
    testing::internal::CaptureStderr();
    f.drawString("HELLO", 10, 10);
    testing::internal::GetCapturedStderr();
    ofRectangle box = f.getStringBoundingBox("HELLO", 10, 20);
    EXPECT_EQ(box.width, 0);
    EXPECT_EQ(box.height, 0);
    EXPECT_TRUE(rec->records.empty());
}

TEST_F(FontTest, InkBoxHasTheBaselineAtY) {
    ofTrueTypeFont f;
    ASSERT_TRUE(f.load(kDejaVu, 24));
    // 24 pt at 72 dpi is a 24 px em; DejaVu's capitals are 0.729 em high.
    ofRectangle h = f.getStringBoundingBox("H", 10, 100);
    EXPECT_EQ(h.getMaxY(), 100) << "capitals sit on the baseline";
    EXPECT_NEAR(h.height, 0.729 * 24, 1.0);
    EXPECT_NEAR(h.x, 10 + 0.098 * 24, 1.0);   // the left side bearing

    ofRectangle g = f.getStringBoundingBox("Hg", 10, 100);
    EXPECT_GT(g.getMaxY(), 100) << "a descender goes below the baseline";
    EXPECT_EQ(g.getMinY(), h.getMinY());

    // The box moves with the origin, exactly.
    ofRectangle moved = f.getStringBoundingBox("Hg", 15, 130);
    EXPECT_FLOAT_EQ(moved.x, g.x + 5);
    EXPECT_FLOAT_EQ(moved.y, g.y + 30);
    EXPECT_FLOAT_EQ(moved.width, g.width);

    // Blanks have no ink; an empty or blank text has an empty box at the origin.
    ofRectangle spaced = f.getStringBoundingBox(" H ", 10, 100);
    EXPECT_FLOAT_EQ(spaced.width, h.width);
    EXPECT_GT(spaced.x, h.x);
    ofRectangle blank = f.getStringBoundingBox("   ", 7, 8);
    EXPECT_EQ(blank.x, 7);
    EXPECT_EQ(blank.y, 8);
    EXPECT_EQ(blank.width, 0);

    // y up without the vertical flip: the same box mirrored about the baseline.
    ofRectangle up = f.getStringBoundingBox("Hg", 10, 100, false);
    EXPECT_FLOAT_EQ(up.getMinY(), 100 - (g.getMaxY() - 100));
    EXPECT_FLOAT_EQ(up.height, g.height);
}

TEST_F(FontTest, NewlinesAndLetterSpacing) {
    ofTrueTypeFont f;
    ASSERT_TRUE(f.load(kDejaVu, 10));
    EXPECT_NEAR(f.getLineHeight(), 1.164 * 10, 1.0);
    ofRectangle one = f.getStringBoundingBox("H", 0, 0);
    ofRectangle two = f.getStringBoundingBox("H\nH", 0, 0);
    EXPECT_FLOAT_EQ(two.height, one.height + f.getLineHeight());
    EXPECT_FLOAT_EQ(two.width, one.width);
    f.setLineHeight(40);
    EXPECT_FLOAT_EQ(f.getStringBoundingBox("H\nH", 0, 0).height, one.height + 40);

    float advance = f.getSpaceSize();
    float plain = f.stringWidth("I I I");
    f.setLetterSpacing(1.5f);
    EXPECT_FLOAT_EQ(f.getSpaceSize(), advance * 1.5f);
    // Four advances between the first and last ink, each 1.5 times as long (pen rounding: 1 px).
    float wider = f.stringWidth("I I I");
    EXPECT_GT(wider, plain * 1.3f);
    EXPECT_LT(wider, plain * 1.6f);
}

TEST_F(FontTest, DrawStringSubmitsGlyphQuadsMatchingTheBox) {
    ofTrueTypeFont f;
    ASSERT_TRUE(f.load(kDejaVu, 14));
    ofSetColor(204, 204, 204, 128);
    const std::string text = "ORBIT g\nLOW";
    ofRectangle measured = f.getStringBoundingBox(text, 50, 60);   // before any glyph is rasterised
    f.drawString(text, 50, 60);
    ASSERT_EQ(rec->quads.size(), 1u);
    const auto& q = rec->quads[0];
    ASSERT_EQ(q.size(), 9u * 24) << "6 vertices of x, y, u, v for each of the 9 inked glyphs";
    float minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (size_t i = 0; i < q.size(); i += 4) {
        minX = std::min(minX, q[i]), maxX = std::max(maxX, q[i]);
        minY = std::min(minY, q[i + 1]), maxY = std::max(maxY, q[i + 1]);
        EXPECT_GE(q[i + 2], 0.f);
        EXPECT_LE(q[i + 2], 1.f);
        EXPECT_GE(q[i + 3], 0.f);
        EXPECT_LE(q[i + 3], 1.f);
    }
    ofRectangle box = f.getStringBoundingBox(text, 50, 60);
    EXPECT_EQ(box.x, measured.x);
    EXPECT_EQ(box.y, measured.y);
    EXPECT_EQ(box.width, measured.width);
    EXPECT_EQ(box.height, measured.height);
    EXPECT_FLOAT_EQ(minX, box.getMinX());
    EXPECT_FLOAT_EQ(maxX, box.getMaxX());
    EXPECT_FLOAT_EQ(minY, box.getMinY());
    EXPECT_FLOAT_EQ(maxY, box.getMaxY());
    for (size_t g = 0; g < 9; ++g) EXPECT_GT(rec->inkOfQuad(0, g), 128) << "glyph " << g;

    auto texts = rec->ofKind(ofDrawRecord::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, text);
    EXPECT_EQ(texts[0]->points[0], ofVec3f(50, 60, 0));
    EXPECT_EQ(texts[0]->color, ofColor(204, 204, 204, 128));
    // The atlas is white; coverage is in alpha, so the current colour tints it.
    const auto& tex = rec->textures.begin()->second;
    for (size_t i = 0; i < tex.rgba.size(); i += 4) ASSERT_EQ(tex.rgba[i], 255);
}

TEST_F(FontTest, CopiesShareFaceAndAtlas) {
    ofTrueTypeFont original;
    ASSERT_TRUE(original.load(kDejaVu, 10));
    original.setLetterSpacing(1.2f);
    ofTrueTypeFont copy = original;
    ofTrueTypeFont assigned;
    assigned = original;
    EXPECT_TRUE(copy.isLoaded());
    EXPECT_EQ(copy.getLetterSpacing(), 1.2f);
    ofRectangle a = assigned.getStringBoundingBox("SEC AGO", 3, 4), o = original.getStringBoundingBox("SEC AGO", 3, 4);
    EXPECT_EQ(a.x, o.x);
    EXPECT_EQ(a.width, o.width);
    EXPECT_EQ(a.height, o.height);

    original.drawString("ABC", 0, 20);
    int updatesAfterFirst = rec->updated;
    copy.drawString("CBA", 0, 40);
    assigned.drawString("BAC", 0, 60);
    EXPECT_EQ(rec->created, 1) << "one atlas for all copies";
    EXPECT_EQ(rec->updated, updatesAfterFirst) << "the copies' glyphs were already in the atlas";
    EXPECT_EQ(rec->quadTextures[0], rec->quadTextures[1]);
    EXPECT_EQ(rec->quadTextures[0], rec->quadTextures[2]);

    // A new glyph drawn through a copy reaches the atlas by an update, not a new texture.
    copy.drawString("Z", 0, 80);
    EXPECT_EQ(rec->created, 1);
    EXPECT_GT(rec->updated, updatesAfterFirst);
    EXPECT_GT(rec->inkOfQuad(3, 0), 128);

    // The original outliving its copies keeps working, and vice versa.
    {
        ofTrueTypeFont temp = copy;
    }
    original = ofTrueTypeFont();
    copy.drawString("Q", 0, 100);
    EXPECT_GT(rec->inkOfQuad(4, 0), 128);
}

TEST_F(FontTest, HalfWindowSizeIsLazyAndTheAtlasGrows) {
    ofTrueTypeFont big;
    ASSERT_TRUE(big.load(kDejaVu, 768 / 2));
    // Measuring rasterises nothing.
    ofRectangle zero = big.getStringBoundingBox("0", 0, 0);
    EXPECT_GT(zero.height, 260);   // a 384 px em at 72 dpi
    EXPECT_EQ(rec->created, 0);

    big.drawString("0", 100, 600);
    ASSERT_EQ(rec->created, 1);
    const auto& first = rec->textures.begin()->second;
    EXPECT_LE((size_t)first.w * first.h, 2048u * 2048u) << "only the glyphs drawn are kept";

    // Enough different glyphs to outgrow the first atlas: old and new glyphs still sample ink.
    const std::string many = "0123456789%ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    big.drawString(many, 0, 600);
    EXPECT_GT(rec->created, 1);
    EXPECT_EQ(rec->deleted, rec->created - 1) << "a replaced atlas texture is freed";
    for (size_t g = 0; g < many.size(); ++g) EXPECT_GT(rec->inkOfQuad(1, g), 128) << many[g];
    big.drawString("0", 100, 600);
    EXPECT_GT(rec->inkOfQuad(2, 0), 128);
}

TEST_F(FontTest, ANewRendererGetsItsOwnAtlasTexture) {
    ofTrueTypeFont f;
    ASSERT_TRUE(f.load(kDejaVu, 10));
    f.drawString("A", 0, 10);
    auto other = std::make_shared<AtlasRenderer>();
    ofSetRenderer(other);
    f.drawString("A", 0, 10);
    EXPECT_EQ(other->created, 1);
    ASSERT_EQ(other->quads.size(), 1u);
    EXPECT_GT(other->inkOfQuad(0, 0), 128);
}

}  // namespace
