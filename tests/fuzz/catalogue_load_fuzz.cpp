// Feeds arbitrary catalogue and element-set answers through the program's download, served
// in place of curl: the download reads and checks the pair and either stores it as the
// pair in use and sets it up, or rejects it. A pair is taken only when both documents are
// JSON lists, holding an object to draw and an element set, and is then stored byte for
// byte; a rejected pair must leave the stored files and the records of the last good load
// exactly as they were. Every other input is stored as on a file system without hard
// links, and of those every other one with the rename that makes the pair current
// refused: such a pair is shown but not stored. A taken pair then goes through the record
// pass and a few frames of the main view that draw the records and drill into the first
// decade and year items.
//
// Input: two bytes giving where the catalogue ends, the catalogue document, then the
// element-set document.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <simdjson.h>

#include "CatalogueDocuments.h"
#include "CatalogueRules.h"
#include "app_harness.h"
#include "StoredDocuments.h"
#include "test_files.h"
#include "wait_until.h"

namespace {

AppHarness* made = nullptr;

// Removes the harness's temporary working folder when the fuzzer exits.
void dropHarness() {
    delete made;
    made = nullptr;
}

bool isJsonList(const std::string& text) {
    static simdjson::dom::parser parser;
    const std::string json = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
    simdjson::dom::element root;
    return parser.parse(json).get(root) == simdjson::SUCCESS && root.is_array();
}

// How many entries of a JSON list the kit's reading takes, or -1 when the kit cannot read it.
int countEntries(const std::string& text, bool (*takes)(const Json::Value&)) {
    ofxJSONElement doc;
    if (!doc.parse(text)) return -1;
    int n = 0;
    for (Json::ArrayIndex i = 0; i < ofxJsonArraySize(doc); ++i) n += takes(ofxJsonAt(doc, i));
    return n;
}

// The store's calls as on a file system without links (a FAT stick), with the renames
// that put the answers in place refused when `refusesCommit` is set.
struct WithoutHardLinks : download::FileSystem {
    bool refusesCommit = false;
    int hardLink(int, const char*, int, const char*) override {
        errno = EPERM;
        return -1;
    }
    int makeLink(const char*, int, const char*) override {
        errno = EPERM;
        return -1;
    }
    int rename(int fromFolder, const char* from, int toFolder, const char* to) override {
        if (refusesCommit && (std::string(to) == download::kSatcatFile || std::string(to) == download::kTleFile)) {
            errno = EIO;
            return -1;
        }
        return download::FileSystem::rename(fromFolder, from, toFolder, to);
    }
};
const auto withoutHardLinks = std::make_shared<WithoutHardLinks>();

// Only what a store leaves: the two documents as regular files, and the lock.
bool holdsOnlyThePair() {
    DIR* root = opendir(".");
    bool only = root != nullptr;
    while (root && only) {
        const dirent* e = readdir(root);
        if (!e) break;
        const std::string name = e->d_name;
        only = name == "." || name == ".." || name == download::kSatcatFile || name == download::kTleFile ||
               name == "download.lock";
    }
    if (root) closedir(root);
    struct stat st;
    for (const char* doc : download::kDocuments)
        if (only && lstat(doc, &st) == 0 && !S_ISREG(st.st_mode)) only = false;
    return only;
}

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "catalogue_load_fuzz: %s\n", what);
    std::abort();
}

// What a rejected download must leave as it was.
struct Kept {
    bool varsInitiated, satDataAllocated;
    int entries, kept, elementSets;
    size_t indexed;
    std::vector<std::string> ids, decadeIds;
    std::string satcatFile, tleFile;

    explicit Kept(AppHarness& h)
        : varsInitiated(h->areVarsInitiated), satDataAllocated(h->isSatDataAllocated),
          entries(h->numEntries_SATCAT), kept(h->numResults_SATCAT),
          elementSets(h->numResults_TLE), indexed(h->elementSets.size()), decadeIds(h->filter.levels[0].itemIds),
          satcatFile(readFile(download::kSatcatFile)), tleFile(readFile(download::kTleFile)) {
        for (const Satellite& s : h->sats) ids.push_back(s.objID);
    }
    bool operator==(const Kept& o) const {
        return varsInitiated == o.varsInitiated && satDataAllocated == o.satDataAllocated && entries == o.entries &&
               kept == o.kept && elementSets == o.elementSets && indexed == o.indexed && ids == o.ids && decadeIds == o.decadeIds &&
               satcatFile == o.satcatFile && tleFile == o.tleFile;
    }
};

