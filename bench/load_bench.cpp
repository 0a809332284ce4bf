// Cost of the catalogue load in the frame the downloads finish (both answers parsed
// and checked by the program's own last download step, stored, the count pass,
// records sized and angles set) and of the record pass in
// the first main-view frame (every record filled, designator keys parsed, decade
// ring built), with the peak memory the two take.
//
// Data: catalogues generated at bench time by tools/make_catalogue.py (33,000 and
// 100,000 kept objects with their element sets) into a temporary folder, and the
// real snapshot in ../shared/data when it is present.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "ofApp.h"
#include "ofRecordingRenderer.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Folder with spaceTrackQuery_SATCAT.json and spaceTrackQuery_TLE.json for a data
// set, made once per run; "" when the data set is not available.
std::string dataSet(const std::string& name) {
    static std::map<std::string, std::string> made;
    if (made.count(name)) return made[name];
    std::string dir = "/tmp/lumora-load-bench-" + name;
    mkdir(dir.c_str(), 0755);
    const std::string satcat = dir + "/spaceTrackQuery_SATCAT.json";
    const std::string tle = dir + "/spaceTrackQuery_TLE.json";
    std::string command;
    if (name == "real") {
        const std::string data = std::string(LUMORA_SOURCE_DIR) + "/../shared/data/";
        const std::string rs = data + "satcat_2026-01-23.json.gz", rt = data + "elsets_2023-10_from_3le.json.gz";
        if (!exists(rs) || !exists(rt)) return made[name] = "";
        command = "gzip -dc '" + rs + "' > '" + satcat + "' && gzip -dc '" + rt + "' > '" + tle + "'";
    } else {
        command = "python3 '" + std::string(LUMORA_SOURCE_DIR) + "/tools/make_catalogue.py' --objects " + name +
                  " --out-satcat '" + satcat + "' --out-gp '" + tle + "'";
    }
    if (!(exists(satcat) && exists(tle)) && std::system(command.c_str()) != 0) return made[name] = "";
    return made[name] = dir + "/";
}

// Resident set now and its peak since the last reset, in bytes (Linux).
long statusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    long kb = 0;
    while (in >> key) {
        if (key == field) {
            in >> kb;
            return kb * 1024;
        }
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_CatalogueLoad(benchmark::State& state, const std::string& name) {
    const std::string dir = dataSet(name);
    if (dir.empty()) {
        state.SkipWithError(("data set " + name + " not available").c_str());
        return;
    }
    auto renderer = std::make_shared<ofRecordingRenderer>();
    renderer->recording = false;
    ofSetRenderer(renderer);
    // The answers arrive as a download leaves them ("*.part" beside the stored pair), and
    // the program's own last download step checks, stores and sets them up.
    const std::string work = dir.substr(0, dir.size() - 1) + "-work/";
    mkdir(work.c_str(), 0755);
    ofSetDataPathRoot(work);

    double loadMs = 1e30, passMs = 1e30, peakMb = 0;   // the fastest round: the machine may be busy
    int records = 0, decades = 0;
    for (auto _ : state) {
        auto app = std::make_unique<ofApp>();
        app->palette.assign(5, ofColor(128));
        std::cout.setstate(std::ios::failbit);   // the load's log lines
        malloc_trim(0);                           // freed memory of the last round back to the system
        const long before = statusBytes("VmRSS:");
        resetPeak();
        for (const char* f : {"spaceTrackQuery_SATCAT.json", "spaceTrackQuery_TLE.json"}) {
            const std::string part = work + f + ".part";
            unlink(part.c_str());
            if (symlink((dir + f).c_str(), part.c_str()) != 0) state.SkipWithError("cannot link the answers");
        }
        const auto t0 = std::chrono::steady_clock::now();
        app->completeDownload();
        const auto t1 = std::chrono::steady_clock::now();
        app->fillSatelliteRecords();
        const auto t2 = std::chrono::steady_clock::now();
        const long peak = statusBytes("VmHWM:");
        std::cout.clear();
        const double load = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double pass = std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.SetIterationTime((load + pass) / 1000);
        loadMs = std::min(loadMs, load);
        passMs = std::min(passMs, pass);
        peakMb = std::max(peakMb, (peak - before) / 1048576.0);
        records = app->numResults_SATCAT;
        decades = (int)app->firstObjIdDecades.size() - 1;
        app.reset();
    }
    state.counters["load_ms"] = loadMs;            // parse both documents, count, size, set up
    state.counters["record_pass_ms"] = passMs;
    state.counters["peak_MB"] = peakMb;            // resident peak above the start of the load
    state.counters["records"] = records;
    state.counters["decade_items"] = decades;
}

// The parse alone, both documents, to tell it from the passes.
void BM_ParseDocuments(benchmark::State& state, const std::string& name) {
    const std::string dir = dataSet(name);
    if (dir.empty()) {
        state.SkipWithError(("data set " + name + " not available").c_str());
        return;
    }
    ofSetDataPathRoot(dir);
    for (auto _ : state) {
        ofxJSONElement satcat, tle;
        benchmark::DoNotOptimize(satcat.open("spaceTrackQuery_SATCAT.json"));
        benchmark::DoNotOptimize(tle.open("spaceTrackQuery_TLE.json"));
    }
}

BENCHMARK_CAPTURE(BM_CatalogueLoad, generated_33000, std::string("33000"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CatalogueLoad, generated_100000, std::string("100000"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_CatalogueLoad, real_snapshot, std::string("real"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ParseDocuments, generated_33000, std::string("33000"))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ParseDocuments, real_snapshot, std::string("real"))
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
