// The two documents on disk: plain files at their names, each replaced whole by a
// rename on any file system (one without links too), whole after a crash at any call,
// never written through a link or taken from names the program did not make, and stored
// without the frames ever waiting for the disk. The file-system calls go through the
// download's FileSystem, which these tests replace to refuse a call, to end a child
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
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Download.h"
#include "FetchFailure.h"
#include "FolderLock.h"
#include "StoredDocuments.h"
#include "answer_fetcher.h"
#include "app_harness.h"
#include "scoped_env.h"
#include "stored_files.h"
#include "test_files.h"
#include "wait_until.h"

namespace {

using namespace download;

const std::string kOldSatcat = R"([{"OBJECT_ID":"1970-001A","APOGEE":"900","COMMENT":null}])";
const std::string kOldTle = R"([{"OBJECT_ID":"1970-001A","INCLINATION":"10"}])";
const std::string kNewSatcat = R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","COMMENT":null}])";
const std::string kNewTle = R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])";
const std::string kStoredLine =
    "Stored at your app's location, in your app bundle's Contents/Resources/spaceTrackQuery_SATCAT.json and "
    "Contents/Resources/spaceTrackQuery_TLE.json";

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

// A data folder holding documents in one of the shapes it may find, and the answers of
// a download written under their temporary names, open as the download holds them.
enum class Earlier { None, PlainFiles, LinkedPair };

class StorePlace {
public:
    explicit StorePlace(Earlier earlier) {
        if (earlier == Earlier::PlainFiles) writeStoredDocuments(kOldSatcat, kOldTle, folder_.path());
        if (earlier == Earlier::LinkedPair) writeEarlierPair(kOldSatcat, kOldTle, "pair-00000000000000aa", folder_.path());
        root_ = UniqueFd(open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!makeDownloadNames(names)) throw std::runtime_error("no random bytes");
    }
    // The answers as a download writes them, once the start's clean-up has run.
    void writeAnswers() {
        const std::string texts[2] = {kNewSatcat, kNewTle};
        for (int i = 0; i < 2; ++i) {
            const std::string name = path(names.answer(kDocuments[i]));
            writeFile(name, texts[i]);
            answers_[i] = UniqueFd(open(name.c_str(), O_RDONLY | O_CLOEXEC));
        }
    }
    std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
    int root() const { return root_.get(); }
    const std::string& folder() const { return folder_.path(); }
    std::string satcat() const { return readOrMissing(path(kSatcatFile)); }
    std::string tle() const { return readOrMissing(path(kTleFile)); }
    // Each name holds a whole document: the one before (none where there was none), or the new one.
    bool eachNameWhole(Earlier earlier) const {
        const std::string none = "<missing>";
        const std::string oldSatcat = earlier == Earlier::None ? none : kOldSatcat;
        const std::string oldTle = earlier == Earlier::None ? none : kOldTle;
        return (satcat() == oldSatcat || satcat() == kNewSatcat) && (tle() == oldTle || tle() == kNewTle);
    }
    bool holdsOnlyTheDocuments() const { return holdsOnlyTheStoredDocuments(folder_.path()); }
    std::string describe() const {
        return "catalogue " + satcat() + ", element sets " + tle() + "; " + describeFolder(folder_.path());
    }
    StoreOutcome store(FileSystem& fs) const {
        std::atomic<StoreState> state{StoreState::Running};
        const int fds[2] = {answers_[0].get(), answers_[1].get()};
        return storeDocuments(DataFolder{fs, root()}, names, fds, state);
    }
    Settled settle(FileSystem& fs) const { return settleDataFolder(DataFolder{fs, root()}); }
    DownloadNames names;

private:
    static std::string readOrMissing(const std::string& p) { return isThere(p) ? readFile(p) : "<missing>"; }
    TempFolder folder_;
    UniqueFd root_;
    UniqueFd answers_[2];
};

// ---------------------------------------------------------------- replaced whole