// Brings the program to the main view with its records filled, as the first main-view frame does.
void showMainView(AppHarness& h) {
    h->phase = Phase::MainView;
    h->zoom.request(Zoom::Low);   // where the rings are
    h.step(2, 1100000);         // the record pass, then the unfiltered view
}

AppHarness& harness() {
    static AppHarness* h = [] {
        AppHarness::Options o;
        o.dataRoot = "";   // no fonts or images: the logic is what is fuzzed
        made = new AppHarness(o);
        made->renderer().recording = false;   // count primitives only
        std::atexit(dropHarness);
        // A good pair first, so that every rejected input has stored data to keep.
        const std::string satcat =
            R"([{"OBJECT_ID":"1961-001A","APOGEE":"900","COMMENT":null},{"OBJECT_ID":"1999-025C","APOGEE":"800"}])";
        const std::string tle = R"([{"OBJECT_ID":"1961-001A","ECCENTRICITY":"0.01"}])";
        if (!made->deliverDownload(satcat, tle)) fault("the seed pair was not taken");
        showMainView(*made);
        made->out.clear();
        return made;
    }();
    return *h;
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
    const std::string satcat(reinterpret_cast<const char*>(data) + 2, split);
    const std::string tle(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);

    // What the pair holds, read apart from the program's download step: both documents
    // JSON lists (the parser's whole-document check is the judge; a byte-order mark may
    // lead), how many catalogue entries the kit's text reading would keep, and how many
    // element-set entries are objects with a designator given as text (each -1 when the
    // kit cannot read a document the parser takes).
    const bool sound = isJsonList(satcat) && isJsonList(tle);
    const int keepable = sound ? countEntries(satcat, [](const Json::Value& e) {
        return catalogue::passesKeepTest(ofxJsonText(e, "COMMENT"), ofToDouble(ofxJsonText(e, "APOGEE")));
    }) : -1;
    const int elementSets =
        sound ? countEntries(tle, [](const Json::Value& e) { return e.isObject() && e["OBJECT_ID"].isString(); }) : -1;

    const Kept before(h);
    const bool withoutLinks = size % 2 == 1;
    const bool refusesCommit = withoutLinks && size % 4 == 3;
    withoutHardLinks->refusesCommit = refusesCommit;
    h->download.setFileSystem(withoutLinks ? std::shared_ptr<download::FileSystem>(withoutHardLinks)
                                           : download::systemFileSystem());
    const bool taken = h.deliverDownload(satcat, tle);
    if (!waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60))) fault("the download did not end");
    h->download.setFileSystem(download::systemFileSystem());
    if (!holdsOnlyThePair()) fault("a partial or earlier pair was left behind");
    if (!taken) {
        // A sound pair is only turned away when its catalogue holds no object to show or
        // its element-set answer no element set.
        if (sound && keepable != 0 && elementSets != 0) fault("a pair of two sound lists was rejected");
        if (h->startScreen.downloadFailureReason.empty()) fault("a rejected download gave no reason");
        if (!(Kept(h) == before)) fault("a rejected download changed the stored files or the records");
        if (h->areVarsInitiated != before.varsInitiated) fault("a rejected download changed the data-ready state");
        h.out.clear();
        return 0;
    }
    if (!sound) fault("a pair that is not two JSON lists was taken");
    if (elementSets == 0) fault("a pair without an element set was taken");
    if (refusesCommit) {
        if (readFile(download::kSatcatFile) != before.satcatFile || readFile(download::kTleFile) != before.tleFile)
            fault("a pair that could not be stored changed the stored files");
    } else if (readFile(download::kSatcatFile) != satcat || readFile(download::kTleFile) != tle) {
        fault("a taken download was not stored as it arrived");
    }
    if (h->sats.size() != (size_t)h->numResults_SATCAT) fault("the records do not match the kept count");
    if (keepable >= 0 && h->numResults_SATCAT != keepable) fault("the kept records differ from the kit's reading");

    showMainView(h);
    if (h->isSatDataAllocated && h->filter.levels[0].itemIds.size() >= 2) {
        chooseAndSettle(h, 0, 1);
        if (h->filter.levels[1].itemIds.size() >= 2 && h->filter.levels[1].areAnglesBuilt) chooseAndSettle(h, 1, 1);
    }
    h.out.clear();
    return 0;
}
