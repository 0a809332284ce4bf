// CPU time of one main-view frame (update and draw, the recording renderer only
// counting) in the states a user goes through, on a generated catalogue loaded by
// the app's own load: unfiltered at the low, medium and high zoom; every frame of a
// filter step (the rotation and spread tweens after choosing the largest decade); the
// launch-number ring of the year with the most launch numbers; and one object
// selected (its orbit and card). 33,000 and 100,000 objects.
//
// Data: tools/make_catalogue.py output, made once into the build folder's
// bench-data/load-bench-N (the folder the load benchmark uses too). Fonts and images come
// from LUMORA_BENCH_DATA, else from the source tree's build/data, when there; the text then
// costs what it costs.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "answer_fetcher.h"
#include "bench_data.h"
#include "ofApp.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofRecordingRenderer.h"
#include "test_files.h"

namespace {

// Folder holding spaceTrackQuery_SATCAT.json and spaceTrackQuery_TLE.json for N
// objects, generated once; "" when it cannot be made.
std::string dataSet(int objects) {
    static std::map<int, std::string> made;
    if (made.count(objects)) return made[objects];
    const std::string dir = benchDataFolder("load-bench-") + std::to_string(objects);
    mkdir(dir.c_str(), 0755);
    const std::string satcat = dir + "/spaceTrackQuery_SATCAT.json", tle = dir + "/spaceTrackQuery_TLE.json";
    if (!(isNonEmptyFile(satcat) && isNonEmptyFile(tle))) {
        const std::string command = "python3 '" + std::string(LUMORA_SOURCE_DIR) + "/tools/make_catalogue.py' --objects " +
                                    std::to_string(objects) + " --out-satcat '" + satcat + "' --out-gp '" + tle + "'";
        if (std::system(command.c_str()) != 0) return made[objects] = "";
    }
    return made[objects] = dir;
}

std::string fontRoot() {
    if (const char* e = std::getenv("LUMORA_BENCH_DATA"); e && *e) return e;
    const std::string built = std::string(LUMORA_SOURCE_DIR) + "/build/data";
    return isNonEmptyFile(built + "/DINBla.ttf") ? built : "";
}

// Links in the working folder `dir` to the fonts and images.
void linkFonts(const std::string& dir) {
    const std::string fonts = fontRoot();
    for (const char* f : {"DINBla.ttf", "DINLig.ttf", "DINEng.otf", "img"})
        if (!fonts.empty()) symlink((fonts + "/" + f).c_str(), (dir + "/" + f).c_str());
}

// The two documents where the download children leave them; after set-up, which clears
// what an earlier run left there.

struct Scene {
    // The working folder, declared first so that it goes last, after the app: it goes with
    // all the program made in it; the links to the data and the fonts go, not what they
    // point to. Empty when it could not be made.
    std::optional<TempFolder> work;
    ofManualClock clock;
    std::shared_ptr<ofRecordingRenderer> renderer = std::make_shared<ofRecordingRenderer>();
    std::unique_ptr<ofApp> app = std::make_unique<ofApp>();
    std::ostringstream log;
    std::streambuf* oldCout;
    bool ok = false;

