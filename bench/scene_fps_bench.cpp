// Real frames per second of the program's main view in a GL window (run it under a
// display, e.g. Xvfb at 1024x768x24 with software GL), in the same run as the same
// scene's lines drawn by one raw glDrawArrays: the app loads a generated catalogue
// through its own load, goes to the main view at the asked zoom, and one frame drawn
// into a recording renderer gives the lines (window pixels and colours) that the raw
// reference then draws. Both are timed with the buffer swap and a glFinish.
//
// Scenes: the low-orbit zoom with 33,000 and 100,000 objects, the high-orbit zoom, the
// launch-number ring of the busiest year, frames during zoom tweens (low to medium orbit
// and back, again and again) against the low zoom's lines, and one object selected at the
// low zoom (the globe at its largest) with the pointer right of the globe (it turns, the
// dot grid scrolls) or below it in the dead zone (both stand still). The selected scenes
// draw each frame twice in turn, in full (every face, everything every frame, as
// LUMORA_SELECTED_VIEW=full draws it) and lean, as the program draws it by default. The
// benchmark measures the build it is part of: to compare two versions, build it in each
// and run both one after the other under the same display.
//
// Data: tools/make_catalogue.py output in the build folder's bench-data/scene-data-N, made
// on the first run; fonts and images from LUMORA_BENCH_DATA or the source tree's build/data.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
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
#include "gl_bench_window.h"
#include "ofGlRenderer.h"
#include "ofRecordingRenderer.h"
#include "test_files.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

std::string dataSet(int objects) {
    const std::string dir = benchDataFolder("scene-data-") + std::to_string(objects);
    mkdir(dir.c_str(), 0755);
    const std::string satcat = dir + "/spaceTrackQuery_SATCAT.json", tle = dir + "/spaceTrackQuery_TLE.json";
    if (!(isNonEmptyFile(satcat) && isNonEmptyFile(tle))) {
        const std::string command = "python3 '" + std::string(LUMORA_SOURCE_DIR) + "/tools/make_catalogue.py' --objects " +
                                    std::to_string(objects) + " --out-satcat '" + satcat + "' --out-gp '" + tle + "'";
        if (std::system(command.c_str()) != 0) return "";
    }
    return dir;
}

std::string fontRoot() {
    if (const char* e = std::getenv("LUMORA_BENCH_DATA"); e && *e) return e;
    const std::string built = std::string(LUMORA_SOURCE_DIR) + "/build/data";
    return isNonEmptyFile(built + "/DINBla.ttf") ? built : "";
}

GLFWwindow* window = nullptr;
std::shared_ptr<ofGlRenderer> gl;

bool openWindow() {
    window = openBenchWindow(kWidth, kHeight, "scene_fps_bench", gl);
    return window != nullptr;
}

// The app in the main view of a loaded catalogue, and its lines as one array.
struct Scene {
    // The working folder, declared first so that it goes last, after the app: it goes with
    // all the program made in it (its lock file, for one); the links to the data and the
    // fonts go, not what they point to. Empty when it could not be made.
    std::optional<TempFolder> work;
    std::unique_ptr<ofApp> app = std::make_unique<ofApp>();
    std::vector<float> pos;
    std::vector<unsigned char> col;
    size_t lines = 0;
    std::ostringstream log;
    std::streambuf* oldCout;
    bool ok = false;

