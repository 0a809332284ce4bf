// Frames per second of the kit's own run loop in a real window (under the display in
// DISPLAY, e.g. Xvfb), against its target: what the frame limiter, the buffer swaps and
// the event polling give on this machine. The limiter's arithmetic is checked by the unit
// tests on a manual clock; this measures the real loop, which a busy machine slows.
//
// Counters: the mean rate over the frames after the first second, the rate of the median
// frame period, and the share of frames more than 5 ms late.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofGraphics.h"

namespace {

// A few shapes a frame, the frame's start noted in update, the loop ended after `seconds`.
class Probe : public ofBaseApp {
public:
    Probe(int fps, double seconds) : fps_(fps), seconds_(seconds) {}
    void setup() override {
        ofSetFrameRate(fps_);
        start_ = ofGetSystemTimeMicros();
    }
    void update() override {
        const uint64_t now = ofGetSystemTimeMicros();
        starts.push_back(now);
        if (now - start_ >= (uint64_t)(seconds_ * 1e6)) ofExit(0);
    }
    void draw() const override {
        ofBackground(50, 50, 50);
        ofFill();
        ofSetColor(204, 255, 0);
        for (int i = 0; i < 50; ++i) ofDrawCircle(20.f + 12 * i, 240, 5);
    }
    std::vector<uint64_t> starts;

private:
    int fps_;
    double seconds_;
    uint64_t start_ = 0;
};

void BM_RunLoopFrameRate(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under an X server (Xvfb)");
        return;
    }
    const int fps = (int)state.range(0);
    double mean = 0, median = 0, late = 0;
    for (auto _ : state) {
        ofSetupOpenGL(640, 480, OF_WINDOW);
        auto probe = std::make_shared<Probe>(fps, 4.0);
        ofRunApp(probe);
        // The frames after the first second (the window's first frames are slower).
        std::vector<uint64_t> s;
        for (uint64_t t : probe->starts)
            if (t - probe->starts.front() >= 1000000) s.push_back(t);
        if (s.size() < 10) {
            state.SkipWithError("too few frames");
            return;
        }
        std::vector<double> gaps;
        for (size_t k = 1; k < s.size(); ++k) gaps.push_back((double)(s[k] - s[k - 1]));
        mean = (double)(s.size() - 1) * 1e6 / (double)(s.back() - s.front());
        std::vector<double> sorted = gaps;
        std::sort(sorted.begin(), sorted.end());
        median = 1e6 / sorted[sorted.size() / 2];
        const double period = 1e6 / fps;
        late = (double)std::count_if(gaps.begin(), gaps.end(), [&](double g) { return g > period + 5000; }) /
               (double)gaps.size();
        state.SetIterationTime((double)(s.back() - s.front()) / 1e6);
    }
    state.counters["target_fps"] = fps;
    state.counters["mean_fps"] = mean;
    state.counters["median_frame_fps"] = median;
    state.counters["late_share"] = late;
}

BENCHMARK(BM_RunLoopFrameRate)->Arg(60)->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
