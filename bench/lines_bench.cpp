// Frame time of the catalogue view's drawing pattern through the kit against
// the same picture drawn with raw GL calls, in one real GL window (run it under
// a display, e.g. Xvfb at 1024x768x24).
//
// Each of the 50,000 radial lines has its own colour and is followed by a
// style push, a 1x1 tip rectangle in the highlight colour and a style pop.
// The raw references draw prebuilt client arrays: the lines alone in one
// glDrawArrays, and lines plus tips (as one-pixel points) in two calls. The
// kit's lines without tips are timed too, against the raw lines alone.
// A software rasteriser pays per primitive, so the tips (as many primitives
// again, one pixel each) are most of the gap between kit and raw lines.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "gl_bench_window.h"
#include "ofGlRenderer.h"
#include "ofGraphics.h"

namespace {

constexpr int kLines = 50000;
constexpr int kWidth = 1024, kHeight = 768;

struct Line {
    float x0, y0, x1, y1;
    ofColor color;
};

std::vector<Line> makeLines() {
    std::vector<Line> lines(kLines);
    const float cx = kWidth / 2.f, cy = kHeight / 2.f, rim = 150;
    for (int i = 0; i < kLines; ++i) {
        double a = 2 * M_PI * i / kLines;
        // Lengths spread like altitudes: most short, some long.
        float len = 20 + (float)((i * 7919) % 230);
        Line& l = lines[i];
        l.x0 = cx + rim * (float)std::cos(a);
        l.y0 = cy + rim * (float)std::sin(a);
        l.x1 = cx + (rim + len) * (float)std::cos(a);
        l.y1 = cy + (rim + len) * (float)std::sin(a);
        l.color = ofColor((i * 37) % 256, (i * 91) % 256, 255 - (i * 13) % 256, 200);
    }
    return lines;
}

const std::vector<Line>& lines() {
    static const std::vector<Line> l = makeLines();
    return l;
}

GLFWwindow* window = nullptr;
std::shared_ptr<ofGlRenderer> renderer;

bool openWindow() {
    window = openBenchWindow(kWidth, kHeight, "lines_bench", renderer);
    return window != nullptr;
}

// One frame of the kit's drawing calls, as the catalogue view makes them
// (without the tip marks when `tips` is false).
void kitFrame(bool tips = true) {
    const ofColor highlight(204, 255, 0);
    renderer->beginFrame(kWidth, kHeight);
    ofSetupScreen();
    ofBackground(50);
    ofEnableAlphaBlending();
    ofSetRectMode(OF_RECTMODE_CENTER);
    for (const Line& l : lines()) {
        ofSetColor(l.color);
        ofDrawLine(l.x0, l.y0, l.x1, l.y1);
        if (!tips) continue;
        ofPushStyle();
        ofSetColor(highlight);
        ofDrawRectangle(l.x1, l.y1, 1, 1);
        ofPopStyle();
    }
    renderer->endFrame();
    glFinish();
}

void BM_KitLinesWithTips(benchmark::State& state) {
    for (auto _ : state) kitFrame();
    state.counters["draw_calls"] = (double)renderer->stats().drawCalls;
}

// Prebuilt arrays, no per-frame work on the CPU.
struct RawArrays {
    std::vector<float> linePos, tipPos;
    std::vector<unsigned char> lineCol, tipCol;
    RawArrays() {
        for (const Line& l : lines()) {
            linePos.insert(linePos.end(), {l.x0, l.y0, l.x1, l.y1});
            for (int k = 0; k < 2; ++k) lineCol.insert(lineCol.end(), {l.color.r, l.color.g, l.color.b, l.color.a});
            tipPos.insert(tipPos.end(), {l.x1, l.y1});
            tipCol.insert(tipCol.end(), {204, 255, 0, 255});
        }
    }
};

void rawFrameStart() { beginRawFrame(kWidth, kHeight); }

void rawFrameEnd() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glFinish();
}

const RawArrays& rawArrays() {
    static const RawArrays raw;
    return raw;
}

void rawFrame(bool tips) {
    const RawArrays& raw = rawArrays();
    rawFrameStart();
    glVertexPointer(2, GL_FLOAT, 0, raw.linePos.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, raw.lineCol.data());
    glDrawArrays(GL_LINES, 0, kLines * 2);
    if (tips) {
        glPointSize(1);
        glVertexPointer(2, GL_FLOAT, 0, raw.tipPos.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, raw.tipCol.data());
        glDrawArrays(GL_POINTS, 0, kLines);
    }
    rawFrameEnd();
}

void BM_RawLinesOneDrawArrays(benchmark::State& state) {
    for (auto _ : state) rawFrame(false);
}

void BM_RawLinesAndTipPoints(benchmark::State& state) {
    for (auto _ : state) rawFrame(true);
}

// The frames in turn, so that a machine whose load drifts during the run
// slows all of them alike; the medians give the ratio printed at the end.
double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double kitMs = 0, kitLinesMs = 0, rawMs = 0, rawTipsMs = 0;

void BM_Interleaved(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    std::vector<double> kit, kitLines, raw, rawTips;
    auto ms = [](clock::time_point a, clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    for (auto _ : state) {
        auto t0 = clock::now();
        kitFrame();
        auto t1 = clock::now();
        rawFrame(false);
        auto t2 = clock::now();
        rawFrame(true);
        auto t3 = clock::now();
        kitFrame(false);
        auto t4 = clock::now();
        kit.push_back(ms(t0, t1));
        raw.push_back(ms(t1, t2));
        rawTips.push_back(ms(t2, t3));
        kitLines.push_back(ms(t3, t4));
    }
    kitMs = medianMs(kit);
    kitLinesMs = medianMs(kitLines);
    rawMs = medianMs(raw);
    rawTipsMs = medianMs(rawTips);
    state.counters["kit_ms"] = kitMs;
    state.counters["raw_ms"] = rawMs;
    state.counters["raw_tips_ms"] = rawTipsMs;
    state.counters["kit_lines_ms"] = kitLinesMs;
    state.counters["kit_over_raw"] = rawMs > 0 ? kitMs / rawMs : 0;
}

}  // namespace

BENCHMARK(BM_KitLinesWithTips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RawLinesOneDrawArrays)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RawLinesAndTipPoints)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Interleaved)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!openWindow()) {
        std::fprintf(stderr, "lines_bench: needs a display with OpenGL 2.1 (set DISPLAY, e.g. an Xvfb)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (kitMs > 0 && rawMs > 0) {
        std::printf("interleaved medians: kit %.2f ms/frame, raw lines %.2f ms/frame (ratio %.3f), "
                    "raw lines + tip points %.2f ms/frame (ratio %.3f)\n",
                    kitMs, rawMs, kitMs / rawMs, rawTipsMs, kitMs / rawTipsMs);
        std::printf("the lines alone: kit %.2f ms/frame, raw %.2f ms/frame (ratio %.3f)\n", kitLinesMs, rawMs,
                    kitLinesMs / rawMs);
    }
    renderer.reset();
    ofSetRenderer(nullptr);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
