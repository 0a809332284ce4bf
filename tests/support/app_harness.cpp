// The window-less application harness: a recording renderer, a manual clock, captured output (app_harness.h).
#include "app_harness.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "answer_fetcher.h"
#include "wait_until.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

// Swaps standard output's buffer for buf_ and keeps the previous one in old_, so everything the
// program prints until destruction lands in the capture; the destructor puts the old buffer back.
StdoutCapture::StdoutCapture() : old_(std::cout.rdbuf(buf_.rdbuf())) {}

StdoutCapture::~StdoutCapture() { std::cout.rdbuf(old_); }

// Splits the captured text at each newline: "a\n\nb" gives "a", "", "b", and a final piece without
// a newline still counts, while a trailing newline adds no empty line.
std::vector<std::string> StdoutCapture::lines() const {
    std::vector<std::string> out;
    std::string all = text(), cur;
    for (char c : all) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Counts whole lines equal to `line`, with no partial matches; it rebuilds lines() on every call.
int StdoutCapture::countLine(const std::string& line) const {
    int n = 0;
    for (const auto& l : lines())
        if (l == line) ++n;
    return n;
}

namespace {
// An empty string when getcwd fails, for instance on a path longer than the 4096-byte buffer.
std::string currentDir() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool isDir(const std::string& p) {
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Relative paths are joined to the working directory at the time of the call, so this must run
// before the constructor changes directory.
std::string absolute(const std::string& p) {
    if (p.empty() || p[0] == '/') return p;
    return currentDir() + "/" + p;
}

}  // namespace

// Fills a fresh folder with symbolic links to each entry of `source`, then makes that folder the
// working directory; a source that is not a directory leaves the folder empty.
TempWorkDir::TempWorkDir(const std::string& source) {
    std::string src = absolute(source);
    path_ = folder_.path();
    if (isDir(src)) {
        if (DIR* d = opendir(src.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                // Downloads, credentials and the download lock of a real run are not test data.
                if (n == "auth.json" || n == "cookies.txt" || n == "download.lock" ||
                    n.rfind("spaceTrackQuery_", 0) == 0)
                    continue;
                if (symlink((src + "/" + n).c_str(), (path_ + "/" + n).c_str()) != 0) {
                    closedir(d);
                    throw std::runtime_error("cannot link test data");
                }
            }
            closedir(d);
        }
    }
    // Saved before the chdir so the destructor can return to it.
    oldCwd_ = currentDir();
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("cannot enter the temporary directory");
}

// Only a directory that was actually captured is restored.
TempWorkDir::~TempWorkDir() {
    if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) {
        // Nothing sensible to do in a destructor; the folder is removed anyway (folder_).
    }
}

// The environment variable wins when set and non-empty, then a data folder under the working
// directory; an empty result means no data root.
std::string defaultTestDataRoot() {
    if (const char* e = std::getenv("LUMORA_TEST_DATA"); e && *e) return absolute(e);
    if (isDir("data")) return absolute("data");
    return "";
}

AppHarness::AppHarness() : AppHarness(Options{}) {}

// The work folder is made first because the data folder below points into it, and the renderer,
// clock and window size are in place before ofApp is constructed.
AppHarness::AppHarness(const Options& options) {
    dir_ = std::make_unique<TempWorkDir>(options.dataRoot);
    ofResetGraphicsState();
    renderer_ = std::make_shared<ofRecordingRenderer>();
    ofSetRenderer(renderer_);
    clock_.micros = 1000000;   // a non-zero start, like a real monotonic clock
    ofSetTimeSource(&clock_);
    ofResetFrameClock();
    ofSetWindowSize(options.width, options.height);
    ofSetMousePosition(0, 0);
    // The program's "./" data root then means the temporary folder, as the working
    // directory does: paths the program resolves and paths the tests open agree.
    ofSetDataFolder(dir_->path());
    ofSetDataPathRoot("./");
    app_ = std::make_unique<ofApp>();
    if (options.runSetup) setup();
}

// Teardown runs in reverse: the app exits, any download still running is given up to 60 s, the app
// is destroyed while the clock and data folder still point at harness objects, and the folder goes
// last.
AppHarness::~AppHarness() {
    exitApp();
    // A download that exit left to end on its own thread still works in the folder.
    waitUntil([&] { return !app_->download.isBusy(); }, std::chrono::seconds(60));
    app_.reset();
    ofSetTimeSource(nullptr);
    ofSetRenderer(std::make_shared<ofRecordingRenderer>());
    ofSetDataFolder("");
    dir_.reset();
}

void AppHarness::setup() { app_->setup(); }

// The clock moves before each frame: step(3, 16667) from 1000000 runs frames at 1016667, 1033334
// and 1050001 µs.
void AppHarness::step(int frames, uint64_t frameMicros) {
    for (int i = 0; i < frames; ++i) {
        clock_.micros += frameMicros;
        ofStepFrame(*app_);
    }
}

// The global mouse position is set before the event, so code reading it during the handler sees
// the same point.
void AppHarness::moveMouse(int x, int y) {
    ofSetMousePosition(x, y);
    app_->mouseMoved(x, y);
}

void AppHarness::release(int x, int y, int button) {
    ofSetMousePosition(x, y);
    app_->mouseReleased(x, y, button);
}

void AppHarness::pressKey(int key) { app_->keyPressed(key); }

// A null pointer becomes nullopt, so that fetch writes nothing and the download sees an empty
// file.
void AppHarness::downloadArrives(const std::string* satcat, const std::string* tle) {
    requestDownloadWith(*app_, fetcherOfText(satcat ? std::optional<std::string>(*satcat) : std::nullopt,
                                             tle ? std::optional<std::string>(*tle) : std::nullopt));
}

// Throws when the download steps have not ended within runDownloadSteps' default 120 s; otherwise
// true only when no failure reason was recorded.
bool AppHarness::deliverDownload(const std::string* satcat, const std::string* tle) {
    downloadArrives(satcat, tle);
    if (!runDownloadSteps(*app_)) throw std::runtime_error("the download did not end");
    // A rejected pair ends the download through failDownload, which always gives a reason.
    return app_->startScreen.downloadFailureReason.empty();
}

bool AppHarness::deliverDownloadFiles(const std::string& satcatPath, const std::string& tlePath) {
    requestDownloadWith(*app_, fetcherOfFiles(satcatPath, tlePath));
    if (!runDownloadSteps(*app_)) throw std::runtime_error("the download did not end");
    return app_->startScreen.downloadFailureReason.empty();
}

namespace {
bool writeWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), (std::streamsize)text.size());
    return bool(out);
}
}  // namespace