    // zoom: the level shown; busiestYear: show the launch-number ring of the
    // year with the most launch numbers (at the low zoom).
    // selected: one object selected, the pointer then at (mouseX, mouseY).
    Scene(int objects, Zoom zoom, bool busiestYear = false, bool selected = false, int mouseX = 0, int mouseY = 0)
        : oldCout(std::cout.rdbuf(log.rdbuf())) {
        const std::string data = dataSet(objects);
        if (data.empty()) return;
        try {
            work.emplace();
        } catch (const std::exception&) {
            return;
        }
        if (chdir(work->path().c_str()) != 0) return;
        const std::string fonts = fontRoot();
        for (const char* f : {"DINBla.ttf", "DINLig.ttf", "DINEng.otf", "img"})
            if (!fonts.empty()) symlink((fonts + "/" + f).c_str(), f);
        ofSetDataFolder(work->path());   // the program's "./" root: this folder
        ofSetDataPathRoot("./");
        ofSetMousePosition(kWidth - 40, kHeight - 60);
        gl->beginFrame(kWidth, kHeight);
        app->setup();
        gl->endFrame();
        // The program's download with these answers: read, checked and stored off the frame
        // thread, then set up.
        requestDownloadWith(*app, fetcherOfFiles(data + "/spaceTrackQuery_SATCAT.json", data + "/spaceTrackQuery_TLE.json"));
        if (!runDownloadSteps(*app)) return;
        app->phase = Phase::MainView;
        app->zoom.request(zoom);
        // The zoom tween runs on the wall clock: let it end.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1600);
        while (std::chrono::steady_clock::now() < end) frame();
        for (int k = 0; k < 30; ++k) frame();
        if (busiestYear) showBusiestYear();
        if (selected) {
            selectOneObject();
            ofSetMousePosition(mouseX, mouseY);
            app->mouseMoved(mouseX, mouseY);
            for (int k = 0; k < 30; ++k) frame();
        }
        capture();
        ok = app->isSatDataAllocated && lines > 0 && (!selected || app->isDataAllocated_TLE);
    }
    ~Scene() {
        app->exit();
        std::cout.rdbuf(oldCout);
        // Out of the working folder before it goes.
        if (work && chdir("/") != 0) std::perror("chdir /");
    }
    void runFor(int millis) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
        while (std::chrono::steady_clock::now() < end) frame();
    }
    // Chooses the item of ring L holding `id`, as a click would.
    void choose(int L, const std::string& id) {
        const std::vector<std::string>& ids = app->filter.levels[(size_t)L].itemIds;
        for (size_t i = 1; i < ids.size(); ++i)
            if (!(id < ids[i - 1]) && id < ids[i]) {
                app->arcs.arcSelected[(size_t)L][i] = true;
                app->arcs.depth = L;
            }
    }
    // Rings chosen one after another down to the record in the middle of the catalogue,
    // until it alone is selected and its card is shown.
    void selectOneObject() {
        const std::string id = app->sats[app->sats.size() / 2].objID;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int L = 0; L < FilterEngine::levelCount && !app->filter.isSatSelected; ++L) {
            choose(L, id);
            while (!app->filter.isSatSelected && !(L + 1 < FilterEngine::levelCount && app->filter.levels[(size_t)L + 1].areAnglesBuilt) &&
                   std::chrono::steady_clock::now() < giveUp)
                frame();
        }
        while (!app->isDataAllocated_TLE && std::chrono::steady_clock::now() < giveUp) frame();
    }
    void showBusiestYear() {
        std::map<std::string, std::map<std::string, int>> launches;
        for (const Satellite& sat : app->sats) ++launches[sat.objID.substr(0, 4)][sat.objID.substr(0, 8)];
        std::string year;
        size_t most = 0;
        for (const auto& [y, l] : launches)
            if (l.size() >= most) most = l.size(), year = y;
        std::string first;
        for (const Satellite& sat : app->sats)
            if (sat.objID.compare(0, 4, year) == 0) {
                first = sat.objID;
                break;
            }
        choose(0, first);
        runFor(2600);
        choose(1, first);
        runFor(3000);
        ofSetMousePosition(kWidth / 2 - 230, kHeight / 2);   // over the launch-number ring
        app->mouseMoved(kWidth / 2 - 230, kHeight / 2);
        for (int k = 0; k < 10; ++k) frame();
        rings = (double)app->filter.levels[2].boundaryAngles.size() - 1;
    }
    double rings = 0;
    void frame() {
        ofStepFrame(*app);
        glfwSwapBuffers(window);
        glfwPollEvents();
        glFinish();
        log.str("");
    }
    // One frame into a recording renderer: every line it draws, as the raw reference's array.
    void capture() {
        auto rec = std::make_shared<ofRecordingRenderer>();
        ofSetRenderer(rec);
        ofStepFrame(*app);
        ofSetRenderer(gl);
        for (const ofDrawRecord& r : rec->records) {
            if (r.kind != ofDrawRecord::Line || r.points.size() < 2) continue;
            pos.insert(pos.end(), {r.points[0].x, r.points[0].y, r.points[1].x, r.points[1].y});
            for (int k = 0; k < 2; ++k) col.insert(col.end(), {r.color.r, r.color.g, r.color.b, r.color.a});
            ++lines;
        }
    }
    void rawFrame() {
        beginRawFrame(kWidth, kHeight);
        glVertexPointer(2, GL_FLOAT, 0, pos.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, col.data());
        glDrawArrays(GL_LINES, 0, (GLsizei)(lines * 2));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glfwSwapBuffers(window);
        glfwPollEvents();
        glFinish();
    }
};

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The program's frames and the raw lines' frames in turn, so a drifting machine load
// slows both alike; the medians are reported as frames per second.
void BM_AppFramesAgainstRawLines(benchmark::State& state, Zoom zoom, bool busiestYear) {
    Scene scene((int)state.range(0), zoom, busiestYear);
    if (!scene.ok) return state.SkipWithError("no scene (catalogue or window missing)");
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::vector<double> app, raw;
    for (auto _ : state) {
        const auto t0 = clock::now();
        scene.frame();
        const auto t1 = clock::now();
        scene.rawFrame();
        const auto t2 = clock::now();
        app.push_back(ms(t0, t1));
        raw.push_back(ms(t1, t2));
    }
    const double a = medianMs(app), r = medianMs(raw);
    state.counters["app_fps"] = a > 0 ? 1000 / a : 0;
    state.counters["raw_lines_fps"] = r > 0 ? 1000 / r : 0;
    state.counters["app_ms"] = a;
    state.counters["raw_ms"] = r;
    state.counters["lines"] = (double)scene.lines;
    state.counters["records"] = scene.app->numResults_SATCAT;
    if (busiestYear) state.counters["launch_items"] = scene.rings;
}

