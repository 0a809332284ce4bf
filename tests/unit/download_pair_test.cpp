// The downloaded pair on disk: replaced as a pair on any file system, put back whole
// after a crash at any step, and stored without the frames ever waiting for the disk.
// The file-system calls go through download::PairSteps, which these tests replace to
// refuse a call, to end a child process at a given call, or to hold a flush.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DownloadSupport.h"
#include "app_harness.h"

namespace {

using download::StoredPair;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<missing>";
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// ---------------------------------------------------------------- the scripted calls

// What the replaced calls do: refuse hard links or one rename, end the process at one
// call, hold the first file flush until released; every call is named in `trace`.
struct Script {
    int linkErrno = 0;            // link refused with this errno: a file system without hard links
    std::string refusedRenameTo;  // the new document's rename onto this path is refused with EACCES
    int endAt = -1;               // the process ends (_exit) at this call, before it is made
    bool holdsFlush = false;
    int calls = 0;
    std::vector<std::string> trace;

    std::mutex mutex;
    std::condition_variable changed;
    bool isFlushHeld = false, isFlushReleased = false;
};
Script* script = nullptr;
constexpr int kEnded = 86;   // exit status of a child ended at a call

void call(const std::string& what) {
    if (script->calls++ == script->endAt) _exit(kEnded);
    script->trace.push_back(what);
}

int scriptedLink(const char* from, const char* to) {
    call(std::string("link ") + from);
    if (script->linkErrno) {
        errno = script->linkErrno;
        return -1;
    }
    return download::systemPairSteps().link(from, to);
}
int scriptedRename(const char* from, const char* to) {
    call(std::string("rename ") + from + " " + to);
    if (to == script->refusedRenameTo && std::string(from) == script->refusedRenameTo + download::kPartSuffix) {
        errno = EACCES;
        return -1;
    }
    return download::systemPairSteps().rename(from, to);
}
int scriptedUnlink(const char* path) {
    call(std::string("unlink ") + path);
    return download::systemPairSteps().unlink(path);
}
int scriptedCreateMarker(const char* path) {
    call(std::string("marker ") + path);
    return download::systemPairSteps().createMarker(path);
}
int scriptedSyncFile(const char* path) {
    call(std::string("sync ") + path);
    if (script->holdsFlush) {
        // Held until the test releases it; the deadline only ends a test that failed.
        std::unique_lock<std::mutex> lock(script->mutex);
        script->isFlushHeld = true;
        script->changed.notify_all();
        script->changed.wait_for(lock, std::chrono::seconds(10), [] { return script->isFlushReleased; });
        script->isFlushHeld = false;
        script->holdsFlush = false;
    }
    return download::systemPairSteps().syncFile(path);
}
int scriptedSyncFolder(const char* path) {
    call(std::string("sync folder ") + path);
    return download::systemPairSteps().syncFolder(path);
}
const download::PairSteps kScriptedSteps = {scriptedLink,         scriptedRename,   scriptedUnlink,
                                            scriptedCreateMarker, scriptedSyncFile, scriptedSyncFolder};

// The scripted calls in use while alive.
class ScriptedSteps {
public:
    ScriptedSteps() {
        script = &script_;
        download::setPairSteps(&kScriptedSteps);
    }
    ~ScriptedSteps() {
        download::setPairSteps(nullptr);
        script = nullptr;
    }
    Script* operator->() { return &script_; }
    void releaseFlush() {
        std::lock_guard<std::mutex> lock(script_.mutex);
        script_.isFlushReleased = true;
        script_.changed.notify_all();
    }

private:
    Script script_;
};

// ---------------------------------------------------------------- the pair in a folder

const std::string kOldSatcat = R"([{"OBJECT_ID":"1970-001A","APOGEE":"900","COMMENT":null}])";
const std::string kOldTle = R"([{"OBJECT_ID":"1970-001A","INCLINATION":"10"}])";
const std::string kNewSatcat = R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","COMMENT":null}])";
const std::string kNewTle = R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])";