// The script empties every file named after -o and then sleeps for 600 s, so a started download
// stays under way; the returned bin folder is meant to go first on PATH, and an existing bin
// folder is reused.
std::string writeEndlessCurl(const std::string& dir) {
    const std::string bin = dir + "/bin";
    mkdir(bin.c_str(), 0755);
    const std::string curl = bin + "/curl";
    if (!writeWhole(curl, "#!/bin/sh\n"
                          "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done\n"
                          "exec sleep 600\n") ||
        chmod(curl.c_str(), 0755) != 0 ||
        !writeWhole(dir + "/auth.json", R"({"email": "someone@example.org", "password": "not-a-secret"})") ||
        chmod((dir + "/auth.json").c_str(), 0600) != 0)
        throw std::runtime_error("cannot write the endless curl into " + dir);
    return bin;
}

// Throws with the reader's own error text, so a test fails at the document that was not read.
CatalogueRecords catalogueRecordsOf(const std::string& json) {
    catalogue::DocumentReader reader;
    CatalogueRecords out;
    if (!reader.readCatalogue(json, out)) throw std::runtime_error("catalogue not read: " + reader.lastError());
    return out;
}

ElementSetRecords elementSetRecordsOf(const std::string& json) {
    catalogue::DocumentReader reader;
    ElementSetRecords out;
    if (!reader.readElementSets(json, out)) throw std::runtime_error("element sets not read: " + reader.lastError());
    return out;
}

void setUpDocuments(ofApp& app, const std::string& satcat, const std::string& tle) {
    app.setUpLoadedData(catalogueRecordsOf(satcat), elementSetRecordsOf(tle));
}

// Runs the app's exit at most once, whether called by a test or by the destructor.
void AppHarness::exitApp() {
    if (exited_ || !app_) return;
    exited_ = true;
    app_->exit();
}

// done() is checked before each frame, so a condition that already holds returns true without
// stepping.
bool AppHarness::stepUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            if (done()) return true;
            step();
            return false;
        },
        timeout);
}

// Unlike deliverDownload, whole frames run here, so the download advances through the app's own
// update.
bool AppHarness::runDownload(std::chrono::milliseconds timeout) {
    app_->startScreen.isDownloadRequested = true;
    return stepUntil([this] { return !app_->startScreen.isDownloadRequested; }, timeout);
}

// Keeps ellipse records whose second point has equal x and y.
std::vector<const ofDrawRecord*> circlesOf(const ofRecordingRenderer& r) {
    std::vector<const ofDrawRecord*> out;
    for (const auto& rec : r.records)
        if (rec.kind == ofDrawRecord::Ellipse && rec.points.size() >= 2 && rec.points[1].x == rec.points[1].y)
            out.push_back(&rec);
    return out;
}