// Frames while the zoom tweens between the low and the medium orbit: each time a tween
// has ended, the next one is asked for, so every measured frame but the turn is in a tween.
void BM_ZoomTweenFramesAgainstRawLines(benchmark::State& state) {
    Scene scene((int)state.range(0), Zoom::Low);
    if (!scene.ok) return state.SkipWithError("no scene (catalogue or window missing)");
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::vector<double> app, raw;
    int tweens = 0;
    for (auto _ : state) {
        ofApp& a = *scene.app;
        if (!a.zoom.isPending()) {
            a.zoom.request(a.zoom.zoomState == Zoom::Low ? Zoom::Medium : Zoom::Low);
            ++tweens;
        }
        const bool inTween = a.zoom.isZoomTweenStarted;
        const auto t0 = clock::now();
        scene.frame();
        const auto t1 = clock::now();
        scene.rawFrame();
        const auto t2 = clock::now();
        if (inTween) app.push_back(ms(t0, t1));
        raw.push_back(ms(t1, t2));
    }
    const double a = medianMs(app), r = medianMs(raw);
    state.counters["app_fps"] = a > 0 ? 1000 / a : 0;
    state.counters["raw_lines_fps"] = r > 0 ? 1000 / r : 0;
    state.counters["app_ms"] = a;
    state.counters["raw_ms"] = r;
    state.counters["lines"] = (double)scene.lines;
    state.counters["tween_frames"] = (double)app.size();
    state.counters["tweens"] = tweens;
}

// The selected object's view at the low zoom, its frames drawn in turn in full ("before":
// every face of the globe, the whole grid buffer, everything drawn every frame, as before
// the lean view) and lean ("app"), with the raw lines' frame after each pair: both see the
// same machine load.
void BM_SelectedFramesAgainstRawLines(benchmark::State& state, bool turning) {
    // The pointer right of the globe (it turns, the grid scrolls), or below it in its dead zone.
    const int mouseX = turning ? kWidth - 40 : kWidth / 2 + 10, mouseY = turning ? kHeight / 2 : kHeight - 30;
    Scene scene((int)state.range(0), Zoom::Low, false, true, mouseX, mouseY);
    if (!scene.ok) return state.SkipWithError("no scene (catalogue, window or selection missing)");
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    auto setLean = [&](bool lean) { scene.app->setSelectedViewLean(lean); };
    std::vector<double> before, after, raw, cpuBefore, cpuAfter;
    uint64_t callsBefore = 0, callsAfter = 0;
    for (auto _ : state) {
        setLean(false);
        const double c0 = processCpuMs();
        const auto t0 = clock::now();
        scene.frame();
        const auto t1 = clock::now();
        const double c1 = processCpuMs();
        callsBefore = gl->stats().drawCalls;
        setLean(true);
        scene.frame();
        const auto t2 = clock::now();
        const double c2 = processCpuMs();
        callsAfter = gl->stats().drawCalls;
        cpuBefore.push_back(c1 - c0);
        cpuAfter.push_back(c2 - c1);
        scene.rawFrame();
        const auto t3 = clock::now();
        before.push_back(ms(t0, t1));
        after.push_back(ms(t1, t2));
        raw.push_back(ms(t2, t3));
    }
    const double b = medianMs(before), a = medianMs(after), r = medianMs(raw);
    state.counters["before_fps"] = b > 0 ? 1000 / b : 0;
    state.counters["app_fps"] = a > 0 ? 1000 / a : 0;
    state.counters["raw_lines_fps"] = r > 0 ? 1000 / r : 0;
    state.counters["before_ms"] = b;
    state.counters["app_ms"] = a;
    state.counters["raw_ms"] = r;
    state.counters["speed_up"] = a > 0 ? b / a : 0;
    // Processor time of all the program's threads (the rasteriser's too): the work a frame
    // asks for, less swayed by other loads on the machine than the wall-clock time.
    state.counters["before_cpu_ms"] = medianMs(cpuBefore);
    state.counters["app_cpu_ms"] = medianMs(cpuAfter);
    state.counters["lines"] = (double)scene.lines;
    state.counters["draw_calls_before"] = (double)callsBefore;
    state.counters["draw_calls"] = (double)callsAfter;
}

BENCHMARK_CAPTURE(BM_SelectedFramesAgainstRawLines, turning, true)->Arg(33000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK_CAPTURE(BM_SelectedFramesAgainstRawLines, still, false)->Arg(33000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK_CAPTURE(BM_AppFramesAgainstRawLines, low, Zoom::Low, false)->Arg(33000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK_CAPTURE(BM_AppFramesAgainstRawLines, high, Zoom::High, false)->Arg(33000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK_CAPTURE(BM_AppFramesAgainstRawLines, busiest_year_ring, Zoom::Low, true)->Arg(33000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(BM_ZoomTweenFramesAgainstRawLines)->Arg(33000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!openWindow()) {
        std::fprintf(stderr, "scene_fps_bench: needs a display with OpenGL 2.1 (set DISPLAY, e.g. an Xvfb)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    gl.reset();
    ofSetRenderer(std::make_shared<ofRecordingRenderer>());
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