// A data folder with an old pair (or none) and a new one beside it as "*.part".
class PairFolder {
public:
    explicit PairFolder(bool hasOldPair) {
        pair.first = dir_.path() + "/" + download::kSatcatFile;
        pair.second = dir_.path() + "/" + download::kTleFile;
        if (hasOldPair) {
            writeFile(pair.first, kOldSatcat);
            writeFile(pair.second, kOldTle);
        }
        writeFile(pair.first + download::kPartSuffix, kNewSatcat);
        writeFile(pair.second + download::kPartSuffix, kNewTle);
    }
    std::string satcat() const { return readFile(pair.first); }
    std::string tle() const { return readFile(pair.second); }
    bool holdsOldPair() const { return satcat() == kOldSatcat && tle() == kOldTle; }
    bool holdsNewPair() const { return satcat() == kNewSatcat && tle() == kNewTle; }
    // Only the pair itself (or nothing at all): no marker, no kept or partial document.
    bool holdsOnlyThePair() const {
        const std::set<std::string> names = namesIn(dir_.path());
        return names.empty() || names == std::set<std::string>{download::kSatcatFile, download::kTleFile};
    }
    std::string describe() const {
        std::string s = "catalogue " + satcat() + ", element sets " + tle() + ", files:";
        for (const std::string& n : namesIn(dir_.path())) s += " " + n;
        return s;
    }

    StoredPair pair;

private:
    TempWorkDir dir_;
};

// ---------------------------------------------------------------- replaced as a pair

