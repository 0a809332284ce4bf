// The main view's static layer (background, zone discs and Moon circles, breadcrumb,
// share ring and the unfiltered catalogue's lines and tips) kept in a frame buffer:
// when it is drawn again (each input of its key, and nothing else), and that the
// picture a cached frame shows is, record for record, the frame drawn without the cache.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "filter_fixture.h"
#include "scoped_env.h"

using namespace filter_fixture;

namespace {

using Step = LayerCache<StaticLayerKey>::Step;

// ---------------------------------------------------------------- the cache's steps

TEST(StaticLayerCache, DrawsWhileTheKeyChangesAndKeepsThePictureOnceItHolds) {
    StaticLayerKey a, b;
    a.kmPerPx = 18;
    b.kmPerPx = 19;
    struct Frame {
        const StaticLayerKey* key;
        bool usable;
        Step expected;
    } frames[] = {
        {&a, true, Step::Draw},          // first frame: nothing kept, the key just appeared
        {&a, true, Step::DrawAndKeep},   // the key held for a frame: its pixels are kept
        {&a, true, Step::Show},
        {&a, true, Step::Show},
        {&b, true, Step::Draw},          // a change (a tween's frame): drawn, not kept
        {&a, true, Step::Show},          // back to the kept key: the buffer still holds it
        {&b, true, Step::Draw},
        {&b, true, Step::DrawAndKeep},
        {&b, true, Step::Show},
        {&b, false, Step::Draw},         // the buffer is gone (new renderer, new size)
        {&b, true, Step::DrawAndKeep},   // the key held, the buffer must be filled again
        {&b, true, Step::Show},
    };
    LayerCache<StaticLayerKey> cache;
    for (size_t k = 0; k < std::size(frames); ++k)
        EXPECT_EQ(cache.next(*frames[k].key, frames[k].usable), frames[k].expected) << "frame " << k;

    cache.invalidate();
    EXPECT_EQ(cache.next(b, true), Step::DrawAndKeep);
    EXPECT_EQ(cache.next(b, true), Step::Show);
}

// ---------------------------------------------------------------- the app

// A catalogue of a few decades, shown at the low-orbit zoom, the mouse off the Earth. The
// element set of the object the tests select (its elements 0) lets its orbit be drawn.
void showCatalogue(AppHarness& h) {
    loadCatalogue(h.app(), records({"1979-001A", "1979-002A", "1980-001A", "1985-001A", "1985-001B", "1989-001A",
                                    "1990-001A", "1995-012A", "1996-001A", "2000-001A", "2003-001A"}),
                  R"([{"OBJECT_ID":"1979-002A"}])");
    h.moveMouse(1000, 20);
    h.step(4);
}

// Puts the mouse on item i of ring L, where the ring drawing places it.
void pointAt(AppHarness& h, int L, int i) {
    const std::vector<float>& a = ringAngles(h.app(), L);
    double a0 = a[(size_t)i - 1], a1 = a[(size_t)i];
    if (a1 < a0) a1 += TWO_PI;
    const double mid = (a0 + a1) / 2 - (L >= 1 ? HALF_PI : 0);
    const float r = (float)(int)(h->earthRadiusPx - (50 * L + 50)) + 35;
    h.moveMouse((int)std::lround(h->windowCenter.x + r * std::cos(mid)),
                (int)std::lround(h->windowCenter.y + r * std::sin(mid)));
}

// Whether the last frame drew the layer, told by its orbit-zone discs (filled circles
// around the centre, drawn by every version of the layer) in the window.
bool layerDrawn(AppHarness& h) {
    const ofRecordingRenderer& r = dynamic_cast<ofRecordingRenderer&>(ofGetRenderer());
    for (const ofDrawRecord& rec : r.records)
        if (rec.kind == ofDrawRecord::Ellipse && rec.fill && rec.target == 0 &&
            std::fabs(rec.points[0].x - h->windowCenter.x) < 1e-3f &&
            std::fabs(rec.points[0].y - h->windowCenter.y) < 1e-3f)
            return true;
    return false;
}

bool stepAndSee(AppHarness& h) {
    dynamic_cast<ofRecordingRenderer&>(ofGetRenderer()).reset();
    h.step();
    return layerDrawn(h);
}

// Frames until three frames in a row show the layer from its buffer without drawing it
// (what the mouse does reaches the layer a frame later, through the rings' hover latch).
// `see` steps a frame and tells whether it drew what is watched.
bool settles(AppHarness& h, int frames = 12, bool (*see)(AppHarness&) = stepAndSee) {
    for (int k = 0, quiet = 0; k < frames; ++k) {
        quiet = see(h) ? 0 : quiet + 1;
        if (quiet == 3) return true;
    }
    return false;
}

// Each input of the layer, changed between two frames: the first frame that sees the change
// draws the layer again (straight into the window while it changes; a hover is seen one
// frame after the mouse moved), it then settles into the buffer, and frames that change
// none of its inputs draw nothing of it.
TEST(StaticLayer, EveryInputChangeDrawsTheLayerAgain) {
    struct Case {
        const char* input;
        std::function<void(AppHarness&)> change;
        std::function<void(AppHarness&)> before = [](AppHarness&) {};
    };
    const Case cases[] = {
        {"window size", [](AppHarness&) { ofSetWindowSize(900, 700); }},
        {"zoom radius and scale (a tween's step)", [](AppHarness& h) { h->kmPerPx = 20; }},
        {"zoom state: medium orbit thins the lines", [](AppHarness& h) { h->kmPerPx = 90; }},
        {"view: perigee", [](AppHarness& h) { h->viewState = OrbitView::Perigee; }},
        {"view: apogee and perigee", [](AppHarness& h) { h->viewState = OrbitView::Both; }},
        {"altitude mode", [](AppHarness& h) { h->isAltitudeDataShown = true; }},
        {"decade ring hovered", [](AppHarness& h) { pointAt(h, 0, 1); }},
        {"hovered year range", [](AppHarness& h) { pointAt(h, 0, 2); }, [](AppHarness& h) { pointAt(h, 0, 1); }},
        {"decade chosen (filter state, breadcrumb and share)", [](AppHarness& h) { choose(h, 0, "1985-001A"); }},
        {"palette: highlight (tips)", [](AppHarness& h) { h->palette[PaletteRole::Highlight] = ofColor(255, 0, 0); }},
        {"palette: light grey (lines)", [](AppHarness& h) { h->palette[PaletteRole::Light] = ofColor(200, 0, 0); }},
        {"palette: grey (discs, breadcrumb, share)", [](AppHarness& h) { h->palette[PaletteRole::Mid] = ofColor(100, 0, 0); }},
        {"palette: background (Moon circles, buffer)", [](AppHarness& h) { h->palette[PaletteRole::Background] = ofColor(40, 0, 0); }},
        {"zone bound", [](AppHarness& h) { h->zones.geoKm = 30000; }},
        {"Moon's apogee", [](AppHarness& h) { h->zones.moonApogeeKm = 100000; }},
        {"an object selected", [](AppHarness& h) { h->filter.isSatSelected = true; }},
        {"records filled again", [](AppHarness& h) {
             h->sats[3].apogee = 9000;
             h->filter.refreshTrigCache((int)h->sats.size());
         }},
        {"record count", [](AppHarness& h) { h->numResults_SATCAT -= 1; }},
        // Set while a decade is hovered and counted, so that the frame's count keeps it.
        {"hover count (share ring)", [](AppHarness& h) { h->filter.hoverCount = 3; },
         [](AppHarness& h) { pointAt(h, 0, 1); }},
        {"the records not filled yet", [](AppHarness& h) {
             h->isSatDataAllocated = false;
             h->numEntries_SATCAT = 0;
         }},
        {"line width the frame starts with", [](AppHarness&) { ofSetLineWidth(3); }},
        {"circle resolution the frame starts with", [](AppHarness&) { ofSetCircleResolution(60); }},
        {"fill the frame starts with", [](AppHarness&) { ofNoFill(); }},
        {"a new renderer", [](AppHarness&) { ofSetRenderer(std::make_shared<ofRecordingRenderer>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        AppHarness h;
        showCatalogue(h);
        c.before(h);
        ASSERT_TRUE(settles(h)) << "the layer never settled into its buffer";
        EXPECT_FALSE(stepAndSee(h)) << "unchanged";
        c.change(h);
        EXPECT_TRUE(stepAndSee(h) || stepAndSee(h));
        EXPECT_TRUE(settles(h));
        EXPECT_FALSE(stepAndSee(h)) << "unchanged again";
    }
}

// What the layer does not read leaves it in its buffer: the mouse away from the rings, the
// control menu, and the filter level's tweens drawn over it.
TEST(StaticLayer, WhatTheLayerDoesNotReadDrawsNothingOfIt) {
    AppHarness h;
    showCatalogue(h);
    ASSERT_TRUE(drillTo(h, 0, "1985-001A"));
    ASSERT_TRUE(settles(h));
    // A year chosen: its objects rotate and spread for two seconds, over the same layer.
    choose(h, 1, "1985-001A");
    EXPECT_TRUE(stepAndSee(h)) << "the breadcrumb and the share ring change";
    ASSERT_TRUE(settles(h));
    int frames = 0;
    while (!h->filter.isThisFilterAnimationDone && frames < 200) {
        ++frames;
        ASSERT_FALSE(stepAndSee(h)) << "tween frame " << frames;
    }
    EXPECT_GT(frames, 10) << "the tween ran over the kept layer";
    for (const auto& [x, y] : {std::pair<int, int>{900, 100}, {100, 700}, {30, 30}}) {
        h.moveMouse(x, y);
        EXPECT_FALSE(stepAndSee(h)) << "mouse at " << x << "," << y;
    }
}

// LUMORA_LAYER_CACHE=0 (setLayersKept(false)) draws the layer in every frame.
TEST(StaticLayer, WithoutTheCacheEveryFrameDrawsTheLayer) {
    AppHarness h;
    h->setLayersKept(false);
    showCatalogue(h);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(stepAndSee(h)) << "frame " << k;
    EXPECT_FALSE(h->staticLayer.buffer().isAllocated());
}

// ---------------------------------------------------------------- the picture

// Every frame of a run, as the window shows it, and how many showed the kept layer.
struct Frames {
    std::vector<std::vector<ofDrawRecord>> shown;
    int fromBuffer = 0;
};

Frames runFrames(bool cached, const std::function<void(AppHarness&, const std::function<void(int)>&)>& scenario) {
    AppHarness h;
    h->setLayersKept(cached);
    Frames frames;
    auto step = [&](int n) {
        for (int k = 0; k < n; ++k) {
            h.clearRecords();
            h.step();
            frames.shown.push_back(h.renderer().shown());
            const unsigned kept = h->staticLayer.buffer().getTexture().getTextureData().textureID;
            for (const ofDrawRecord* q : h.renderer().ofKind(ofDrawRecord::TexturedQuad))
                frames.fromBuffer += kept && q->texture == kept;
        }
    };
    showCatalogue(h);
    scenario(h, step);
    return frames;
}

std::string describe(const ofDrawRecord& r) {
    std::ostringstream s;
    s << "kind " << r.kind << " colour " << (int)r.color.r << "," << (int)r.color.g << "," << (int)r.color.b << ","
      << (int)r.color.a << " fill " << r.fill << " width " << r.lineWidth << " text '" << r.text << "'";
    for (const ofVec3f& p : r.points) s << " (" << p.x << "," << p.y << "," << p.z << ")";
    return s.str();
}

bool samePrimitive(const ofDrawRecord& a, const ofDrawRecord& b) {
    return a.kind == b.kind && a.color == b.color && a.fill == b.fill && a.lineWidth == b.lineWidth &&
           a.points.size() == b.points.size() && std::equal(a.points.begin(), a.points.end(), b.points.begin()) &&
           a.text == b.text;
}

// A run with the cache and one without, frame by frame: the cached frame, with the buffer's
// quad standing for what the buffer holds, draws what the frame without the cache draws.
TEST(StaticLayer, CachedFramesShowWhatFramesWithoutTheCacheDraw) {
    using Scenario = std::function<void(AppHarness&, const std::function<void(int)>&)>;
    struct Case {
        const char* name;
        Scenario scenario;
    };
    const Case cases[] = {
        {"unfiltered, low orbit", [](AppHarness&, const std::function<void(int)>& step) { step(6); }},
        {"decade hovered, then left",
         [](AppHarness& h, const std::function<void(int)>& step) {
             pointAt(h, 0, 2);
             step(6);
             ASSERT_TRUE(h->isLevelHovered(0));
             h.moveMouse(1000, 20);
             step(4);
         }},
        {"zoom tween to medium orbit, both views",
         [](AppHarness& h, const std::function<void(int)>& step) {
             h->viewState = OrbitView::Both;
             h->zoom.request(Zoom::Medium);
             step(80);
         }},
        {"altitude mode", [](AppHarness& h, const std::function<void(int)>& step) {
             h->isAltitudeDataShown = true;
             step(5);
         }},
        {"a decade, then a year chosen",
         [](AppHarness& h, const std::function<void(int)>& step) {
             choose(h, 0, "1985-001A");
             step(140);
             choose(h, 1, "1985-001A");
             step(140);
         }},
        {"one object selected",
         [](AppHarness& h, const std::function<void(int)>& step) {
             ASSERT_TRUE(drillTo(h, 0, "1979-002A"));
             ASSERT_TRUE(drillTo(h, 1, "1979-002A"));
             ASSERT_TRUE(drillTo(h, 2, "1979-002A"));
             ASSERT_TRUE(h->filter.isSatSelected);
             step(6);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frames cachedRun = runFrames(true, c.scenario);
        const Frames plainRun = runFrames(false, c.scenario);
        const auto& cached = cachedRun.shown;
        const auto& plain = plainRun.shown;
        ASSERT_EQ(cached.size(), plain.size());
        EXPECT_GT(cachedRun.fromBuffer, 0) << "no frame showed the kept layer";
        EXPECT_EQ(plainRun.fromBuffer, 0);
        for (size_t f = 0; f < cached.size(); ++f) {
            ASSERT_EQ(cached[f].size(), plain[f].size()) << "frame " << f;
            for (size_t k = 0; k < cached[f].size(); ++k)
                ASSERT_TRUE(samePrimitive(cached[f][k], plain[f][k]))
                    << "frame " << f << ", record " << k << ":\n  cached " << describe(cached[f][k])
                    << "\n  plain  " << describe(plain[f][k]);
        }
    }
}

// ---------------------------------------------------------------- the globe layer

// One object selected, the pointer below the globe in its dead zone: grid and globe keep still.
void selectWithGlobeStill(AppHarness& h) {
    showCatalogue(h);
    for (int L = 0; L < 3 && !h->filter.isSatSelected; ++L) ASSERT_TRUE(drillTo(h, L, "1979-002A"));
    ASSERT_TRUE(h->filter.isSatSelected);
    h.moveMouse((int)h->windowCenter.x + 5, 740);
}

// What update leaves for draw, changed after every update of a case (nothing by default):
// an object pass drawn over the globe, where the fixture's selection has none.
std::function<void(ofApp&)> afterUpdate;

// The app's frame with afterUpdate between its update and its draw.
struct ChangedAfterUpdate : ofBaseApp {
    ofApp& app;
    explicit ChangedAfterUpdate(ofApp& a) : app(a) {}
    void update() override {
        app.update();
        if (afterUpdate) afterUpdate(app);
    }
    void draw() const override { app.draw(); }
};

// One object pass of the selected object at display angle a, as a level block leaves it.
void passAt(ofApp& app, float a) {
    ObjectPasses& p = app.filter.framePasses;
    ObjectPass pass;
    pass.level = 2;
    pass.before = app.selectedObjectIndex;
    pass.count = 1;
    pass.first = p.passSin.size();
    p.passes.push_back(pass);
    p.passSin.push_back(std::sin(a));
    p.passCos.push_back(std::cos(a));
}

// Whether the frame drew the globe's mesh, and whether it drew the static layer's discs.
struct Drawn {
    bool globe = false, layer = false;
};

Drawn stepAndSeeBoth(AppHarness& h) {
    ofRecordingRenderer& r = dynamic_cast<ofRecordingRenderer&>(ofGetRenderer());
    r.reset();
    h.advanceMillis(17);
    ChangedAfterUpdate frame(h.app());
    ofStepFrame(frame);
    Drawn d;
    for (const ofDrawRecord& rec : r.records)
        d.globe = d.globe || (rec.kind == ofDrawRecord::Mesh && rec.target == 0);
    d.layer = layerDrawn(h);
    return d;
}

bool stepAndSeeGlobe(AppHarness& h) { return stepAndSeeBoth(h).globe; }

bool globeSettles(AppHarness& h) { return settles(h, 12, stepAndSeeGlobe); }

// Each input of the kept grid, globe and orbit, changed: the two frames after the change draw them
// (the first as the key changed, the second to keep them), then the buffer is shown again.
TEST(GlobeLayer, EveryInputChangeDrawsTheGridAndGlobeAgain) {
    struct Case {
        const char* input;
        std::function<void(AppHarness&)> change;
        std::function<void(AppHarness&)> before = [](AppHarness&) {};
    };
    auto orbit = [](AppHarness& h) -> Satellite& { return h->sats[(size_t)h->selectedObjectIndex]; };
    const Case cases[] = {
        {"the globe turned", [](AppHarness& h) { h->earthGlobe.detailedSphere.rotate(0.5f, 0, 1, 0); }},
        {"the pointer right of the dead zone (back in it after two frames)", [](AppHarness& h) { h.moveMouse(1000, 384); }},
        {"the grid scrolled", [](AppHarness& h) { h->dotGrid.dotGridPos.x += 3; }},
        {"an object pass over the globe moved",
         [](AppHarness&) { afterUpdate = [](ofApp& app) { passAt(app, 0.9f); }; },
         [](AppHarness&) { afterUpdate = [](ofApp& app) { passAt(app, 0.3f); }; }},
        {"an object pass over the globe came", [](AppHarness&) { afterUpdate = [](ofApp& app) { passAt(app, 0.3f); }; }},
        {"the orbit's apogee", [&](AppHarness& h) { orbit(h).apogee += 500; }},
        {"the orbit's perigee", [&](AppHarness& h) { orbit(h).perigee += 100; }},
        {"the orbit's inclination", [&](AppHarness& h) { orbit(h).inclination += 5; }},
        {"the orbit's ascending node", [&](AppHarness& h) { orbit(h).longOfAscNode += 5; }},
        {"the orbit's argument of perigee", [&](AppHarness& h) { orbit(h).argOfPeri += 5; }},
        {"the grid filled again from its columns", [](AppHarness& h) { h->dotGrid.isDotGridDrawn = false; }},
        {"a static layer input: a zone bound", [](AppHarness& h) { h->zones.geoKm = 30000; }},
        {"a static layer input: the palette", [](AppHarness& h) { h->palette[PaletteRole::Mid] = ofColor(100, 0, 0); }},
        {"a new renderer", [](AppHarness&) { ofSetRenderer(std::make_shared<ofRecordingRenderer>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        afterUpdate = nullptr;
        AppHarness h;
        selectWithGlobeStill(h);
        c.before(h);
        ASSERT_TRUE(globeSettles(h)) << "the grid and globe never settled into their buffer";
        EXPECT_FALSE(stepAndSeeGlobe(h)) << "unchanged";
        c.change(h);
        EXPECT_TRUE(stepAndSeeGlobe(h)) << "first frame after the change";
        EXPECT_TRUE(stepAndSeeGlobe(h)) << "second frame after the change";
        h.moveMouse((int)h->windowCenter.x + 5, 740);
        EXPECT_TRUE(globeSettles(h));
    }
    afterUpdate = nullptr;
}

// LUMORA_LAYER_CACHE=0 reaches both kept layers: with an object selected and the globe still,
// every frame draws the static layer and the grid and globe.
TEST(GlobeLayer, WithTheSettingAtZeroEveryFrameDrawsBothLayers) {
    AppHarness::Options options;
    options.runSetup = false;
    AppHarness h(options);
    {
        const ScopedEnv noCache("LUMORA_LAYER_CACHE", "0");
        h.setup();
    }
    selectWithGlobeStill(h);
    for (int k = 0; k < 12; ++k) {
        const Drawn d = stepAndSeeBoth(h);
        EXPECT_TRUE(d.layer) << "the static layer, frame " << k;
        EXPECT_TRUE(d.globe) << "the globe, frame " << k;
    }
    EXPECT_FALSE(h->staticLayer.buffer().isAllocated());
    EXPECT_FALSE(h->globeLayer.buffer().isAllocated());
}

// The dot buffer's rows, found when it is filled: every dot drawn into it lies within them,
// every band holds dots, and the lean view shows the buffer in exactly those bands, also
// when the window is no longer as high as the buffer.
TEST(DotGrid, TheRowsFoundHoldTheDotsDrawnIntoTheBuffer) {
    for (int height : {768, 700}) {
        SCOPED_TRACE(height);
        AppHarness h;
        selectWithGlobeStill(h);
        ofSetWindowSize(1024, height);
        h->dotGrid.isDotGridDrawn = false;
        h.clearRecords();
        h.step();
        std::vector<float> dotYs;
        for (const ofDrawRecord& rec : h.renderer().records)
            if (rec.kind == ofDrawRecord::Ellipse && rec.target != 0) dotYs.push_back(rec.points[0].y);
        const std::vector<std::pair<int, int>> bands = h->dotGrid.dotRows;
        ASSERT_FALSE(dotYs.empty());
        ASSERT_FALSE(bands.empty());
        std::vector<bool> bandHoldsDots(bands.size(), false);
        for (float y : dotYs) {
            // A dot of radius 1 lights the rows it overlaps.
            const int first = (int)std::floor(y - 1), last = (int)std::ceil(y + 1) - 1;
            bool inside = false;
            for (size_t b = 0; b < bands.size(); ++b)
                if (bands[b].first <= std::max(first, 0) && last < bands[b].second) inside = bandHoldsDots[b] = true;
            EXPECT_TRUE(inside) << "a dot at row " << y;
        }
        for (size_t b = 0; b < bands.size(); ++b) {
            EXPECT_TRUE(bandHoldsDots[b]) << "band " << bands[b].first << "-" << bands[b].second;
            EXPECT_GE(bands[b].first, 0);
            EXPECT_LE(bands[b].second, (int)h->dotGrid.dotGridFbo.getHeight());
        }

        // Shown: one quad per band (the buffer stands still at the window's top), at its rows.
        h.clearRecords();
        h.step();
        const unsigned grid = h->dotGrid.dotGridFbo.getTexture().getTextureData().textureID;
        std::vector<const ofDrawRecord*> shown;
        for (const ofDrawRecord* q : h.renderer().ofKind(ofDrawRecord::TexturedQuad))
            if (q->texture == grid && q->target == 0) shown.push_back(q);
        ASSERT_EQ(shown.size(), bands.size());
        for (size_t b = 0; b < bands.size(); ++b) {
            EXPECT_FLOAT_EQ(shown[b]->points[0].y, h->dotGrid.dotGridPos.y + bands[b].first);
            EXPECT_FLOAT_EQ(shown[b]->points[1].y, h->dotGrid.dotGridPos.y + bands[b].second);
        }
    }
}

// LUMORA_SELECTED_VIEW=full (setSelectedViewLean(false)): the globe is drawn in every frame.
TEST(GlobeLayer, DrawnInEveryFrameWhenTheViewIsDrawnInFull) {
    AppHarness h;
    h->setSelectedViewLean(false);
    selectWithGlobeStill(h);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(stepAndSeeGlobe(h)) << "frame " << k;
    EXPECT_FALSE(h->globeLayer.buffer().isAllocated());
}

}  // namespace
