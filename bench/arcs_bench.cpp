// Cost of one frame of the filter rings widget: every arc of a ring drawn and
// hit-tested (an outline polyline and a tessellated path per arc), for the ring
// sizes today's catalogue produces. Drawn into a recording renderer that only
// counts, so the figure is the widget's own work, not the GPU's.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <vector>

#include "Arcs.h"
#include "ofMain.h"
#include "ofRecordingRenderer.h"

namespace {

std::vector<float> evenAngles(int items) {
    std::vector<float> a;
    for (int k = 0; k <= items; ++k) a.push_back(float(TWO_PI) * float(k) / float(items));
    return a;
}

void BM_DrawRing(benchmark::State& state) {
    auto rec = std::make_shared<ofRecordingRenderer>();
    rec->recording = false;
    ofSetRenderer(rec);
    ofResetGraphicsState();
    const int items = int(state.range(0));
    const int L = 2;
    const std::vector<float> angles = evenAngles(items);
    const Palette palette;
    Arcs arcs;
    std::cout.setstate(std::ios::failbit);   // quiet set-up log
    arcs.setup();
    std::cout.clear();
    arcs.setRingSize(L, int(angles.size()));
    const ofVec3f centre(960, 540, 0);
    for (auto _ : state) {
        arcs.update(centre, ofVec3f(1000, 300, 0), 500, false);
        arcs.placeRing(L, angles);
        for (int i = 1; i <= items; ++i) {
            ofPushMatrix();
            ofTranslate(centre);
            ofRotate(-90);
            arcs.drawArc(L, i, palette);
            ofPopMatrix();
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_DrawRing)->Arg(8)->Arg(180)->Arg(260)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
