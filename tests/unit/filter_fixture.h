#pragma once
// A catalogue loaded through the program's own set-up and record pass, and
// helpers to choose ring items and let the filter animations run, for the tests of
// the catalogue view and the filter levels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "ofApp.h"

namespace filter_fixture {

struct Record {
    std::string id;
    double apogee = 500;
    double perigee = 400;
    std::string name;   // OBJECT_NAME, the info card's title; none when empty
};

inline std::vector<Record> records(const std::vector<std::string>& ids) {
    std::vector<Record> r;
    for (const auto& id : ids) r.push_back({id});
    return r;
}

// The catalogue document of these records as the service words it: each entry kept
// (no comment, a positive apogee), the numbers as text.
inline std::string catalogueDocument(const std::vector<Record>& recs) {
    std::string doc = "[";
    for (const Record& r : recs) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "\",\"APOGEE\":\"%.17g\",\"PERIGEE\":\"%.17g\",\"COMMENT\":null}",
                      r.apogee, r.perigee);
        const std::string name = r.name.empty() ? "" : "\"OBJECT_NAME\":\"" + r.name + "\",";
        doc += std::string(doc.size() > 1 ? "," : "") + "{" + name + "\"OBJECT_ID\":\"" + r.id + numbers;
    }
    return doc + "]";
}

// Loads the records through the program's own functions (the set-up of a downloaded
// catalogue, then the record pass with its decade grouping), so the tests see the
// records, angles and decade ring the program builds, and shows the main view at the
// low-orbit zoom. `elementSets` is the element-set document that comes with it.
inline void loadCatalogue(ofApp& app, const std::vector<Record>& recs, const std::string& elementSets = "[]") {
    setUpDocuments(app, catalogueDocument(recs), elementSets);
    app.fillSatelliteRecords();
    app.phase = Phase::MainView;
    app.kmPerPx = 18;
    app.earthRadiusPx = 6371.0f / 18;
    app.zoom.zoomState = Zoom::Low;
}

// The item of a ring (1-based) whose id range holds `id`.
inline int itemOf(const std::vector<std::string>& ids, const std::string& id) {
    for (size_t i = 1; i < ids.size(); ++i)
        if (!(id < ids[i - 1]) && id < ids[i]) return (int)i;
    return -1;
}

inline const std::vector<std::string>& ringIds(ofApp& app, int L) { return app.filter.levels[(size_t)L].itemIds; }

inline const std::vector<float>& ringAngles(ofApp& app, int L) { return app.filter.levels[(size_t)L].boundaryAngles; }

// Ring 0 is built by the record pass, the others by their level blocks.
inline bool ringBuilt(ofApp& app, int L) {
    return L == 0 ? app.isSatDataAllocated : app.filter.levels[(size_t)L].areAnglesBuilt;
}

// Chooses the item of ring L that holds `id`, as a click would: the next update latches
// it and copies its bounds. Returns the item index.
inline int choose(AppHarness& h, int L, const std::string& id) {
    const int i = itemOf(ringIds(h.app(), L), id);
    if (i < 1) return i;
    h->arcs.arcSelected[(size_t)L][(size_t)i] = true;
    h->arcs.depth = L;
    return i;
}

inline void unchoose(AppHarness& h, int L) {
    for (auto&& f : h->arcs.arcSelected[(size_t)L]) f = false;
    h->arcs.depth = L - 1;
}

// Steps frames of `stepMs` until `done` holds; false if it never does within maxFrames.
inline bool stepUntil(AppHarness& h, const std::function<bool()>& done, int maxFrames = 400, int stepMs = 50) {
    for (int f = 0; f < maxFrames; ++f) {
        if (done()) return true;
        h.step(1, (uint64_t)stepMs * 1000);
    }
    return done();
}

// Chooses the item of ring L holding `id` and lets the next ring (L + 1) be built.
inline bool drillTo(AppHarness& h, int L, const std::string& id) {
    if (choose(h, L, id) < 1) return false;
    return stepUntil(h, [&] { return h->filter.isSatSelected || (L < 5 && ringBuilt(h.app(), L + 1)); });
}

inline int countLine(const std::vector<std::string>& lines, const std::string& line) {
    return (int)std::count(lines.begin(), lines.end(), line);
}

inline bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace filter_fixture

namespace filter_fixture {

// A catalogue shaped like the real one, small enough for a test: 1957 to 2026 with a
// few launches a year, the 1950s few enough to lie inside the first decade item's lead
// (so that, as in the real catalogue, they open the 1960s item), and 2025 with
// 260 launch numbers, its first launch holding 200 pieces (so that single-object
// launch items are narrower than a degree) and its second one, 2025-002, the pieces
// A, AA, AB, ABA, ABB and B. Sorted by designator.
inline std::vector<Record> generatedCatalogue() {
    std::vector<std::string> ids;
    auto letters = [](int k) {
        // A .. Z, then AA .. ZZ, then AAA ..: the piece letters of the k-th piece.
        if (k < 26) return std::string(1, char('A' + k));
        k -= 26;
        if (k < 26 * 26) return std::string{char('A' + k / 26), char('A' + k % 26)};
        k -= 26 * 26;
        return std::string{char('A' + k / 676), char('A' + (k / 26) % 26), char('A' + k % 26)};
    };
    auto launch = [&](int year, int number, int pieces) {
        char head[16];
        std::snprintf(head, sizeof head, "%04d-%03d", year, number);
        for (int k = 0; k < pieces; ++k) ids.push_back(std::string(head) + letters(k));
    };
    for (int year = 1957; year <= 2026; ++year) {
        int launches = year == 1957 ? 2 : year == 1959 ? 1 : year >= 2020 ? 6 : 3;
        if (year == 2025) launches = 260;
        for (int n = 1; n <= launches; ++n) {
            int pieces = 1 + (year + n) % 3;
            if (year == 2025) pieces = n == 1 ? 200 : 1;
            if (year == 2025 && n == 2) {
                // Every letter depth: one, two and three piece letters in one launch.
                for (const char* l : {"A", "AA", "AB", "ABA", "ABB", "B"}) ids.push_back("2025-002" + std::string(l));
                continue;
            }
            launch(year, n, pieces);
        }
    }
    std::sort(ids.begin(), ids.end());
    return records(ids);
}

}  // namespace filter_fixture
