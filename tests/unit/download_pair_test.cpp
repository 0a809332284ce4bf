// The downloaded pair on disk: made the pair in use with one rename on any file system,
// whole after a crash at any call, never taken from names the program did not make, and
// stored without the frames ever waiting for the disk. The file-system calls go through
// the download's FileSystem, which these tests replace to refuse a call, to end a child
// process at a given call, or to hold every call until the test lets it go.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FetchFailure.h"
#include "FolderLock.h"
#include "StoredPair.h"
#include "answer_fetcher.h"
#include "app_harness.h"
#include "pair_files.h"
#include "scoped_env.h"
#include "test_files.h"
#include "wait_until.h"

namespace {

using namespace download;

const std::string kOldSatcat = R"([{"OBJECT_ID":"1970-001A","APOGEE":"900","COMMENT":null}])";
const std::string kOldTle = R"([{"OBJECT_ID":"1970-001A","INCLINATION":"10"}])";
const std::string kNewSatcat = R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","COMMENT":null}])";
const std::string kNewTle = R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])";

// ---------------------------------------------------------------- the scripted calls

// The system's calls, each named in a trace; one may be refused (`refuses` says with which
// errno, 0 for none), the process may end (_exit) at call `endAt`, and every call may be
// held until the test releases it.
class ScriptedFileSystem : public FileSystem {
public:
    std::function<int(const std::string& call)> refuses = [](const std::string&) { return 0; };
    int endAt = -1;
    std::atomic<int> calls{0};
    std::vector<std::string> trace;

    // Holding: every call waits while `held` is set; `waiting` counts the calls that wait.
    void hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // The calls waiting now go on; later ones wait while `held` is set.
    void letWaitingGo() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++generation_;
        }
        changed_.notify_all();
    }
    bool isCallHeld() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_ > 0;
    }

    int open(int folder, const char* name, int flags, mode_t mode) override {
        return call("open " + std::string(name), [&] { return FileSystem::open(folder, name, flags, mode); });
    }
    int makeFolder(int folder, const char* name, mode_t mode) override {
        return call("mkdir " + std::string(name), [&] { return FileSystem::makeFolder(folder, name, mode); });
    }
    int rename(int fromFolder, const char* from, int toFolder, const char* to) override {
        return call("rename " + std::string(from) + " " + to,
                    [&] { return FileSystem::rename(fromFolder, from, toFolder, to); });
    }
    int remove(int folder, const char* name, bool isFolder) override {
        return call("remove " + std::string(name), [&] { return FileSystem::remove(folder, name, isFolder); });
    }
    int makeLink(const char* target, int folder, const char* name) override {
        return call("link " + std::string(name), [&] { return FileSystem::makeLink(target, folder, name); });
    }
    int hardLink(int fromFolder, const char* from, int toFolder, const char* to) override {
        return call("hard link " + std::string(from), [&] { return FileSystem::hardLink(fromFolder, from, toFolder, to); });
    }
    int flush(int fd) override {
        struct stat st;
        const bool isFolder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        return call(isFolder ? "flush folder" : "flush file", [&] { return FileSystem::flush(fd); });
    }
    int lock(int fd) override {
        return call("lock", [&] { return FileSystem::lock(fd); });
    }

private:
    int call(const std::string& what, const std::function<int()>& real) {
        if (calls++ == endAt) _exit(kEnded);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            trace.push_back(what);
            ++waiting_;
            const uint64_t generation = generation_;
            // The deadline only ends a test that failed to release.
            changed_.wait_for(lock, std::chrono::seconds(60),
                              [this, generation] { return !held_ || generation_ != generation; });
            --waiting_;
        }
        if (const int error = refuses(what)) {
            errno = error;
            return -1;
        }
        return real();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int waiting_ = 0;
    uint64_t generation_ = 0;

public:
    static constexpr int kEnded = 86;   // exit status of a child ended at a call
};

// ---------------------------------------------------------------- a data folder

// A data folder holding a pair in one of the shapes it may find, and a new pair folder
// written as a download writes it.
enum class Earlier { None, StoredPair, PlainFiles };

