// CPU time of one main-view frame (update and draw) of a loaded catalogue, with the
// recording renderer only counting primitives: the unfiltered view, and a filtered
// frame showing the largest decade with its year ring. 33,000 and 100,000 records.
// The catalogue view's own share is measured too (the unfiltered block and lines, the level blocks and passes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ofApp.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofRecordingRenderer.h"

namespace {

// A sorted catalogue of about `total` designators, 1957 to 2026, growing with the years
// like the real one, one to three piece letters per launch.
std::vector<std::string> catalogue(int total) {
    // Each year from 1957 gets a weight that grows by 0.05 a year until 2017 and is a flat 8.0
    // from 2018. For example, 1957 gets 1.0 and 2017 gets 4.0.
    std::vector<double> weight;
    double sum = 0;
    for (int y = 1957; y <= 2026; ++y) {
        const double w = y < 2018 ? 1.0 + (y - 1957) * 0.05 : 8.0;
        weight.push_back(w);
        sum += w;
    }
    std::vector<std::string> ids;
    // Rounding adds at most half an object per year, so 70 years add at most 35. The extra 400
    // slots cover that.
    ids.reserve((size_t)total + 400);
    for (int y = 1957; y <= 2026; ++y) {
        const int objects = (int)std::lround(total * weight[(size_t)(y - 1957)] / sum);
        // The year gets about one launch per six objects, clamped to 2 to 315 launches so the
        // launch number fits three digits. The objects are then split evenly, and the first
        // objects % launches launches get one piece more. For example, 100 objects give 16
        // launches of 6 pieces, and the first 4 launches get 7.
        const int launches = std::min(315, std::max(2, objects / 6));
        for (int n = 1; n <= launches; ++n) {
            const int pieces = objects / launches + (n <= objects % launches ? 1 : 0);
            for (int k = 0; k < pieces; ++k) {
                char id[24];
                // Piece letters run A to Z, then AA to ZZ from k = 26, then three letters from k =
                // 702.
                if (k < 26)
                    std::snprintf(id, sizeof id, "%04d-%03d%c", y, n, 'A' + k);
                else if (k < 26 + 676)
                    std::snprintf(id, sizeof id, "%04d-%03d%c%c", y, n, 'A' + (k - 26) / 26, 'A' + (k - 26) % 26);
                else
                    std::snprintf(id, sizeof id, "%04d-%03d%c%c%c", y, n, 'A' + (k - 702) / 676,
                                  'A' + ((k - 702) / 26) % 26, 'A' + (k - 702) % 26);
                ids.push_back(id);
            }
        }
    }
    // Generation order is not string order, because "2000-001AA" sorts before "2000-001B". The
    // decade pass below relies on sorted order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A set-up app with the catalogue filled as the load and the record pass leave it, at the
// low-orbit zoom, with nothing drawn for real.
struct Scene {
    ofManualClock clock;
    std::shared_ptr<ofRecordingRenderer> renderer = std::make_shared<ofRecordingRenderer>();
    std::unique_ptr<ofApp> app = std::make_unique<ofApp>();
    // This must be declared before oldCout, because oldCout's initializer redirects std::cout into
    // this stream.
    std::ostringstream log;
    std::streambuf* oldCout;

    explicit Scene(int total) : oldCout(std::cout.rdbuf(log.rdbuf())) {
        renderer->recording = false;
        ofSetRenderer(renderer);
        // The manual clock starts at one second. Only step() advances it, so frame times do not
        // depend on the machine.
        clock.micros = 1000000;
        ofSetTimeSource(&clock);
        ofResetFrameClock();
        ofSetWindowSize(1440, 900);
        app->setup();

        const std::vector<std::string> ids = catalogue(total);
        ofApp& a = *app;
        const int n = (int)ids.size();
        a.numEntries_SATCAT = a.numResults_SATCAT = n;
        // The step is 2π/(n+1), so the n records cover slightly less than a full turn.
        a.filter.angleIncrementation = TWO_PI / (n + 1);
        a.sats.assign((size_t)n, Satellite());
        a.filter.satAngles.assign((size_t)n, 0);
        a.filter.levels[0].itemIds.clear();
        a.filter.levels[0].boundaryAngles.clear();
        bool decadeEnded = true;
        for (int i = 0; i < n; ++i) {
            Satellite& s = a.sats[(size_t)i];
            s.objID = ids[(size_t)i];
            // Apogees are spread over 300 to 3299 by the multiplier, and each perigee is 80% of
            // its apogee.
            s.apogee = 300 + (i * 7919) % 3000;
            s.perigee = s.apogee * 0.8;
            s.parseDesignator();
            // Angles start at 3π/2 and wrap into [0, 2π). Record 0 sits at about 4.712.
            double ang = i * a.filter.angleIncrementation + 3 * HALF_PI;
            a.filter.satAngles[(size_t)i] = ang >= TWO_PI ? ang - TWO_PI : ang;
            const char last = s.objID[3];
            // objID[3] is the year's last digit. A decade item starts at the first record, and
            // then at the first year ending in 0 after a year ending in 9 has been seen. 1960 is
            // excluded, so the first item spans 1957 to 1969 and the next starts at 1970.
            if (i == 0 || (decadeEnded && last == '0' && s.objID.compare(0, 4, "1960") != 0)) {
                a.filter.levels[0].itemIds.push_back(s.objID);
                a.filter.levels[0].boundaryAngles.push_back((float)a.filter.satAngles[(size_t)i]);
                decadeEnded = false;
            }
            if (last == '9') decadeEnded = true;
        }
        // A closing boundary that sorts after every id, placed 5° before the start angle, ends the
        // last decade item. The ring therefore has one more boundary than items.
        a.filter.levels[0].itemIds.push_back("2027-001AAA");
        a.filter.levels[0].boundaryAngles.push_back((float)(3 * HALF_PI - ofDegToRad(5)));
        a.arcs.setup();
        a.arcs.setRingSize(0, (int)a.filter.levels[0].boundaryAngles.size());
        // These flags make the app treat the catalogue as already loaded.
        a.isSatDataAllocated = a.areVarsInitiated = true;
        a.phase = Phase::MainView;
        a.kmPerPx = 18;
        step(2);
    }
    ~Scene() {
        app->exit();
        std::cout.rdbuf(oldCout);
        ofSetTimeSource(nullptr);
    }
    // Before each frame, the clock is advanced by micros (about 1/60 s by default).
    void step(int frames, uint64_t micros = 16667) {
        for (int f = 0; f < frames; ++f) {
            clock.micros += micros;
            ofStepFrame(*app);
        }
    }
    // Chooses the last decade item (the largest) and lets its year ring be built.
    void filterLastDecade() {
        ofApp& a = *app;
        // Item i spans boundaries i-1 to i, so the last index is the newest decade, which runs up
        // to the closing boundary.
        const size_t item = a.filter.levels[0].boundaryAngles.size() - 1;
        a.arcs.arcSelected[0][item] = true;
        a.arcs.depth = 0;
        // This allows up to 200 frames of 50 ms (10 s of app time) for the year ring's angles to
        // be built.
        for (int f = 0; f < 200 && !a.filter.levels[1].areAnglesBuilt; ++f) step(1, 50000);
    }
};

void report(benchmark::State& state, Scene& scene) {
    state.counters["records"] = scene.app->numResults_SATCAT;
    // The primitive count is averaged over the iterations since the last reset.
    state.counters["primitives"] = benchmark::Counter((double)scene.renderer->count, benchmark::Counter::kAvgIterations);
}

void BM_UnfilteredFrame(benchmark::State& state) {
    Scene scene((int)state.range(0));
    // The count is reset after set-up, so it covers only the timed frames.
    scene.renderer->reset();
    for (auto _ : state) scene.step(1);
    report(state, scene);
}

void BM_UnfilteredCatalogueView(benchmark::State& state) {
    Scene scene((int)state.range(0));
    scene.renderer->reset();
    for (auto _ : state) {
        // These two calls time the catalogue view's share alone, without the rest of the frame.
        scene.app->runUnfilteredBlock();
        scene.app->drawUnfilteredLines();
    }
    report(state, scene);
}

void BM_FilteredFrame(benchmark::State& state) {
    Scene scene((int)state.range(0));
    scene.filterLastDecade();
    state.counters["shown"] = scene.app->filter.levels[0].selectedCount;
    scene.renderer->reset();
    for (auto _ : state) scene.step(1);
    report(state, scene);
}

void BM_FilteredLevelBlock(benchmark::State& state) {
    Scene scene((int)state.range(0));
    scene.filterLastDecade();
    state.counters["shown"] = scene.app->filter.levels[0].selectedCount;
    scene.renderer->reset();
    for (auto _ : state) {
        scene.app->runFilterLevels();
        scene.app->drawFilterLevels(scene.app->filter.framePasses);
    }
    report(state, scene);
}

BENCHMARK(BM_UnfilteredFrame)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_UnfilteredCatalogueView)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FilteredFrame)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FilteredLevelBlock)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
