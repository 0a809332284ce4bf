// Feeds arbitrary catalogue and element-set documents through the app's own load:
// the files are written where a download leaves them, the load parses them and sets
// up the records, the record pass builds the decade ring, and a few frames of the main
// view draw the records and drill into the first decade and year items.
//
// Input: two bytes giving where the catalogue ends, the catalogue document, then the
// element-set document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app_harness.h"

namespace {

AppHarness* made = nullptr;

// Removes the harness's temporary working folder when the fuzzer exits.
void dropHarness() {
    delete made;
    made = nullptr;
}

AppHarness& harness() {
    static AppHarness* h = [] {
        AppHarness::Options o;
        o.dataRoot = "";   // no fonts or images: the logic is what is fuzzed
        made = new AppHarness(o);
        made->renderer().recording = false;   // count primitives only
        std::atexit(dropHarness);
        return made;
    }();
    return *h;
}

void writeFile(const char* name, const uint8_t* data, size_t size) {
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  (std::streamsize)size);
}

// Chooses item `item` of ring L as a click would, then lets a few long frames run the
// rotation and spread tweens and the next ring's build.
void chooseAndSettle(AppHarness& h, int L, size_t item) {
    if ((size_t)L >= h->arcs.arcSelected.size()) return;
    auto& selected = h->arcs.arcSelected[(size_t)L];
    if (item >= selected.size()) return;
    selected[item] = true;
    h->arcs.depth = L;
    h.step(4, 1100000);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::cerr.setstate(std::ios::failbit);   // the load's error lines are expected here
    harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t split = std::min(size - 2, (size_t)(data[0] | (data[1] << 8)));
    AppHarness& h = harness();
    writeFile("spaceTrackQuery_SATCAT.json", data + 2, split);
    writeFile("spaceTrackQuery_TLE.json", data + 2 + split, size - 2 - split);

    h->startScreen.isDownloadRequested = true;
    h->resetupDownloadVarsOnce = true;
    h->loadDownloadedDocuments();
    h->isMainViewActive = 1;
    h->isStartScreenActive = false;
    h->zoomRequest[0] = true;                 // low orbit, where the rings are
    h.step(2, 1100000);                       // the record pass, then the unfiltered view
    if (h->isSatDataAllocated && h->firstObjIdDecades.size() >= 2) {
        chooseAndSettle(h, 0, 1);
        if (h->firstObjIdYears.size() >= 2 && h->areYearAnglesAllocated) chooseAndSettle(h, 1, 1);
    }
    h.out.clear();
    return 0;
}