// Where the file system has no hard links (exFAT, some FUSE and network file systems
// answer EPERM or EOPNOTSUPP), the old documents move aside under their own names; when
// the element sets cannot be put in place, the old pair is put back byte for byte.
TEST(PairReplace, EveryFileSystemKeepsTheOldPairUntilTheNewOneIsWhole) {
    struct Case {
        const char* name;
        int linkErrno;
        bool refusesSecond;
        bool hasOldPair;
    };
    const Case cases[] = {
        {"hard links", 0, false, true},
        {"no hard links (EPERM)", EPERM, false, true},
        {"no hard links (EOPNOTSUPP)", EOPNOTSUPP, false, true},
        {"hard links, the element sets refused", 0, true, true},
        {"no hard links (EPERM), the element sets refused", EPERM, true, true},
        {"no hard links (EINVAL), the element sets refused", EINVAL, true, true},
        {"a first download without hard links", EPERM, false, false},
        {"a first download, the element sets refused", EPERM, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairFolder folder(c.hasOldPair);
        ScriptedSteps steps;
        steps->linkErrno = c.linkErrno;
        if (c.refusesSecond) steps->refusedRenameTo = folder.pair.second;

        errno = 0;
        const bool stored = download::replacePair(folder.pair);
        const int error = errno;
        EXPECT_EQ(stored, !c.refusesSecond);
        if (c.refusesSecond) {
            EXPECT_EQ(error, EACCES);
            if (c.hasOldPair) EXPECT_TRUE(folder.holdsOldPair()) << folder.describe();
        } else {
            EXPECT_TRUE(folder.holdsNewPair()) << folder.describe();
            EXPECT_TRUE(folder.holdsOnlyThePair()) << folder.describe();
        }
        // The end of the download: what is left beside the pair goes, the pair stays.
        EXPECT_TRUE(download::settlePair(folder.pair));
        EXPECT_TRUE(folder.holdsOnlyThePair()) << folder.describe();
        if (c.refusesSecond && c.hasOldPair) EXPECT_TRUE(folder.holdsOldPair()) << folder.describe();
        if (c.refusesSecond && !c.hasOldPair) EXPECT_TRUE(namesIn(folder.pair.folder()).empty()) << folder.describe();
        if (!c.refusesSecond) EXPECT_TRUE(folder.holdsNewPair()) << folder.describe();
    }
}

// ---------------------------------------------------------------- a crash at every call

// Runs `work` in a child that ends at call `endAt` of the scripted calls; true when the
// child was ended there, false when it got through all its calls first.
bool endedAt(int endAt, const Script& setting, const std::function<void()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        ScriptedSteps steps;
        steps->linkErrno = setting.linkErrno;
        steps->refusedRenameTo = setting.refusedRenameTo;
        steps->endAt = endAt;
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == kEnded;
}

// A program killed between any two calls of a replacement, and again between any two
// calls of the clean-up that follows at the next start, leaves, after the next clean-up,
// the whole old pair or the whole new pair: never a mix, never a missing document (a
// first download leaves no pair or the new one), and nothing beside the pair.
TEST(PairReplace, ACrashAtAnyStepLeavesTheOldPairOrTheNewOneWhole) {
    struct Case {
        const char* name;
        int linkErrno;
        bool refusesSecond;   // the replacement fails and puts back: crashes inside the put-back
        bool hasOldPair;
    };
    const Case cases[] = {
        {"hard links", 0, false, true},
        {"no hard links", EPERM, false, true},
        {"hard links, put back", 0, true, true},
        {"no hard links, put back", EPERM, true, true},
        {"first download", EPERM, false, false},
        {"first download, put back", EPERM, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int crashPoints = 0;
        for (int k = 0;; ++k) {
            PairFolder folder(c.hasOldPair);
            Script setting;
            setting.linkErrno = c.linkErrno;
            if (c.refusesSecond) setting.refusedRenameTo = folder.pair.second;
            if (!endedAt(k, setting, [&] { download::replacePair(folder.pair); })) break;
            ++crashPoints;
            const std::string afterCrash = folder.describe();
            // The clean-up at the next start, itself ended at each of its calls in turn.
            for (int j = 0;; ++j) {
                if (!endedAt(j, Script(), [&] { download::settlePair(folder.pair); })) break;
            }
            SCOPED_TRACE(::testing::Message() << "ended at call " << k << ", leaving " << afterCrash);
            ASSERT_TRUE(download::settlePair(folder.pair));
            const bool nothing = namesIn(folder.pair.folder()).empty();
            EXPECT_TRUE(folder.holdsOldPair() || folder.holdsNewPair() || (!c.hasOldPair && nothing))
                << folder.describe();
            EXPECT_TRUE(folder.holdsOnlyThePair()) << folder.describe();
        }
        // Flushes, the marker, the old ones kept, two renames, the marker gone: every one a crash point.
        EXPECT_GE(crashPoints, c.hasOldPair ? 9 : 7);
    }
}

// The start of the program puts a pair that a crash left half replaced (the new
// catalogue in place, the new element sets not yet) back to the old pair.
TEST(PairReplace, TheStartPutsAHalfReplacedPairBack) {
    AppHarness::Options o;
    o.dataRoot = "";
    o.runSetup = false;
    AppHarness h(o);
    const StoredPair pair{ofToDataPath(download::kSatcatFile), ofToDataPath(download::kTleFile)};
    writeFile(pair.first, kOldSatcat);
    writeFile(pair.second, kOldTle);
    writeFile(pair.first + download::kPartSuffix, kNewSatcat);
    writeFile(pair.second + download::kPartSuffix, kNewTle);
    // A dry run elsewhere finds the call that puts the element sets in place.
    int between = -1;
    {
        PairFolder dry(true);
        ScriptedSteps steps;
        download::replacePair(dry.pair);
        const std::string renameSecond =
            "rename " + dry.pair.second + download::kPartSuffix + " " + dry.pair.second;
        for (size_t i = 0; i < steps->trace.size(); ++i)
            if (steps->trace[i] == renameSecond) between = (int)i;
    }
    ASSERT_GE(between, 0);
    ASSERT_TRUE(endedAt(between, Script(), [&] { download::replacePair(pair); }));
    ASSERT_EQ(readFile(pair.first), kNewSatcat);   // the mix a crash leaves
    ASSERT_EQ(readFile(pair.second), kOldTle);

    h.setup();
    EXPECT_EQ(readFile(pair.first), kOldSatcat);
    EXPECT_EQ(readFile(pair.second), kOldTle);
    for (const char* suffix : {download::kPartSuffix, download::kOldSuffix}) {
        EXPECT_EQ(readFile(pair.first + suffix), "<missing>") << suffix;
        EXPECT_EQ(readFile(pair.second + suffix), "<missing>") << suffix;
    }
    EXPECT_EQ(readFile(pair.marker()), "<missing>");
}

// ---------------------------------------------------------------- no frame waits for the disk

bool isFolderLocked() {
    const UniqueFd lock = download::lockExclusively(ofToDataPath(download::kDownloadLockFile));
    return !lock;
}

// While the new pair's flush is held, a cancel, a new download and the program's exit
// (Esc) each return at once and the frames go on; the folder stays locked until the
// flush is released and the store has ended, and then holds the old pair alone.
TEST(PairStore, ACancelNeverWaitsForTheDisk) {
    enum class End { Cancel, NewDownload, Exit };
    const std::pair<const char*, End> cases[] = {
        {"cancel", End::Cancel}, {"a new download", End::NewDownload}, {"exit (Esc)", End::Exit}};
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        AppHarness::Options o;
        o.dataRoot = "";
        AppHarness h(o);
        ASSERT_TRUE(h.deliverDownload(kOldSatcat, kOldTle)) << h->startScreen.downloadFailureReason;
        h->fillSatelliteRecords();
        const std::string bin = writeEndlessCurl(h.workDir());
        const std::string path = bin + ":" + std::getenv("PATH");
        const std::string oldPath = std::getenv("PATH");
        setenv("PATH", path.c_str(), 1);

        ScriptedSteps steps;
        steps->holdsFlush = true;
        h.downloadArrives(&kNewSatcat, &kNewTle);
        {
            // Frames run until the new pair's flush is entered, which holds it.
            std::unique_lock<std::mutex> lock(steps->mutex);
            for (int frame = 0; frame < 10000 && !steps->isFlushHeld; ++frame) {
                lock.unlock();
                h.step();
                lock.lock();
                if (!steps->isFlushHeld) steps->changed.wait_for(lock, std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(steps->isFlushHeld);
        }

        if (end == End::Cancel) h->cancelDownload();
        else if (end == End::NewDownload) h->resetDownloadVars();
        else h.exitApp();
        {
            std::lock_guard<std::mutex> lock(steps->mutex);
            EXPECT_TRUE(steps->isFlushHeld) << "the call waited for the flush";
        }
        EXPECT_FALSE(h->isReadingDownloads());
        if (end != End::Exit) {
            h.clearRecords();
            h.step();
            EXPECT_FALSE(h.renderer().records.empty()) << "no frame drawn";
            std::lock_guard<std::mutex> lock(steps->mutex);
            EXPECT_TRUE(steps->isFlushHeld);
        }
        if (end == End::NewDownload) {
            // The new download waits for the folder, shown as under way, without a reason.
            EXPECT_TRUE(h->startScreen.isDownloading);
            EXPECT_EQ(h->startScreen.downloadFailureReason, "");
            EXPECT_EQ(h->downloadSession.childPid, 0);
        }
        EXPECT_TRUE(isFolderLocked()) << "the lock went before the store ended";

        steps.releaseFlush();
        while (h->downloadSession.isPuttingAway()) std::this_thread::yield();
        if (end == End::NewDownload) {
            // The folder free, the waiting download goes on with its child.
            for (int frame = 0; frame < 100 && h->downloadSession.childPid == 0; ++frame) h.step();
            EXPECT_GT(h->downloadSession.childPid, 0);
            EXPECT_EQ(h->startScreen.downloadFailureReason, "");
            h->cancelDownload();
        }
        EXPECT_FALSE(isFolderLocked());
        EXPECT_EQ(readFile(download::kSatcatFile), kOldSatcat);
        EXPECT_EQ(readFile(download::kTleFile), kOldTle);
        for (const char* doc : {download::kSatcatFile, download::kTleFile})
            for (const char* suffix : {download::kPartSuffix, download::kOldSuffix})
                EXPECT_EQ(readFile(std::string(doc) + suffix), "<missing>") << doc << suffix;
        EXPECT_EQ(readFile(download::kReplacingMarker), "<missing>");
        if (end != End::Exit) {
            ASSERT_EQ(h->sats.size(), 1u);
            EXPECT_EQ(h->sats[0].objID, "1970-001A");
        }
        setenv("PATH", oldPath.c_str(), 1);
    }
}

// A pair that does not parse is never flushed: only what is about to replace the old
// pair reaches the disk.
TEST(PairStore, OnlyASoundPairIsFlushed) {
    AppHarness::Options o;
    o.dataRoot = "";
    AppHarness h(o);
    ScriptedSteps steps;
    const std::string broken = "[{";
    auto fileFlushes = [&steps] {
        int n = 0;
        for (const std::string& call : steps->trace) n += call.rfind("sync ", 0) == 0 && call.rfind("sync folder ", 0) != 0;
        return n;
    };
    EXPECT_FALSE(h.deliverDownload(broken, kNewTle));
    EXPECT_EQ(fileFlushes(), 0);
    EXPECT_TRUE(h.deliverDownload(kNewSatcat, kNewTle)) << h->startScreen.downloadFailureReason;
    EXPECT_EQ(fileFlushes(), 2);
}

}  // namespace