// On a folder of plain files, a first download's, and one left by the earlier build that
// linked its documents (turned into plain files first), with links refused as a FAT stick
// refuses them, and with either rename refused (EIO): each name holds a whole document,
// the new one unless its rename was refused, and what was not stored is named.
TEST(DocumentStore, EachNameIsReplacedWholeOrKeepsItsDocument) {
    struct Case {
        const char* name;
        Earlier earlier;
        bool refusesLinks, refusesCatalogue, refusesElementSets;
    };
    const Case cases[] = {
        {"plain files", Earlier::PlainFiles, false, false, false},
        {"plain files on a folder without links", Earlier::PlainFiles, true, false, false},
        {"a first download", Earlier::None, true, false, false},
        {"the earlier build's links", Earlier::LinkedPair, false, false, false},
        {"the earlier build's links, on a folder without hard links", Earlier::LinkedPair, true, false, false},
        {"the catalogue's rename refused", Earlier::PlainFiles, false, true, false},
        {"the element sets' rename refused", Earlier::PlainFiles, false, false, true},
        {"both renames refused on a first download", Earlier::None, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePlace place(c.earlier);
        ScriptedFileSystem fs;
        fs.refuses = [&](const std::string& call) {
            if (c.refusesLinks && (call.rfind("hard link ", 0) == 0 || call.rfind("link ", 0) == 0)) return EPERM;
            if (c.refusesCatalogue && call == "rename " + place.names.answer(kSatcatFile) + " " + kSatcatFile) return EIO;
            if (c.refusesElementSets && call == "rename " + place.names.answer(kTleFile) + " " + kTleFile) return EIO;
            return 0;
        };
        // The start settles the folder (the earlier links become plain files), then the store.
        const Settled settled = place.settle(fs);
        EXPECT_EQ(settled.problem, "");
        EXPECT_EQ(place.satcat(), c.earlier == Earlier::None ? "<missing>" : kOldSatcat);
        place.writeAnswers();
        const StoreOutcome stored = place.store(fs);
        EXPECT_EQ(stored.stored[0], !c.refusesCatalogue);
        EXPECT_EQ(stored.stored[1], !c.refusesElementSets);
        std::vector<std::string> errors;
        if (c.refusesCatalogue)
            errors.push_back("spaceTrackQuery_SATCAT.json was not stored: cannot put it in place: Input/output error.");
        if (c.refusesElementSets)
            errors.push_back("spaceTrackQuery_TLE.json was not stored: cannot put it in place: Input/output error.");
        EXPECT_EQ(stored.errors, errors);
        EXPECT_EQ(place.satcat(), c.refusesCatalogue ? (c.earlier == Earlier::None ? "<missing>" : kOldSatcat)
                                                     : kNewSatcat);
        EXPECT_EQ(place.tle(), c.refusesElementSets ? (c.earlier == Earlier::None ? "<missing>" : kOldTle) : kNewTle);
        // The catalogue is renamed first, then the element sets.
        std::vector<std::string> renames;
        for (const std::string& call : fs.trace)
            if (call.rfind("rename .", 0) == 0 && call.find(place.names.tag) != std::string::npos)
                renames.push_back(call.substr(call.rfind(' ') + 1));
        EXPECT_EQ(renames, (std::vector<std::string>{kSatcatFile, kTleFile}));
        removeDownloadFiles(DataFolder{fs, place.root()}, place.names);
        EXPECT_TRUE(place.holdsOnlyTheDocuments()) << place.describe();
        EXPECT_FALSE(isThere(place.path(kPairsFolder))) << place.describe();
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

// A program killed between any two calls of the start's clean-up (which turns the earlier
// build's links into plain files) and of a store, and again between any two calls of the
// clean-up at the next start, leaves each name a whole document, the one before or the
// new one, and after the next clean-up nothing beside the documents.
TEST(DocumentStore, ACrashAtAnyCallLeavesEachNameAWholeDocument) {
    for (const Earlier earlier : {Earlier::PlainFiles, Earlier::None, Earlier::LinkedPair}) {
        SCOPED_TRACE((int)earlier);
        int crashPoints = 0;
        for (int k = 0;; ++k) {
            StorePlace place(earlier);
            if (!endedAt(k, [&](FileSystem& fs) {
                    place.settle(fs);
                    place.writeAnswers();
                    place.store(fs);
                }))
                break;
            ++crashPoints;
            const std::string afterCrash = place.describe();
            EXPECT_TRUE(place.eachNameWhole(earlier)) << "ended at call " << k << ": " << afterCrash;
            for (int j = 0;; ++j)
                if (!endedAt(j, [&](FileSystem& fs) { place.settle(fs); })) break;
            SCOPED_TRACE(::testing::Message() << "ended at call " << k << ", leaving " << afterCrash);
            place.settle(*systemFileSystem());
            EXPECT_TRUE(place.eachNameWhole(earlier)) << place.describe();
            EXPECT_TRUE(place.holdsOnlyTheDocuments()) << place.describe();
        }
        // The flushes and the two renames (and the links' conversion): each a point to crash at.
        EXPECT_GE(crashPoints, earlier == Earlier::LinkedPair ? 10 : 4);
    }
}

// ---------------------------------------------------------------- the earlier build's layout

// A data folder the earlier build left (its names links into spaceTrackQuery_pairs), or a
// copy of one made with links followed (cp -rL), becomes plain documents at the start:
// the bytes the names led to, the pair folders of that build's shape gone, anything
// else in its folder left where it is and named; a download there reaches GO.
TEST(EarlierLayout, BecomesTwoPlainFilesAndTheDownloadGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> make;
        bool keepsPairsFolder;
    };
    const Case cases[] = {
        {"the earlier build's pair", [] { writeEarlierPair(kOldSatcat, kOldTle, "pair-00000000000000aa"); }, false},
        {"with older pair folders beside it",
         [] {
             writeEarlierPair(kNewSatcat, kNewTle, "pair-00000000000000bb");
             writeEarlierPair(kOldSatcat, kOldTle, "pair-00000000000000aa");
         },
         false},
        {"with a file of the user's in its folder",
         [] {
             writeEarlierPair(kOldSatcat, kOldTle, "pair-00000000000000aa");
             writeFile(std::string(kPairsFolder) + "/notes.txt", "mine");
         },
         true},
        {"copied with links followed (cp -rL)",
         [] {
             const TempFolder copy;
             writeEarlierPair(kOldSatcat, kOldTle, "pair-00000000000000aa", copy.path());
             ASSERT_EQ(std::system(("cp -rL '" + copy.path() + "/.' .").c_str()), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness::Options o = AppHarness::Options::withoutData();
        o.runSetup = false;
        AppHarness h(o);
        c.make();
        h.setup();
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        for (const char* doc : kDocuments) EXPECT_TRUE(isRegularFile(doc)) << doc;
        EXPECT_EQ(readFile(kSatcatFile), kOldSatcat);
        EXPECT_EQ(readFile(kTleFile), kOldTle);
        EXPECT_EQ(isThere(kPairsFolder), c.keepsPairsFolder) << describeFolder();
        for (const std::string& name : namesIn(kPairsFolder))
            EXPECT_TRUE(name.rfind("pair-", 0) != 0) << name << " stayed";
        if (isThere(std::string(kPairsFolder) + "/notes.txt"))
            EXPECT_EQ(readFile(std::string(kPairsFolder) + "/notes.txt"), "mine");

        EXPECT_TRUE(h.deliverDownload(kNewSatcat, kNewTle)) << h->startScreen.downloadFailureReason;
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_EQ(readFile(kSatcatFile), kNewSatcat);
        EXPECT_EQ(readFile(kTleFile), kNewTle);
    }
}

// Stored documents are plain files: a copy of one alone (cp -a), and a backup that
// keeps no links (regular files only), hold the whole documents.
TEST(EarlierLayout, CopiesOfTheDocumentsHoldThem) {
    AppHarness h(AppHarness::Options::withoutData());
    ASSERT_TRUE(h.deliverDownload(kNewSatcat, kNewTle)) << h->startScreen.downloadFailureReason;
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    const TempFolder copies;
    ASSERT_EQ(std::system(("cp -a spaceTrackQuery_SATCAT.json '" + copies.path() + "/'").c_str()), 0);
    ASSERT_EQ(std::system(("find . -maxdepth 1 -type f -name 'spaceTrackQuery_TLE*' -exec cp {} '" + copies.path() +
                           "/' \\;").c_str()),
              0);
    EXPECT_EQ(readFile(copies.path() + "/" + kSatcatFile), kNewSatcat);
    EXPECT_EQ(readFile(copies.path() + "/" + kTleFile), kNewTle);
}

// ---------------------------------------------------------------- names it did not make

// States a crash of an earlier version, a user or another program can leave beside the
// documents. A start changes nothing of them and loses no document; a download stores the
// new documents beside them and leaves them as they are, and nothing outside the data
// folder is ever written. Where one stands in a document's way, the download says what to
// remove.
TEST(DocumentStore, NamesItDidNotMakeAreLeftAsTheyAre) {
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
         "Cannot download: spaceTrackQuery_SATCAT.json is a link, not a document: remove it or move it aside."},
        {"the pairs folder a link to a folder outside",
         [](const std::string& outside) { symlink(outside.substr(0, outside.rfind('/')).c_str(), kPairsFolder); },
         ""},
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
        // The documents stored, unless the case takes a name of them.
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
// (EINVAL, ENOTSUP, EOPNOTSUPP, EBADF), and that keeps no links, stores as any other, the
// first download and a reload alike, and leaves nothing beside the documents. Any other
// error of the folder's flush (EIO) is said: the documents are in place, but their names
// may not be on disk yet.
TEST(DocumentStore, AFolderThatCannotBeFlushedOrLinkedStillStores) {
    struct Case {
        const char* name;
        int error;
        bool isQuiet;
    };
    for (const Case& c : {Case{"EINVAL", EINVAL, true}, Case{"ENOTSUP", ENOTSUP, true},
                          Case{"EOPNOTSUPP", EOPNOTSUPP, true}, Case{"EBADF", EBADF, true}, Case{"EIO", EIO, false}}) {
        SCOPED_TRACE(c.name);
        AppHarness h(AppHarness::Options::withoutData());
        auto fs = std::make_shared<ScriptedFileSystem>();
        fs->refuses = [&c](const std::string& call) {
            if (call.rfind("hard link ", 0) == 0 || call.rfind("link ", 0) == 0) return EPERM;
            return call == "flush folder" ? c.error : 0;
        };
        h->download.setFileSystem(fs);
        for (const bool reload : {false, true}) {
            SCOPED_TRACE(reload ? "a reload" : "the first download");
            const std::string satcat = reload ? kNewSatcat : kOldSatcat, tle = reload ? kNewTle : kOldTle;
            h.out.clear();
            EXPECT_TRUE(h.deliverDownload(satcat, tle)) << h->startScreen.downloadFailureReason;
            ASSERT_EQ(h->sats.size(), 1u);
            EXPECT_EQ(h->sats[0].objID, reload ? "1998-067A" : "1970-001A");
            ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
            EXPECT_EQ(readFile(kSatcatFile), satcat);
            EXPECT_EQ(readFile(kTleFile), tle);
            EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
            EXPECT_EQ(h.out.countLine(kStoredLine), 1) << h.out.text();
            EXPECT_EQ(h.out.contains("may not be on disk yet"), !c.isQuiet) << h.out.text();
        }
    }
}

// A reload whose rename of one document is refused (EIO): the new data is shown, the line
// names the document that was not stored, that name keeps its document, the other is
// replaced, and the program does not say both were stored.
TEST(DocumentStore, ADocumentThatCannotBeStoredIsNamedAndKeepsItsBytes) {
    for (const char* refused : {kSatcatFile, kTleFile}) {
        SCOPED_TRACE(refused);
        AppHarness h(AppHarness::Options::withoutData());
        ASSERT_TRUE(h.deliverDownload(kOldSatcat, kOldTle)) << h->startScreen.downloadFailureReason;
        auto fs = std::make_shared<ScriptedFileSystem>();
        fs->refuses = [refused](const std::string& call) {
            const std::string tail = std::string(" ") + refused;
            return call.rfind("rename ", 0) == 0 && call.size() > tail.size() &&
                           call.compare(call.size() - tail.size(), tail.size(), tail) == 0
                       ? EIO
                       : 0;
        };
        h->download.setFileSystem(fs);
        h.out.clear();
        EXPECT_TRUE(h.deliverDownload(kNewSatcat, kNewTle)) << h->startScreen.downloadFailureReason;
        EXPECT_EQ(h.out.countLine(std::string("The new data is shown; ") + refused +
                                  " was not stored: cannot put it in place: Input/output error."),
                  1)
            << h.out.text();
        EXPECT_EQ(h.out.countLine(kStoredLine), 0) << h.out.text();
        ASSERT_EQ(h->sats.size(), 1u);
        EXPECT_EQ(h->sats[0].objID, "1998-067A");
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        const bool isCatalogue = std::string(refused) == kSatcatFile;
        EXPECT_EQ(readFile(kSatcatFile), isCatalogue ? kOldSatcat : kNewSatcat);
        EXPECT_EQ(readFile(kTleFile), isCatalogue ? kNewTle : kOldTle);
        EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
    }
}

// ---------------------------------------------------------------- no frame waits for the disk

bool isFolderLocked() { return !lockFolderAt("."); }

// A download asked for as the start screen asks, served without curl, with every
// file-system call held until the test lets it go.
std::shared_ptr<ScriptedFileSystem> requestWithEveryCallHeld(AppHarness& h) {
    EXPECT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    auto fs = std::make_shared<ScriptedFileSystem>();
    fs->hold();
    h->download.setFileSystem(fs);
    h->startScreen.isDownloadRequested = true;
    h->download.setFetcher(fetcherOfText(kNewSatcat, kNewTle));
    return fs;
}

// With every file-system call held until the test lets it go, frames are drawn through a
// whole download; the download goes on only as the calls are let go, one by one.
TEST(DownloadThread, FramesGoOnWhileEveryCallIsHeld) {
    AppHarness h(AppHarness::Options::withoutData());
    const std::shared_ptr<ScriptedFileSystem> fs = requestWithEveryCallHeld(h);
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

// A call that does not come back (a hung network share) does not hang the download
// silently: after a second the frames are told what it waits for, and a cancel and a
// new download still return at once.
TEST(DownloadThread, AHeldCallIsSaidAndCanBeLeft) {
    AppHarness h(AppHarness::Options::withoutData());
    const std::shared_ptr<ScriptedFileSystem> fs = requestWithEveryCallHeld(h);
    std::string waitingFor;
    ASSERT_TRUE(h.stepUntil(
        [&] {
            waitingFor = h->downloadReport.waitingFor;
            return !waitingFor.empty();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(waitingFor, "Opening the data folder.");
    EXPECT_EQ(h->startScreen.downloadWaitReason, waitingFor);
    EXPECT_TRUE(h->startScreen.isDownloading);
    h.out.clear();
    h->cancelDownload();
    EXPECT_EQ(h.out.countLine("Download cancelled."), 1);
    EXPECT_EQ(h->startScreen.downloadWaitReason, "");
    h.step(2);
    fs->release();
    h->download.setFileSystem(systemFileSystem());
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
}

// While the new documents' flush is held, a cancel, a new download and the program's exit
// (Esc) each return at once and the frames go on; the folder stays locked while the store
// is held, and once it is let go the stopped store has left the documents alone and the
// lock free. A cancel that comes once the renames have begun does not undo them, and
// says so: what it says is what happened.
TEST(DownloadThread, ACancelNeverWaitsAndSaysWhatWasStored) {
    enum class End { Cancel, NewDownload, Exit };
    struct Case {
        const char* name;
        End end;
        const char* heldAfter;   // the store is held in the call after the first call that starts so
        bool storesNew;
        const char* said;
    };
    const Case cases[] = {
        {"cancel in the flush", End::Cancel, "flush file", false, "Download cancelled."},
        {"cancel between the two renames", End::Cancel, "rename .spaceTrackQuery_SATCAT.json.", true,
         "Download cancelled; its data was already being stored, and stays stored."},
        {"a new download in the flush", End::NewDownload, "flush file", false, ""},
        {"exit (Esc) in the flush", End::Exit, "flush file", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h(AppHarness::Options::withoutData());
        ASSERT_TRUE(h.deliverDownload(kOldSatcat, kOldTle)) << h->startScreen.downloadFailureReason;
        h->fillSatelliteRecords();
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));

        auto fs = std::make_shared<ScriptedFileSystem>();
        std::atomic<bool> holding{false};
        const std::string heldAfter = c.heldAfter;
        fs->refuses = [&](const std::string& call) {
            if (call.rfind(heldAfter, 0) == 0 && !holding.exchange(true)) fs->hold();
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
        if (*c.said) EXPECT_EQ(h.out.countLine(c.said), 1) << h.out.text();
        if (c.end == End::NewDownload) {
            // The new download waits for the folder, shown as under way, without a reason.
            h.step(3);
            EXPECT_TRUE(h->startScreen.isDownloading);
            EXPECT_EQ(h->startScreen.downloadFailureReason, "");
        }

        h->download.setFileSystem(systemFileSystem());
        fs->release();
        if (c.end == End::NewDownload) h->cancelDownload();
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_FALSE(isFolderLocked());
        EXPECT_EQ(readFile(kSatcatFile), c.storesNew ? kNewSatcat : kOldSatcat) << describeFolder();
        EXPECT_EQ(readFile(kTleFile), c.storesNew ? kNewTle : kOldTle);
        EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
        if (c.end != End::Exit) {
            ASSERT_EQ(h->sats.size(), 1u);
            EXPECT_EQ(h->sats[0].objID, "1970-001A");
        }
    }
}

// A cancel after the download has stored both documents, before the frame took its data,
// says the data had already been stored; one before anything was stored, that it stopped.
TEST(DownloadThread, ACancelAfterTheStoreSaysItWasStored) {
    const TempFolder folder;
    Download download;
    download.setFetcher(fetcherOfText(kNewSatcat, kNewTle));
    DownloadSettings settings;
    settings.folder = folder.path();
    const DownloadReport report = runWholeDownload(download, settings);
    ASSERT_TRUE(report.loaded) << report.failure;
    EXPECT_TRUE(report.ended[1]);
    EXPECT_TRUE(report.loaded->isStored);
    EXPECT_EQ(download.cancel(), Cancelled::AlreadyStored);
    EXPECT_EQ(download.cancel(), Cancelled::Nothing);
    EXPECT_EQ(readFile(folder.path() + "/" + kSatcatFile), kNewSatcat);

    download.start(settings);
    EXPECT_EQ(download.cancel(), Cancelled::Stopped);
    ASSERT_TRUE(waitUntil([&] { return !download.isBusy(); }, std::chrono::seconds(60)));
    EXPECT_EQ(readFile(folder.path() + "/" + kSatcatFile), kNewSatcat);
    EXPECT_TRUE(holdsOnlyTheStoredDocuments(folder.path())) << describeFolder(folder.path());
}

// Answers that do not parse are never flushed: only what is about to replace a document
// reaches the disk.
TEST(DownloadThread, OnlySoundAnswersAreFlushed) {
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

// Without a thread to run on, a download fails at once with a reason; the frame goes on.
TEST(DownloadThread, NoThreadToBeHadFailsWithAReason) {
    AppHarness h(AppHarness::Options::withoutData());
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    h->download.setThreadLauncher([](const std::function<void()>&) { return EAGAIN; });
    EXPECT_FALSE(h.deliverDownload(kNewSatcat, kNewTle));
    EXPECT_EQ(h->startScreen.downloadFailureReason,
              "Cannot start the download: no thread could be made (Resource temporarily unavailable).");
    EXPECT_FALSE(h->download.isBusy());
    h->download.setThreadLauncher(nullptr);
    EXPECT_TRUE(h.deliverDownload(kNewSatcat, kNewTle)) << h->startScreen.downloadFailureReason;
}

// ---------------------------------------------------------------- safeguards

// The answer's temporary file is made without following a link and only when new: a link
// planted at its name just before (as a program racing the download would) is neither
// followed nor written through; the download fails and names the file.
TEST(DownloadSafeguards, TheAnswerIsNeverWrittenThroughALink) {
    struct Planting : FileSystem {
        std::string outside;
        int open(int folder, const char* name, int flags, mode_t mode) override {
            if ((flags & O_CREAT) && isDownloadTemporaryName(name) && std::string(name).find(".login") == std::string::npos &&
                std::string(name).find(".head") == std::string::npos)
                if (symlinkat(outside.c_str(), folder, name) != 0) return -1;
            return FileSystem::open(folder, name, flags, mode);
        }
    };
    AppHarness h(AppHarness::Options::withoutData());
    const TempFolder outsideFolder;
    auto fs = std::make_shared<Planting>();
    fs->outside = outsideFolder.path() + "/precious.json";
    writeFile(fs->outside, "precious");
    h->download.setFileSystem(fs);
    EXPECT_FALSE(h.deliverDownload(kNewSatcat, kNewTle));
    EXPECT_EQ(h->startScreen.downloadFailureReason.rfind("Cannot create .spaceTrackQuery_SATCAT.json.", 0), 0u)
        << h->startScreen.downloadFailureReason;
    EXPECT_EQ(readFile(fs->outside), "precious");
    EXPECT_FALSE(isThere(kSatcatFile));
}

// The answers are read through the files the download wrote, never opened again by name:
// a FIFO put in place of an answer's name after it was written neither holds the read nor
// feeds it, and is not stored over the document.
TEST(DownloadSafeguards, AnAnswerIsReadThroughItsOpenFile) {
    AppHarness h(AppHarness::Options::withoutData());
    ASSERT_TRUE(h.deliverDownload(kOldSatcat, kOldTle)) << h->startScreen.downloadFailureReason;
    const Fetcher text = fetcherOfText(kNewSatcat, kNewTle);
    h.out.clear();
    requestDownloadWith(h.app(), [text](Fetch which, int output) {
        const std::string reason = text(which, output);
        if (which == Fetch::Catalogue) {
            char link[64], name[512];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", output);
            const ssize_t n = readlink(link, name, sizeof name - 1);
            if (n <= 0) return std::string("cannot name the answer");
            name[n] = 0;
            unlink(name);
            if (mkfifo(name, 0600) != 0) return std::string("cannot make the FIFO");
        }
        return reason;
    });
    ASSERT_TRUE(runDownloadSteps(h.app()));
    EXPECT_EQ(h->startScreen.downloadFailureReason, "");
    ASSERT_EQ(h->sats.size(), 1u);
    EXPECT_EQ(h->sats[0].objID, "1998-067A");
    EXPECT_EQ(h.out.countLine(kStoredLine), 0) << h.out.text();
    EXPECT_TRUE(h.out.contains("The new data is shown; spaceTrackQuery_SATCAT.json was not stored: ")) << h.out.text();
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    // (A FIFO in its place would hold a read: it is looked at first.)
    ASSERT_TRUE(isRegularFile(kSatcatFile));
    EXPECT_EQ(readFile(kSatcatFile), kOldSatcat);
    EXPECT_EQ(readFile(kTleFile), kNewTle);
}

// The folder's lock is held through the put-away of a download that ended (its files
// removed) and through the clean-up at start, so another copy of the program never sees
// them half done.
TEST(DownloadSafeguards, TheLockIsHeldThroughThePutAwayAndTheCleanUp) {
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "the clean-up at start" : "the put-away of a failed download");
        AppHarness::Options o = AppHarness::Options::withoutData();
        o.runSetup = false;
        AppHarness h(o);
        auto fs = std::make_shared<ScriptedFileSystem>();
        std::atomic<bool> holding{false};
        fs->refuses = [&](const std::string& call) {
            if (call.rfind("remove .spaceTrackQuery_", 0) == 0 && !holding.exchange(true)) fs->hold();
            return 0;
        };
        h->download.setFileSystem(fs);
        if (atStart) {
            writeFile(".spaceTrackQuery_SATCAT.json.00000000000000ff", "[{");
            writeFile(".spaceTrackQuery_SATCAT.json.00000000000000ff.login", "");
            h.setup();
        } else {
            h.setup();
            ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
            EXPECT_FALSE(h.deliverDownload("[{", kNewTle));
        }
        ASSERT_TRUE(waitUntil([&] { return holding.load(); }, std::chrono::seconds(60)));
        // The call after the one that took the hold waits now, the lock still held.
        ASSERT_TRUE(waitUntil([&] { return fs->isCallHeld(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(isFolderLocked());
        fs->release();
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_FALSE(isFolderLocked());
        EXPECT_TRUE(downloadFiles().empty()) << describeFolder();
    }
}

// The clean-up removes only what is its own: regular files of exactly the temporary
// names a download makes (and curl's temporary cookie jars). Names of other shapes, or
// of its shape but not a regular file, the earlier versions' leftovers and the lock stay
// as they are; nothing outside the data folder is touched.
TEST(DownloadSafeguards, TheCleanUpRemovesOnlyItsOwnFiles) {
    const std::string tag = "0123456789abcdef";
    struct Name {
        std::string name;
        enum Kind { File, Folder, LinkOutside } kind;
        bool removed;
    };
    const std::vector<Name> names = {
        {".spaceTrackQuery_SATCAT.json." + tag, Name::File, true},
        {".spaceTrackQuery_TLE.json." + tag + ".login", Name::File, true},
        {".spaceTrackQuery_TLE.json." + tag + ".head", Name::File, true},
        {std::string(40, 'e') + ".tmp", Name::File, true},
        {".spaceTrackQuery_SATCAT.json." + tag.substr(1), Name::File, false},
        {".spaceTrackQuery_SATCAT.json.0123456789ABCDEF", Name::File, false},
        {".spaceTrackQuery_SATCAT.json." + tag + ".part", Name::File, false},
        {"spaceTrackQuery_SATCAT.json." + tag, Name::File, false},
        {".spaceTrackQuery_TLE.json." + tag + "x", Name::File, false},
        {"spaceTrackQuery_SATCAT.json.part", Name::File, false},
        {"spaceTrackQuery_TLE.json.old", Name::File, false},
        {"download.replacing", Name::File, false},
        {".spaceTrackQuery_TLE.json.fedcba9876543210", Name::Folder, false},
        {".spaceTrackQuery_SATCAT.json.fedcba9876543210", Name::LinkOutside, false},
        {std::string(40, 'f') + ".tmp", Name::LinkOutside, false},
    };
    AppHarness::Options o = AppHarness::Options::withoutData();
    o.runSetup = false;
    AppHarness h(o);
    const TempFolder outsideFolder;
    const std::string outside = outsideFolder.path() + "/precious.json";
    writeFile(outside, "precious");
    writeStoredDocuments(kOldSatcat, kOldTle);
    for (const Name& n : names) {
        if (n.kind == Name::File) writeFile(n.name, "x");
        if (n.kind == Name::Folder) ASSERT_EQ(mkdir(n.name.c_str(), 0755), 0);
        if (n.kind == Name::LinkOutside) ASSERT_EQ(symlink(outside.c_str(), n.name.c_str()), 0);
    }
    h.setup();
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    for (const Name& n : names) EXPECT_EQ(isThere(n.name), !n.removed) << n.name;
    EXPECT_TRUE(isRegularFile("download.lock"));
    EXPECT_EQ(readFile(kSatcatFile), kOldSatcat);
    EXPECT_EQ(readFile(kTleFile), kOldTle);
    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_EQ(namesIn(outsideFolder.path()), std::set<std::string>{"precious.json"});
}

}  // namespace