    explicit Scene(int objects) : oldCout(std::cout.rdbuf(log.rdbuf())) {
        const std::string data = dataSet(objects);
        if (data.empty()) return;
        try {
            work.emplace();
        } catch (const std::exception&) {
            return;
        }
        const std::string dir = work->path();
        linkFonts(dir);
        if (chdir(dir.c_str()) != 0) return;
        renderer->recording = false;
        ofSetRenderer(renderer);
        clock.micros = 1000000;
        ofSetTimeSource(&clock);
        ofResetFrameClock();
        ofSetWindowSize(1024, 768);
        ofSetDataFolder(dir);   // the program's "./" root: this folder
        ofSetDataPathRoot("./");
        app->setup();
        // The program's download with these answers: read, checked and stored off the frame
        // thread, then set up.
        requestDownloadWith(*app, fetcherOfFiles(data + "/spaceTrackQuery_SATCAT.json", data + "/spaceTrackQuery_TLE.json"));
        if (!runDownloadSteps(*app)) return;
        app->phase = Phase::MainView;
        step(3);
        zoom(Zoom::Low);
        ok = app->isSatDataAllocated;
    }
    ~Scene() {
        app->exit();
        std::cout.rdbuf(oldCout);
        ofSetTimeSource(nullptr);
        // Out of the working folder before it goes.
        if (work && chdir("/") != 0) std::perror("chdir /");
    }
    void step(int frames, uint64_t micros = 16667) {
        for (int f = 0; f < frames; ++f) {
            clock.micros += micros;
            ofStepFrame(*app);
        }
        log.str("");
    }
    // Requests a zoom level and lets its tween end.
    void zoom(Zoom level) {
        app->zoom.request(level);
        step(40, 50000);
    }
    // Chooses the item of ring L holding `id` as a click would.
    bool choose(int L, const std::string& id) {
        const std::vector<std::string>* lists[6] = {&app->filter.levels[0].itemIds, &app->filter.levels[1].itemIds,
                                                    &app->filter.levels[2].itemIds,  &app->filter.levels[3].itemIds,
                                                    &app->filter.levels[4].itemIds, &app->filter.levels[5].itemIds};
        const std::vector<std::string>& ids = *lists[L];
        for (size_t i = 1; i < ids.size(); ++i) {
            if (!(id < ids[i - 1]) && id < ids[i]) {
                if (app->arcs.arcSelected[(size_t)L].size() <= i) app->arcs.arcSelected[(size_t)L].resize(i + 1);
                app->arcs.arcSelected[(size_t)L][i] = true;
                app->arcs.depth = L;
                return true;
            }
        }
        return false;
    }
    void unchoose(int L) {
        for (auto&& f : app->arcs.arcSelected[(size_t)L]) f = false;
        app->arcs.depth = L - 1;
    }
    // The designator of the first record of the year with the most launch numbers, and of
    // the first single-piece launch of that year.
    std::pair<std::string, std::string> busiestYear() const {
        std::map<std::string, std::map<std::string, int>> launches;
        for (const Satellite& s : app->sats) ++launches[s.objID.substr(0, 4)][s.objID.substr(0, 8)];
        std::string year;
        size_t most = 0;
        for (const auto& [y, l] : launches)
            if (l.size() >= most) most = l.size(), year = y;
        std::string first, single;
        for (const Satellite& s : app->sats) {
            if (s.objID.compare(0, 4, year) != 0) continue;
            if (first.empty()) first = s.objID;
            if (single.empty() && launches[year][s.objID.substr(0, 8)] == 1) single = s.objID;
        }
        return {first, single};
    }
};

void report(benchmark::State& state, Scene& s) {
    state.counters["records"] = s.app->numResults_SATCAT;
    state.counters["primitives"] = benchmark::Counter((double)s.renderer->count, benchmark::Counter::kAvgIterations);
}

// Unfiltered, at one zoom level.
void BM_Unfiltered(benchmark::State& state, Zoom level) {
    Scene s((int)state.range(0));
    if (!s.ok) return state.SkipWithError("no catalogue");
    if (level != Zoom::Low) s.zoom(level);
    s.renderer->reset();
    for (auto _ : state) s.step(1);
    report(state, s);
}

// Every frame of a filter step: the largest decade is chosen, then 120 frames of its
// rotation and spread tweens (two seconds) are timed; it is let go between rounds.
void BM_FilterTween(benchmark::State& state) {
    Scene s((int)state.range(0));
    if (!s.ok) return state.SkipWithError("no catalogue");
    const std::string last = s.app->sats.back().objID;
    const int frames = 120;
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.unchoose(0);
        s.step(30, 50000);
        s.choose(0, last);
        s.renderer->reset();
        const std::clock_t c0 = std::clock();
        state.ResumeTiming();
        s.step(frames);
        state.PauseTiming();
        cpuMs += 1000.0 * (double)(std::clock() - c0) / CLOCKS_PER_SEC;
        state.ResumeTiming();
    }
    state.counters["ms_per_frame"] = cpuMs / ((double)state.iterations() * frames);
    state.counters["primitives_per_frame"] = (double)s.renderer->count / frames;
    state.counters["records"] = s.app->numResults_SATCAT;
}

// The launch-number ring of the year with the most launch numbers, shown and hovered.
void BM_BusiestYearRing(benchmark::State& state) {
    Scene s((int)state.range(0));
    if (!s.ok) return state.SkipWithError("no catalogue");
    const std::string first = s.busiestYear().first;
    s.choose(0, first);
    s.step(60, 50000);
    s.choose(1, first);
    s.step(80, 50000);
    ofSetMousePosition(512 - 230, 384);   // over the launch-number ring
    s.app->mouseMoved(512 - 230, 384);
    s.renderer->reset();
    for (auto _ : state) s.step(1);
    state.counters["launch_items"] = (double)s.app->filter.levels[2].boundaryAngles.size() - 1;
    report(state, s);
}

// One object selected: its orbit, card and back button, the rings hidden.
void BM_Selected(benchmark::State& state) {
    Scene s((int)state.range(0));
    if (!s.ok) return state.SkipWithError("no catalogue");
    const std::string single = s.busiestYear().second;
    for (int L = 0; L < 3 && !s.app->filter.isSatSelected; ++L) {
        s.choose(L, single);
        s.step(80, 50000);
    }
    if (!s.app->filter.isSatSelected) return state.SkipWithError("no single object selected");
    s.step(5);
    s.renderer->reset();
    for (auto _ : state) s.step(1);
    report(state, s);
}

BENCHMARK_CAPTURE(BM_Unfiltered, low, Zoom::Low)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Unfiltered, medium, Zoom::Medium)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Unfiltered, high, Zoom::High)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FilterTween)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(BM_BusiestYearRing)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Selected)->Arg(33000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