class PairPlace {
public:
    explicit PairPlace(Earlier earlier) {
        if (earlier == Earlier::StoredPair) writeStoredPair(kOldSatcat, kOldTle, "pair-00000000000000aa", folder_.path());
        if (earlier == Earlier::PlainFiles) {
            writeFile(path(kSatcatFile), kOldSatcat);
            writeFile(path(kTleFile), kOldTle);
        }
        root_ = UniqueFd(open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const DataFolder folder{*systemFileSystem(), root_.get()};
        std::string problem;
        pair = makePairFolder(folder, &problem);
        if (pair.empty()) throw std::runtime_error(problem);
        writeFile(path(std::string(kPairsFolder) + "/" + pair + "/" + kSatcatFile), kNewSatcat);
        writeFile(path(std::string(kPairsFolder) + "/" + pair + "/" + kTleFile), kNewTle);
    }
    std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
    int root() const { return root_.get(); }
    std::string satcat() const { return readOrMissing(path(kSatcatFile)); }
    std::string tle() const { return readOrMissing(path(kTleFile)); }
    bool holdsOldPair() const { return satcat() == kOldSatcat && tle() == kOldTle; }
    bool holdsNewPair() const { return satcat() == kNewSatcat && tle() == kNewTle; }
    bool holdsNoPair() const { return !isThere(path(kSatcatFile)) && !isThere(path(kTleFile)); }
    bool holdsOnlyThePair() const { return holdsOnlyTheStoredPair(folder_.path()); }
    std::string describe() const {
        return "catalogue " + satcat() + ", element sets " + tle() + "; " + describeFolder(folder_.path());
    }
    std::string pair;

private:
    static std::string readOrMissing(const std::string& p) { return isThere(p) ? readFile(p) : "<missing>"; }
    TempFolder folder_;
    UniqueFd root_;
};

Stored store(const PairPlace& place, FileSystem& fs) {
    std::atomic<StoreState> state{StoreState::Running};
    return storePair(DataFolder{fs, place.root()}, place.pair, state);
}

void settle(const PairPlace& place, FileSystem& fs) { settlePairs(DataFolder{fs, place.root()}); }

// ---------------------------------------------------------------- made current as a pair

// With and without hard links, and with the rename that makes the new pair current
// refused (EIO), the names lead to the whole old pair until they lead to the whole new
// one, and a refused store says which file it could not store.
TEST(PairStore, EveryFileSystemKeepsTheOldPairUntilTheNewOneIsCurrent) {
    struct Case {
        const char* name;
        Earlier earlier;
        bool hasHardLinks, refusesCurrent;
    };
    const Case cases[] = {
        {"a stored pair", Earlier::StoredPair, true, false},
        {"a stored pair, the new one refused", Earlier::StoredPair, true, true},
        {"plain files, hard links", Earlier::PlainFiles, true, false},
        {"plain files, no hard links", Earlier::PlainFiles, false, false},
        {"plain files, no hard links, the new one refused", Earlier::PlainFiles, false, true},
        {"a first download", Earlier::None, false, false},
        {"a first download, refused", Earlier::None, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairPlace place(c.earlier);
        ScriptedFileSystem fs;
        fs.refuses = [&c](const std::string& call) {
            if (!c.hasHardLinks && call.rfind("hard link ", 0) == 0) return EPERM;
            if (c.refusesCurrent && call == "rename current.next current") return EIO;
            return 0;
        };
        const Stored stored = store(place, fs);
        EXPECT_EQ(stored.ok, !c.refusesCurrent) << stored.error;
        if (c.refusesCurrent) {
            EXPECT_EQ(stored.error, "Cannot store the downloads: spaceTrackQuery_pairs/current: Input/output error.");
            if (c.earlier == Earlier::None) EXPECT_TRUE(place.holdsNoPair()) << place.describe();
            else EXPECT_TRUE(place.holdsOldPair()) << place.describe();
        } else {
            EXPECT_TRUE(place.holdsNewPair()) << place.describe();
        }
        // The end of the download: the pair folders no longer in use go, the pair stays.
        settle(place, *systemFileSystem());
        EXPECT_TRUE(place.holdsOnlyThePair()) << place.describe();
        if (!c.refusesCurrent) EXPECT_TRUE(place.holdsNewPair()) << place.describe();
    }
}

// Runs `work` in a child that ends at call `endAt` of the scripted calls; true when the
// child was ended there, false when it got through all its calls first.
bool endedAt(int endAt, const std::function<void(FileSystem&)>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        ScriptedFileSystem fs;
        fs.endAt = endAt;
        work(fs);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == ScriptedFileSystem::kEnded;
}

// A program killed between any two calls of a store, and again between any two calls of
// the clean-up at the next start, leaves, after the next clean-up, the whole old pair or
// the whole new pair behind the names: never a mix, never a missing document (a first
// download leaves no pair or the new one), and nothing beside the pair.
TEST(PairStore, ACrashAtAnyCallLeavesTheOldPairOrTheNewOneWhole) {
    for (const Earlier earlier : {Earlier::StoredPair, Earlier::PlainFiles, Earlier::None}) {
        SCOPED_TRACE((int)earlier);
        int crashPoints = 0;
        for (int k = 0;; ++k) {
            PairPlace place(earlier);
            if (!endedAt(k, [&](FileSystem& fs) { store(place, fs); })) break;
            ++crashPoints;
            const std::string afterCrash = place.describe();
            for (int j = 0;; ++j)
                if (!endedAt(j, [&](FileSystem& fs) { settle(place, fs); })) break;
            SCOPED_TRACE(::testing::Message() << "ended at call " << k << ", leaving " << afterCrash);
            settle(place, *systemFileSystem());
            EXPECT_TRUE(place.holdsOldPair() || place.holdsNewPair() || (earlier == Earlier::None && place.holdsNoPair()))
                << place.describe();
            EXPECT_TRUE(place.holdsOnlyThePair()) << place.describe();
        }
        // Flushes, the pair made current, the names linked: each a point to crash at.
        EXPECT_GE(crashPoints, earlier == Earlier::PlainFiles ? 15 : 5);
    }
}

// ---------------------------------------------------------------- names it did not make

// States a crash of an earlier version, a user or another program can leave beside the
// documents. A start changes nothing of them and loses no document; a download stores the
// new pair beside them and leaves them as they are, and nothing outside the data folder
// is ever written. Where one stands in the pair's way, the download says what to remove.
TEST(PairStore, NamesItDidNotMakeAreLeftAsTheyAre) {
    struct Case {
        const char* name;
        std::function<void(const std::string& outside)> make;
        const char* inTheWay;   // the download's reason, "" when it goes through
    };
    auto file = [](const std::string& name, const std::string& text) { writeFile(name, text); };
    const Case cases[] = {
        {"a stale marker", [&](const std::string&) { file("download.replacing", ""); }, ""},
        {"a marker that is a folder", [](const std::string&) { mkdir("download.replacing", 0755); }, ""},
        {"kept and partial documents as files",
         [&](const std::string&) {
             file("spaceTrackQuery_TLE.json.old", kNewTle);
             file("spaceTrackQuery_SATCAT.json.part", kNewSatcat);
         },
         ""},
        {"kept and partial documents as folders",
         [](const std::string&) {
             mkdir("spaceTrackQuery_TLE.json.old", 0755);
             mkdir("spaceTrackQuery_SATCAT.json.part", 0755);
         },
         ""},
        {"partial documents as links to a file outside",
         [](const std::string& outside) {
             symlink(outside.c_str(), "spaceTrackQuery_SATCAT.json.part");
             symlink(outside.c_str(), "spaceTrackQuery_TLE.json.old");
         },
         ""},
        {"a pair folder's name as a link to a folder outside",
         [](const std::string& outside) {
             mkdir(kPairsFolder, 0755);
             symlink(outside.substr(0, outside.rfind('/')).c_str(),
                     (std::string(kPairsFolder) + "/pair-00000000000000bb").c_str());
         },
         ""},
        {"a pair folder holding a file of the user's",
         [&](const std::string&) {
             mkdir(kPairsFolder, 0755);
             mkdir((std::string(kPairsFolder) + "/pair-00000000000000cc").c_str(), 0755);
             file(std::string(kPairsFolder) + "/pair-00000000000000cc/notes.txt", "mine");
         },
         ""},
        {"the element sets' name a folder", [](const std::string&) { mkdir(kTleFile, 0755); },
         "Cannot download: spaceTrackQuery_TLE.json is a folder, not a document: remove it or move it aside."},
        {"the catalogue's name a link to a file outside",
         [](const std::string& outside) { symlink(outside.c_str(), kSatcatFile); },
         "Cannot download: spaceTrackQuery_SATCAT.json is a link this program did not make: remove it or move it aside."},
        {"the pairs folder a link to a folder outside",
         [](const std::string& outside) { symlink(outside.substr(0, outside.rfind('/')).c_str(), kPairsFolder); },
         "Cannot download: spaceTrackQuery_pairs is not a folder: remove it or move it aside."},
        {"the cookie jar a link to a file outside",
         [](const std::string& outside) { symlink(outside.c_str(), "cookies.txt"); },
         "cookies.txt is not a regular file: remove it or move it aside."},
        {"the cookie jar a FIFO", [](const std::string&) { mkfifo("cookies.txt", 0600); },
         "cookies.txt is not a regular file: remove it or move it aside."},
        {"the lock a link to a file outside",
         [](const std::string& outside) { symlink(outside.c_str(), "download.lock"); },
         "download.lock is not a regular file: remove it."},
        {"the lock a FIFO", [](const std::string&) { mkfifo("download.lock", 0600); },
         "download.lock is not a regular file: remove it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder outsideFolder;
        const std::string outside = outsideFolder.path() + "/precious.json";
        writeFile(outside, "precious");
        AppHarness::Options o = AppHarness::Options::withoutData();
        o.runSetup = false;
        AppHarness h(o);
        // A pair of an earlier version's, as plain files, unless the case takes a name of it.
        const bool hasPair = std::string(c.name).find("name") == std::string::npos;
        if (hasPair) {
            writeFile(kSatcatFile, kOldSatcat);
            writeFile(kTleFile, kOldTle);
        }
        c.make(outside);
        // Every name the case made, in the data folder and in the pairs folder and its folders.
        std::set<std::string> made = namesIn(".");
        made.erase(kSatcatFile);
        made.erase(kTleFile);
        made.erase(kPairsFolder);
        for (const std::string& name : namesIn(kPairsFolder)) {
            const std::string path = std::string(kPairsFolder) + "/" + name;
            made.insert(path);
            for (const std::string& inside : namesIn(path)) made.insert(path + "/" + inside);
        }

        h.setup();
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        if (hasPair) {
            EXPECT_EQ(readFile(kSatcatFile), kOldSatcat);
            EXPECT_EQ(readFile(kTleFile), kOldTle);
        }
        EXPECT_EQ(readFile(outside), "precious");

        // The answers served in place of curl (the cookie jar's cases need curl itself).
        const bool needsCurl = std::string(c.name).find("cookie jar") != std::string::npos;
        ScopedEnv noService("SPACETRACK_URL", "https://127.0.0.1:9");
        if (needsCurl) {
            writeFile("auth.json", R"({"email": "a@b.c", "password": "secret"})");
            chmod("auth.json", 0600);
            h->startScreen.isDownloadRequested = true;
            ASSERT_TRUE(h.stepUntil([&] { return !h->startScreen.isDownloadRequested; }, std::chrono::seconds(60)));
        } else {
            h.deliverDownload(kNewSatcat, kNewTle);
        }
        EXPECT_EQ(h->startScreen.downloadFailureReason, c.inTheWay);
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        if (*c.inTheWay == 0) {
            EXPECT_EQ(readFile(kSatcatFile), kNewSatcat);
            EXPECT_EQ(readFile(kTleFile), kNewTle);
        } else if (hasPair) {
            EXPECT_EQ(readFile(kSatcatFile), kOldSatcat);
            EXPECT_EQ(readFile(kTleFile), kOldTle);
        }
        EXPECT_EQ(readFile(outside), "precious");
        EXPECT_EQ(namesIn(outsideFolder.path()), std::set<std::string>{"precious.json"});
        for (const std::string& name : made) EXPECT_TRUE(isThere(name)) << name << " went";
    }
}

// ---------------------------------------------------------------- a file system of its own ways

// A folder whose flushes are refused as CIFS and some FUSE file systems refuse them
// (EINVAL, ENOTSUP, EOPNOTSUPP, EBADF) stores as any other, the first download and a
// reload alike, and leaves nothing beside the pair. Any other error stops the store:
// the new data is shown all the same, and a line says it was not stored and why.
TEST(PairStore, AFolderThatCannotBeFlushedStillStores) {
    struct Case {
        const char* name;
        int error;
        bool stores;
    };
    for (const Case& c : {Case{"EINVAL", EINVAL, true}, Case{"ENOTSUP", ENOTSUP, true},
                          Case{"EOPNOTSUPP", EOPNOTSUPP, true}, Case{"EBADF", EBADF, true}, Case{"EIO", EIO, false}}) {
        SCOPED_TRACE(c.name);
        AppHarness h(AppHarness::Options::withoutData());
        auto fs = std::make_shared<ScriptedFileSystem>();
        // A file system that cannot flush folders refuses every folder flush; a failing one
        // (EIO) here fails only once the new documents are written, in the store.
        auto stored = std::make_shared<std::atomic<bool>>(false);
        fs->refuses = [&c, stored](const std::string& call) {
            if (call == "flush file") stored->store(true);
            return call == "flush folder" && (c.stores || stored->load()) ? c.error : 0;
        };
        h->download.setFileSystem(fs);
        for (const bool reload : {false, true}) {
            SCOPED_TRACE(reload ? "a reload" : "the first download");
            const std::string satcat = reload ? kNewSatcat : kOldSatcat, tle = reload ? kNewTle : kOldTle;
            h.out.clear();
            EXPECT_TRUE(h.deliverDownload(satcat, tle)) << h->startScreen.downloadFailureReason;
            EXPECT_TRUE(h->areVarsInitiated);
            ASSERT_EQ(h->sats.size(), 1u);
            EXPECT_EQ(h->sats[0].objID, reload ? "1998-067A" : "1970-001A");
            ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
            if (c.stores) {
                EXPECT_EQ(readFile(kSatcatFile), satcat);
                EXPECT_EQ(readFile(kTleFile), tle);
                EXPECT_TRUE(holdsOnlyTheStoredPair()) << describeFolder();
            } else {
                EXPECT_FALSE(isThere(kSatcatFile));
                EXPECT_TRUE(h.out.contains("was not stored")) << h.out.text();
            }
        }
    }
}

// A reload that brings other bytes, whose rename into place is refused (EIO): the new
// data is shown, the line names the file, and both documents keep their bytes for as
// long as the program runs.
TEST(PairStore, AGoodDownloadThatCannotBeStoredIsShownAndTheOldPairKept) {
    AppHarness h(AppHarness::Options::withoutData());
    ASSERT_TRUE(h.deliverDownload(kOldSatcat, kOldTle)) << h->startScreen.downloadFailureReason;
    auto fs = std::make_shared<ScriptedFileSystem>();
    fs->refuses = [](const std::string& call) { return call == "rename current.next current" ? EIO : 0; };
    h->download.setFileSystem(fs);
    h.out.clear();
    EXPECT_TRUE(h.deliverDownload(kNewSatcat, kNewTle)) << h->startScreen.downloadFailureReason;
    EXPECT_EQ(h.out.countLine("The new data is shown but was not stored; the data stored before stays on disk. "
                              "Cannot store the downloads: spaceTrackQuery_pairs/current: Input/output error."),
              1)
        << h.out.text();
    ASSERT_EQ(h->sats.size(), 1u);
    EXPECT_EQ(h->sats[0].objID, "1998-067A");
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    h.step(10);
    EXPECT_EQ(readFile(kSatcatFile), kOldSatcat);
    EXPECT_EQ(readFile(kTleFile), kOldTle);
    EXPECT_TRUE(holdsOnlyTheStoredPair()) << describeFolder();
}

// ---------------------------------------------------------------- no frame waits for the disk

bool isFolderLocked() { return !lockFolderAt("."); }

// With every file-system call held until the test lets it go, frames are drawn through a
// whole download; the download goes on only as the calls are let go, one by one.
TEST(DownloadThread, FramesGoOnWhileEveryCallIsHeld) {
    AppHarness h(AppHarness::Options::withoutData());
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    auto fs = std::make_shared<ScriptedFileSystem>();
    fs->hold();
    h->download.setFileSystem(fs);
    h->startScreen.isDownloadRequested = true;
    h->download.setFetcher(fetcherOfText(kNewSatcat, kNewTle));
    int heldFrames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (h->startScreen.isDownloadRequested && std::chrono::steady_clock::now() < deadline) {
        h.clearRecords();
        h.step();
        EXPECT_FALSE(h.renderer().records.empty());
        // A frame was drawn while a call waits: that call goes on now.
        if (fs->isCallHeld()) {
            ++heldFrames;
            fs->letWaitingGo();
        }
    }
    fs->release();
    EXPECT_FALSE(h->startScreen.isDownloadRequested);
    EXPECT_EQ(h->startScreen.downloadFailureReason, "");
    EXPECT_TRUE(h->areVarsInitiated);
    EXPECT_GT(heldFrames, 3) << "frames drawn while a call was held";
}

// While the new pair's flush is held, a cancel, a new download and the program's exit
// (Esc) each return at once and the frames go on; the folder stays locked while the
// store is held, and once it is let go the cancelled store leaves the old pair alone and
// the lock free. A store that had made the new pair current when the cancel came is
// undone: the cancel says what happened, and it happened.
TEST(DownloadThread, ACancelNeverWaitsAndUndoesTheStoreItStops) {
    enum class End { Cancel, NewDownload, Exit };
    struct Case {
        const char* name;
        End end;
        const char* heldCall;   // the store is held in the call after this one
    };
    const Case cases[] = {
        {"cancel in the flush", End::Cancel, "flush file"},
        {"cancel after the new pair was made current", End::Cancel, "rename current.next current"},
        {"a new download in the flush", End::NewDownload, "flush file"},
        {"exit (Esc) in the flush", End::Exit, "flush file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h(AppHarness::Options::withoutData());
        ASSERT_TRUE(h.deliverDownload(kOldSatcat, kOldTle)) << h->startScreen.downloadFailureReason;
        h->fillSatelliteRecords();
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));

        auto fs = std::make_shared<ScriptedFileSystem>();
        std::atomic<bool> holding{false};
        const std::string heldCall = c.heldCall;
        fs->refuses = [&](const std::string& call) {
            if (call == heldCall && !holding.exchange(true)) fs->hold();
            return 0;
        };
        h->download.setFileSystem(fs);
        h.downloadArrives(&kNewSatcat, &kNewTle);
        ASSERT_TRUE(h.stepUntil([&] { return holding.load(); }, std::chrono::seconds(60)));
        // The call after the one that took the hold waits now.
        ASSERT_TRUE(waitUntil([&] { return fs->isCallHeld(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(isFolderLocked()) << "the lock went before the store ended";

        h.out.clear();
        if (c.end == End::Cancel) h->cancelDownload();
        else if (c.end == End::NewDownload) h->resetDownloadVars();
        else h.exitApp();
        EXPECT_TRUE(fs->isCallHeld()) << "the call waited for the disk";
        if (c.end != End::Exit) {
            h.clearRecords();
            h.step();
            EXPECT_FALSE(h.renderer().records.empty()) << "no frame drawn";
        }
        EXPECT_TRUE(isFolderLocked()) << "the lock went before the store ended";
        if (c.end == End::Cancel) EXPECT_EQ(h.out.countLine("Download cancelled."), 1);
        if (c.end == End::NewDownload) {
            // The new download waits for the folder, shown as under way, without a reason.
            h.step(3);
            EXPECT_TRUE(h->startScreen.isDownloading);
            EXPECT_EQ(h->startScreen.downloadFailureReason, "");
        }

        h->download.setFileSystem(systemFileSystem());
        fs->release();
        if (c.end == End::NewDownload) {
            h->cancelDownload();
        }
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_FALSE(isFolderLocked());
        EXPECT_EQ(readFile(kSatcatFile), kOldSatcat) << describeFolder();
        EXPECT_EQ(readFile(kTleFile), kOldTle);
        EXPECT_EQ(pairFolders().size(), 1u) << describeFolder();
        if (c.end != End::Exit) {
            ASSERT_EQ(h->sats.size(), 1u);
            EXPECT_EQ(h->sats[0].objID, "1970-001A");
        }
    }
}

// A pair that does not parse is never flushed: only what is about to become the pair in
// use reaches the disk.
TEST(DownloadThread, OnlyASoundPairIsFlushed) {
    AppHarness h(AppHarness::Options::withoutData());
    auto fs = std::make_shared<ScriptedFileSystem>();
    h->download.setFileSystem(fs);
    auto fileFlushes = [&fs] {
        int n = 0;
        for (const std::string& call : fs->trace) n += call == "flush file";
        return n;
    };
    EXPECT_FALSE(h.deliverDownload("[{", kNewTle));
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    EXPECT_EQ(fileFlushes(), 0);
    EXPECT_TRUE(h.deliverDownload(kNewSatcat, kNewTle)) << h->startScreen.downloadFailureReason;
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    EXPECT_EQ(fileFlushes(), 2);
}

}  // namespace
