#pragma once
// One owner for the download: the folder's lock, the curl child of each fetch with its
// meter pipe and its reap, the read of the two answers, their store as the two documents,
// the put-away of a download that ends early, and the clean-up of what earlier runs left.
// All of it runs on a thread of the download's own; the frame calls start, startFetch,
// cancel and finish, which never wait, and step, which takes what happened since the
// last frame. The file-system calls go through the FileSystem it is given.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CatalogueDocuments.h"
#include "FileSystem.h"

namespace download {

enum class Fetch { Catalogue = 0, ElementSets = 1 };

// What a download is asked to do.
struct DownloadSettings {
    std::string folder;              // the data folder
    std::string serviceSetting;      // SPACETRACK_URL as it stands ("" for the default)
    int stallSeconds = 60;           // the slow-transfer limit's time
    uint64_t answerLimit = 0;        // the largest answer kept (0: the limit in force, read by start)
    // Data from an earlier download is in use (a reload): an answer without element sets
    // would take its orbits away, and is refused.
    bool replacesDataInUse = false;
};

// A fetch run in place of the curl child (tests, benchmarks): writes the answer into the
// open file `output` and says why it failed ("" when the answer can be used).
using Fetcher = std::function<std::string(Fetch which, int output)>;

// The download thread's stack: the reader's deepest nesting (1024 levels) takes a small
// part of it, also in a build with the sanitizers.
constexpr size_t kDownloadStackBytes = 16u << 20;
// Runs `work` on a thread of its own with that stack; 0, or the errno of why no thread
// could be made.
using ThreadLauncher = std::function<int(const std::function<void()>& work)>;
int launchThread(const std::function<void()>& work);

// Both documents read and checked: their records, and what the log says about them.
struct LoadedPair {
    CatalogueRecords catalogue;
    ElementSetRecords elementSets;
    bool isStored = false;            // both documents were stored
    std::vector<std::string> lines;   // said after the pair is set up
};

// What happened since the last step. The element-set child's end is reported together
// with the read of both answers (loaded, or a failure), so that the frame that says the
// child ended is the frame that loads.
struct DownloadReport {
    std::string meter;                  // at most one byte of the running child's meter
    bool ended[2] = {false, false};     // that fetch's child has been reaped
    std::string failure;                // the download has ended without data: why
    std::unique_ptr<LoadedPair> loaded; // the download has ended with a pair
    std::string waitingFor;             // what the download has been waiting on for a while ("" for nothing)
    std::vector<std::string> lines;     // for the log (warnings, and what put-aways found)
    std::vector<std::string> errors;    // for the error log, as "module|message"
};

// What a cancel found.
enum class Cancelled {
    Nothing,          // no download was running
    Stopped,          // the download ended before it stored anything
    BeingStored,      // its answers were being renamed into place: they stay
    AlreadyStored,    // its answers had been stored
};

class Download {
public:
    Download();
    ~Download();   // a download still running ends on its own thread; nothing waits
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    void setFileSystem(std::shared_ptr<FileSystem> fs) { fs_ = std::move(fs); }
    void setFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }   // nullptr: curl
    void setThreadLauncher(ThreadLauncher launcher) { launcher_ = std::move(launcher); }   // nullptr: launchThread

    // Ends a download still running (as cancel), then starts a new one: the lock and the
    // clean-up of what earlier runs left. Without a thread to run on, it fails at once.
    void start(const DownloadSettings& settings);
    // The child of one fetch starts (once the folder is ready).
    void startFetch(Fetch which);
    DownloadReport step();
    // The loaded pair was taken: the download's files go and the lock is released.
    void finish();
    // Ends the download: its child is killed and its temporary files go. A store that has
    // begun renaming is not undone: the outcome says so.
    Cancelled cancel();
    // At start: what earlier runs left in the folder is settled, off the frame thread.
    void settleAtStart(const std::string& folder);
    // What downloads being put away, and the clean-up at start, found since the last call.
    std::vector<std::string> takeNotes();

    bool isRunning() const { return run_ != nullptr; }
    // A thread of this object's (a download, or one that is being put away) still works.
    bool isBusy() const;
    // Waits at most `timeout` for every thread of this object's to end; true when none works.
    bool waitUntilIdle(std::chrono::milliseconds timeout);
    // The running child (0 when none): for tests.
    pid_t childPid() const;

    struct Run;
    struct Shared;

private:
    std::shared_ptr<FileSystem> fs_;
    Fetcher fetcher_;
    ThreadLauncher launcher_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Run> run_;
};

// The SIGCHLD disposition the program needs: the default, so that each child can be
// reaped by its pid (an inherited "ignore" makes the system reap it first).
void restoreDefaultChildSignal();

}  // namespace download
