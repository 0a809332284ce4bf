#pragma once
// Builds and drives a real ofApp without a window: a recording renderer takes
// every drawn primitive, a manual clock drives time, the window is 1024 x 768
// unless asked otherwise, and the program runs in a private temporary folder, both
// its working directory and its data folder (ofSetDataFolder), holding links to the
// prepared fonts and images.
//
//   AppHarness h;                   // setup already ran
//   h.step();                       // one frame: clock + 1/60 s, update, draw
//   h.moveMouse(500, 300);          // mouse state and the mouseMoved callback
//   h.release(500, 300);            // mouseReleased
//   h.out.lines();                  // what the program wrote to std::cout
//   h.renderer().records;           // what the last frames drew (h.clearRecords())
#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ofApp.h"
#include "test_files.h"
#include "ofClock.h"
#include "ofRecordingRenderer.h"

// Redirects std::cout into a buffer while alive.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string text() const { return buf_.str(); }
    // The text split at '\n'; a trailing piece without '\n' is the last line.
    std::vector<std::string> lines() const;
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }
    // How many complete lines are exactly `line`.
    int countLine(const std::string& line) const;
    void clear() { buf_.str(""); buf_.clear(); }

private:
    std::ostringstream buf_;
    std::streambuf* old_;
};

// A temporary directory that becomes the working directory while alive; removed after.
class TempWorkDir {
public:
    // Links every entry of `source` (when it names an existing directory) into the new folder.
    explicit TempWorkDir(const std::string& source = "");
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;
    const std::string& path() const { return path_; }

private:
    TempFolder folder_;   // removed, with all the test left in it, after the way back
    std::string path_;
    std::string oldCwd_;
};

// The prepared data root the harness links from: $LUMORA_TEST_DATA, else ./data
// (ctest runs in the build directory, where the data.prepare fixture writes data/), else "".
std::string defaultTestDataRoot();

// Documents read from text the way the program reads its downloads (a document that
// is not read throws), and set up as the program sets up a downloaded pair.
CatalogueRecords catalogueRecordsOf(const std::string& json);
ElementSetRecords elementSetRecordsOf(const std::string& json);
void setUpDocuments(ofApp& app, const std::string& satcat, const std::string& tle = "[]");

// A curl that logs in (writes its login reply) and then never ends, as a service that
// trickles a byte a second looks to the program, written as DIR/bin/curl with
// credentials in DIR/auth.json: with DIR/bin first on the search path, every download
// runs until the program ends it, and none reaches a network. Returns DIR/bin.
std::string writeEndlessCurl(const std::string& dir);

class AppHarness {
public:
    struct Options {
        int width = 1024;
        int height = 768;
        bool runSetup = true;
        // Folder whose fonts and img/ are linked into the temporary folder; "" for none
        // (fonts then stay unloaded and draw nothing, which set-up tolerates).
        std::string dataRoot = defaultTestDataRoot();

        // No fonts or images: for tests of what the program does, not of what it shows.
        static Options withoutData() {
            Options o;
            o.dataRoot = "";
            return o;
        }
    };

    AppHarness();
    explicit AppHarness(const Options& options);
    ~AppHarness();   // runs exit if the test did not, so the owned objects are freed
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    ofApp& app() { return *app_; }
    ofApp* operator->() { return app_.get(); }
    ofRecordingRenderer& renderer() { return *renderer_; }
    ofManualClock& clock() { return clock_; }
    const std::string& workDir() const { return dir_->path(); }

    void setup();                               // when Options::runSetup was false
    // Advances the clock by frameMicros, then one update and draw (ofStepFrame).
    void step(int frames = 1, uint64_t frameMicros = 16667);
    // Advances the clock only (time passing between frames).
    void advanceMillis(uint64_t ms) { clock_.advanceMillis(ms); }
    void clearRecords() { renderer_->reset(); }

    // Input as the window would deliver it: the kit's mouse state, then the callback.
    void moveMouse(int x, int y);
    void release(int x, int y, int button = 0);
    void pressKey(int key);
    void exitApp();                             // the loop's end: exit once
    // Frames, a short pause apart (children and threads of the program work in real time),
    // until `done` holds; false when it did not within the time-out.
    bool stepUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // A download requested as the start screen's button does, and frames until it has
    // ended, in success or failure; false on time-out.
    bool runDownload(std::chrono::milliseconds timeout = std::chrono::seconds(120));

    // A download whose answers are these texts (nullptr: that fetch left an empty file),
    // served in place of curl, run through the program's own download steps until the
    // program has taken the pair (true) or turned it away (false, with its reason).
    bool deliverDownload(const std::string* satcat, const std::string* tle);
    // Only the request: the download starts with these answers; the next frames (or
    // runDownloadSteps) run it.
    void downloadArrives(const std::string* satcat, const std::string* tle);
    bool deliverDownload(const std::string& satcat, const std::string& tle) { return deliverDownload(&satcat, &tle); }
    // The same with the answers in files elsewhere.
    bool deliverDownloadFiles(const std::string& satcatPath, const std::string& tlePath);
    bool hasExited() const { return exited_; }

    StdoutCapture out;                          // everything the program printed

private:
    ofManualClock clock_;
    std::unique_ptr<TempWorkDir> dir_;
    std::shared_ptr<ofRecordingRenderer> renderer_;
    std::unique_ptr<ofApp> app_;
    bool exited_ = false;
};

// Circle records (ellipses with equal width and height) among the records, in order.
std::vector<const ofDrawRecord*> circlesOf(const ofRecordingRenderer& r);
