#include "Download.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "AnswerLimits.h"
#include "Credentials.h"
#include "FetchFailure.h"
#include "FolderLock.h"
#include "ServiceRequest.h"
#include "StoredDocuments.h"
#include "ofScopedGuards.h"

namespace download {

namespace {

constexpr const char* kCookieJar = "cookies.txt";
constexpr size_t kTailBytes = 1024;
// Meter bytes kept for a frame that has not taken them yet: the table shows one line.
constexpr size_t kLargestMeterBacklog = 64 * 1024;
// curl takes at most 300 kB of headers for one response; the body's start says the rest.
constexpr size_t kLargestLoginReply = 1024 * 1024;
constexpr size_t kLoginBodyBytes = 16 * 1024;
constexpr size_t kAnswerHeadBytes = 4096;
constexpr size_t kHeadersBytes = 512 * 1024;


const char* documentOf(Fetch which) { return kDocuments[(int)which]; }

// The file size limit curl runs under: the largest answer kept, or a lower limit already
// in force (ulimit -f), which stays.
uint64_t childFileSizeLimit(uint64_t largestAnswer) {
    struct rlimit inForce {};
    if (getrlimit(RLIMIT_FSIZE, &inForce) != 0 || inForce.rlim_max == RLIM_INFINITY) return largestAnswer;
    return std::min<uint64_t>(inForce.rlim_max, largestAnswer);
}

// Up to `limit` bytes of a file of the folder that is a regular file ("" otherwise).
std::string readHead(FileSystem& fs, int folder, const std::string& name, size_t limit) {
    const UniqueFd fd(fs.open(folder, name.c_str(), O_RDONLY));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    std::string text(std::min<size_t>(limit, (size_t)st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = pread(fd.get(), &text[got], text.size() - got, (off_t)got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    text.resize(got);
    return text;
}

bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd = UniqueFd(fds[0]);
    writeEnd = UniqueFd(fds[1]);
    return true;
}

constexpr const char* kNoModesLine =
    "This data folder's file system keeps no permissions, so cookies.txt, which holds the login session, can be "
    "read by whoever can read the folder.";
// How long a stage may wait before the start screen says what the download waits for.
constexpr auto kQuietWait = std::chrono::seconds(1);

}  // namespace

struct Download::Shared {
    std::mutex mutex;
    std::condition_variable idle;     // told each time a thread of this object's ends
    std::vector<std::string> notes;   // what downloads being put away, and the start's clean-up, found
    std::atomic<int> threads{0};      // threads of this object's still working
    std::atomic<bool> saidNoModes{false};   // the data folder's file system keeps no modes: said once
    void note(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        notes.push_back(line);
    }
};

struct Download::Run {
    DownloadSettings settings;
    std::shared_ptr<FileSystem> fs;
    Fetcher fetcher;
    std::shared_ptr<Shared> shared;
    bool settleOnly = false;
    ProxySetting proxy;   // the proxy curl takes from the environment, read by start

    std::mutex mutex;
    std::condition_variable changed;
    bool fetchAsked[2] = {false, false};
    bool finished = false;
    std::atomic<bool> stop{false};
    std::atomic<pid_t> child{0};
    std::atomic<StoreState> storeState{StoreState::Running};
    catalogue::DocumentReader reader;
    UniqueFd wakeRead, wakeWrite;   // a byte here wakes the thread from its wait on the meter
    // Under the mutex: what the frame has not taken yet.
    DownloadReport report;
    std::string meter;              // the running child's meter; the frame takes one byte a step
    size_t meterShown = 0;
    std::string waitingFor;         // the stage under way that may wait on the disk or the lock
    std::chrono::steady_clock::time_point waitingSince;

    void post(const std::function<void(DownloadReport&)>& change) {
        std::lock_guard<std::mutex> lock(mutex);
        change(report);
    }
    void waitOn(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        if (waitingFor == what) return;
        waitingFor = what;
        waitingSince = std::chrono::steady_clock::now();
    }
    void wake() {
        changed.notify_all();
        if (wakeWrite) {
            const char byte = 1;
            if (write(wakeWrite.get(), &byte, 1) < 0) {}
        }
    }
};

namespace {

// What one read of an answer found.
struct AnswerRead {
    bool sound, tooLarge, outOfMemory, tooMany;
    std::string error;
};

// Why the download fails for the reads of its two answers ("" when both are sound); the
// error log's lines for each that is not.
std::string readFailure(const AnswerRead reads[2], uint64_t answerLimit, std::vector<std::string>& errors) {
    static const char* const kWhat[2] = {"catalogue", "element sets"};
    static const char* const kLogName[2] = {"SATCAT", "TLE"};
    for (int i = 0; i < 2; ++i) {
        if (reads[i].sound) continue;
        errors.push_back(std::string("DocumentReader|") + kDocuments[i] + " as downloaded: " + reads[i].error);
        // A list refused for its length is no text that failed to parse.
        if (!reads[i].tooMany)
            errors.push_back(std::string("ofApp::setup|Failed to parse JSON in ") + kLogName[i] + " file.");
    }
    // curl keeps to the size limit already; the reader's own check stands behind it.
    if (reads[0].tooLarge || reads[1].tooLarge) return answerTooLargeReason(answerLimit);
    for (int i = 0; i < 2; ++i)
        if (reads[i].tooMany) return catalogue::tooManyEntriesReason(i == 1);
    for (int i = 0; i < 2; ++i)
        if (!reads[i].sound)
            return reads[i].outOfMemory ? std::string("Not enough memory to read the ") + kWhat[i] + "."
                                        : std::string("The ") + kWhat[i] + " did not parse as JSON.";
    return "";
}

// A curl child: its form on its standard input, its answer file as its standard output
// and its meter (standard error) through a pipe. One that goes out of scope still running
// is killed and reaped, so no way out of a fetch leaves it behind.
class CurlChild {
public:
    CurlChild() = default;
    ~CurlChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        }
    }
    CurlChild(const CurlChild&) = delete;
    CurlChild& operator=(const CurlChild&) = delete;

    // "" once curl runs, else why not. The body is written whole into the form pipe
    // before the fork: it never appears on curl's command line.
    // No file of curl's grows past `largestFile` (childFileSizeLimit): a write past it ends
    // curl with SIGXFSZ, which no core file follows.
    std::string start(std::vector<std::string>& args, const std::string& body, int output, uint64_t largestFile) {
        const struct rlimit fileSizeLimit {largestFile, largestFile};
        const struct rlimit noCoreFile {0, 0};
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);

        UniqueFd formIn, formOut;
        if (!makePipe(formIn, formOut)) return systemError("Could not make the form pipe");
        fcntl(formOut.get(), F_SETFL, O_NONBLOCK);
        const ssize_t written = write(formOut.get(), body.data(), body.size());
        formOut.reset();
        if (written != (ssize_t)body.size()) return "The credentials in auth.json are too long to send.";

        UniqueFd meterOut;
        if (!makePipe(meter_, meterOut)) return systemError("Can't make pipe");
        fcntl(meter_.get(), F_SETFL, O_NONBLOCK);

        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) return systemError("Can't fork");
        if (pid == 0) {
            // The child: only calls that are safe after a fork (it leaves by exec or _exit).
            // It dies with the thread that made it, and so with the program, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(kExitCurlNotStarted);
            static const char running[] = "Child process running...\n";
            if (write(STDOUT_FILENO, running, sizeof running - 1) < 0) {}
            dup2(meterOut.get(), STDERR_FILENO);
            dup2(formIn.get(), STDIN_FILENO);
            dup2(output, STDOUT_FILENO);
            // An ignored SIGXFSZ would survive the exec and turn the stop into a write error.
            sigaction(SIGXFSZ, &defaultAction, nullptr);
            setrlimit(RLIMIT_CORE, &noCoreFile);
            setrlimit(RLIMIT_FSIZE, &fileSizeLimit);
            execvp("curl", argv.data());
            static const char missing[] = "curl: not found on the search path\n";
            if (write(STDERR_FILENO, missing, sizeof missing - 1) < 0) {}
            _exit(kExitCurlNotStarted);
        }
        pid_ = pid;
        return "";
    }

    pid_t pid() const { return pid_; }
    int meter() const { return meter_.get(); }
    // True once the child has been reaped, with its wait status; `wait` blocks for it.
    bool reap(bool wait, int& status) {
        if (pid_ <= 0) return true;
        for (;;) {
            const pid_t reaped = waitpid(pid_, &status, wait ? 0 : WNOHANG);
            if (reaped < 0 && errno == EINTR) continue;
            if (reaped == 0) return false;
            // A child gone without a trace can only have been reaped by the system.
            if (reaped < 0) status = W_EXITCODE(kExitChildLost, 0);
            pid_ = 0;
            return true;
        }
    }
    void kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }

private:
    pid_t pid_ = 0;
    UniqueFd meter_;
};

// The work of one download on its own thread, from the lock to the put-away.
class Worker {
public:
    explicit Worker(Download::Run& run) : run_(run), fs_(*run.fs) {}

    void work() {
        run_.waitOn("Opening the data folder.");
        root_ = UniqueFd(open(run_.settings.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root_) {
            fail(systemError("Cannot open the data folder " + run_.settings.folder));
            return;
        }
        const DataFolder folder{fs_, root_.get()};
        if (!takeLock(folder)) return;
        // A download let go while it waited for the lock makes nothing in the folder.
        if (stopped()) return;
        run_.waitOn("Getting the data folder ready.");
        const Settled settled = settleDataFolder(folder);
        for (const std::string& note : settled.notes) run_.shared->note(note);
        if (run_.settleOnly) {
            if (!settled.problem.empty()) run_.shared->note(settled.problem);
            return;
        }
        if (!settled.problem.empty()) {
            fail("Cannot download: " + settled.problem);
            return;
        }
        if (!makeDownloadNames(names_)) {
            fail(systemError("Cannot name the download's files"));
            return;
        }
        fetchBoth(folder);
        putAway(folder);
    }

private:
    bool stopped() const { return run_.stop.load(); }

    void fail(const std::string& reason) {
        run_.post([&](DownloadReport& r) {
            if (r.failure.empty()) r.failure = reason;
        });
    }

    // Reports the end of a fetch's child, with whatever else ends with it; the bytes of
    // its meter the frame has not shown are dropped.
    void reportEnd(Fetch which, const std::function<void(DownloadReport&)>& more) {
        run_.post([&](DownloadReport& r) {
            r.ended[(int)which] = true;
            more(r);
            run_.meter.clear();
            run_.meterShown = 0;
            run_.waitingFor.clear();
        });
    }

    // Waits until `ready` holds or the download is stopped; false when stopped.
    bool waitFor(const std::function<bool()>& ready) {
        std::unique_lock<std::mutex> lock(run_.mutex);
        run_.changed.wait(lock, [&] { return ready() || run_.stop.load(); });
        return !run_.stop.load();
    }

    bool takeLock(const DataFolder& folder) {
        for (;;) {
            // Nothing is made in a folder whose download has been let go.
            if (stopped()) return false;
            // Read before the lock is tried: a thread of this program's lets the lock go
            // before it counts itself out, so a lock held while none was counted is another's.
            const bool isAnotherThreadWorking = run_.shared->threads.load() > 1;
            lock_ = lockDataFolder(fs_, folder.root);
            if (lock_.fd) return true;
            // This program's last download is still being put away: this one waits for it.
            if (lock_.isHeldElsewhere && isAnotherThreadWorking) {
                run_.waitOn("Waiting for the last download to let go of the data folder.");
                std::unique_lock<std::mutex> lock(run_.mutex);
                run_.changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return run_.stop.load(); });
                continue;
            }
            if (!run_.settleOnly) fail(lock_.isHeldElsewhere ? kAnotherCopyReason : lock_.problem);
            return false;
        }
    }

    void fetchBoth(const DataFolder& folder) {
        for (Fetch which : {Fetch::Catalogue, Fetch::ElementSets}) {
            run_.waitOn("");
            if (!waitFor([&] { return run_.fetchAsked[(int)which]; })) return;
            const std::string reason = fetch(folder, which);
            if (stopped()) return;
            // The element sets' good end is reported with the read of both answers.
            if (which == Fetch::ElementSets && reason.empty()) break;
            reportEnd(which, [&](DownloadReport& r) {
                if (!reason.empty() && r.failure.empty()) r.failure = reason;
            });
            if (!reason.empty()) return;
        }
        readAndStore(folder);
    }

    // One fetch: its answer into its temporary file; why it failed, or "".
    std::string fetch(const DataFolder& folder, Fetch which) {
        const std::string name = names_.answer(documentOf(which));
        UniqueFd& answer = answers_[(int)which];
        answer = UniqueFd(fs_.open(folder.root, name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
        if (!answer) return systemError("Cannot create " + name);
        if (run_.fetcher) return run_.fetcher(which, answer.get());
        return fetchWithCurl(folder, which, answer.get());
    }

    std::string fetchWithCurl(const DataFolder& folder, Fetch which, int output) {
        // Credentials are read when each child starts; the password sent is kept only
        // until the reply has been checked for it.
        Credentials credentials = readCredentials(run_.settings.folder + "/" + kCredentialsFile);
        const auto scrubCredentials = onScopeExit([&credentials] { credentials.scrub(); });
        // Both children of a download read the file; the warning is said once.
        if (!credentials.warning.empty() && which == Fetch::Catalogue)
            run_.post([&](DownloadReport& r) { r.lines.push_back(credentials.warning); });
        if (!credentials.problem.empty()) return credentials.problem;
        const ServiceAddress service =
            serviceAddressFromSetting(run_.settings.serviceSetting.empty() ? nullptr : run_.settings.serviceSetting.c_str());
        if (!service.ok) return service.error;

        const char* doc = documentOf(which);
        const std::string problem = prepareReplyFiles(folder, doc);
        const auto removeReplies = onScopeExit([&] {
            fs_.remove(folder.root, names_.loginReply(doc).c_str(), false);
            fs_.remove(folder.root, names_.headers(doc).c_str(), false);
        });
        if (!problem.empty()) return problem;

        const std::string base = run_.settings.folder + "/";
        // curl refuses an answer that announces more than the child's file size limit lets
        // it write, so both stops name the same limit.
        ChildSettings childSettings;
        childSettings.answerLimit = run_.settings.answerLimit;
        childSettings.fileSizeLimit = childFileSizeLimit(run_.settings.answerLimit);
        childSettings.proxy = run_.proxy;
        std::vector<std::string> args = curlArguments(
            service.base, which == Fetch::Catalogue ? kSatcatQueryPath : kTleQueryPath, base + kCookieJar,
            base + names_.loginReply(doc), run_.settings.stallSeconds, base + names_.headers(doc),
            childSettings.fileSizeLimit);
        CurlChild child;
        {
            std::string body = loginFormBody(credentials.email, credentials.password);
            const std::string started = child.start(args, body, output, childSettings.fileSizeLimit);
            scrub(body);
            if (!started.empty()) return started;
        }
        run_.child.store(child.pid());
        // The password sent, kept for the reply's check alone and wiped after it: auth.json
        // may hold another one by the time the reply is read.
        std::string secret = credentials.password;
        const auto scrubSecret = onScopeExit([&secret] { scrub(secret); });
        credentials.scrub();

        std::string tail;
        const int status = followChild(child, tail);
        run_.child.store(0);
        if (stopped()) return "";
        return readOutcome(folder, which, status, tail, secret, output, childSettings);
    }

    // The cookie jar and the reply files, owner-only: the jar holds a live session (curl
    // keeps the mode of a jar that exists), and the login reply can echo the form.
    std::string prepareReplyFiles(const DataFolder& folder, const char* doc) {
        struct stat st;
        UniqueFd jar;
        if (fstatat(folder.root, kCookieJar, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(st.st_mode)) return std::string(kCookieJar) + " is not a regular file: remove it or move it aside.";
            // Read-only is enough to set its mode: curl rewrites the jar through a file of
            // its own, which a strict umask may leave without write permission.
            jar = UniqueFd(fs_.open(folder.root, kCookieJar, O_RDONLY));
        } else if (errno == ENOENT) {
            jar = UniqueFd(fs_.open(folder.root, kCookieJar, O_RDONLY | O_CREAT | O_EXCL, 0600));
        }
        if (!jar) return systemError(std::string("Cannot create ") + kCookieJar);
        // The modes are set whatever the umask: curl opens these files again to write them.
        // A file system that keeps no modes (FAT) cannot make them private; the download
        // goes on, and the log says so once.
        if (fs_.setMode(jar.get(), 0600) != 0) {
            if (!keepsNoModes(errno)) return systemError(std::string("Cannot make ") + kCookieJar + " private");
            if (!run_.shared->saidNoModes.exchange(true))
                run_.post([](DownloadReport& r) { r.lines.push_back(kNoModesLine); });
        }
        for (const std::string& name : {names_.loginReply(doc), names_.headers(doc)}) {
            const UniqueFd fd(fs_.open(folder.root, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
            if (!fd) return systemError("Cannot create " + name);
            if (fs_.setMode(fd.get(), 0600) != 0 && !keepsNoModes(errno))
                return systemError("Cannot make " + name + " private");
        }
        return "";
    }

    // Passes the child's meter on until the child is reaped (or the download stops, which
    // ends it); its wait status.
    int followChild(CurlChild& child, std::string& tail) {
        const int meter = child.meter();
        bool isMeterOpen = true;
        auto drain = [&] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = read(meter, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n == 0) isMeterOpen = false;
                if (n <= 0) return;
                tail.append(buffer, (size_t)n);
                if (tail.size() > kTailBytes) tail.erase(0, tail.size() - kTailBytes);
                // The frames show one byte each; what they cannot keep up with is dropped
                // from the end, so the bytes they do show are the meter's own order.
                std::lock_guard<std::mutex> lock(run_.mutex);
                run_.meter.erase(0, run_.meterShown);
                run_.meterShown = 0;
                const size_t room = kLargestMeterBacklog - std::min(kLargestMeterBacklog, run_.meter.size());
                run_.meter.append(buffer, std::min((size_t)n, room));
            }
        };
        int status = 0;
        for (;;) {
            if (stopped()) {
                child.kill();
                child.reap(true, status);
                return status;
            }
            pollfd fds[2] = {{isMeterOpen ? meter : -1, POLLIN, 0}, {run_.wakeRead.get(), POLLIN, 0}};
            poll(fds, 2, 20);
            if (fds[1].revents & POLLIN) {
                char bytes[64];
                while (read(run_.wakeRead.get(), bytes, sizeof bytes) > 0) {}
            }
            if (isMeterOpen) drain();
            if (child.reap(false, status)) {
                if (isMeterOpen) drain();   // what the child wrote before it ended
                return status;
            }
        }
    }

    // Why a finished child's fetch failed, from its status, its meter's tail, the login's
    // reply and the answer's headers and start; "" when the answer can be used.
    std::string readOutcome(const DataFolder& folder, Fetch which, int status, const std::string& tail,
                            const std::string& secret, int output, const ChildSettings& childSettings) {
        const char* doc = documentOf(which);
        // The login's headers come first in its reply (curl -i): their status, then the body.
        int loginStatus = 0;
        const std::string loginHead = readHead(fs_, folder.root, names_.loginReply(doc), kLargestLoginReply);
        std::string loginReply = httpReplyBody(loginHead, &loginStatus);
        if (loginReply.size() > kLoginBodyBytes) loginReply.resize(kLoginBodyBytes);
        const std::string answerHeaders = readHead(fs_, folder.root, names_.headers(doc), kHeadersBytes);
        const int answerStatus = httpStatusOfHeaders(answerHeaders);
        std::string answerHead(kAnswerHeadBytes, '\0');
        const ssize_t n = pread(output, &answerHead[0], answerHead.size(), 0);
        answerHead.resize(n > 0 ? (size_t)n : 0);
        // curl says a header past its limit only as "Out of memory"; the headers it wrote
        // up to that one, and no further, say what happened.
        if (WIFEXITED(status) && WEXITSTATUS(status) == kCurlExitOutOfMemory &&
            (areHeadersCutShort(loginHead) || areHeadersCutShort(answerHeaders)))
            return kHeaderTooLargeReason;
        return fetchFailureReason(status, tail, loginReply, answerHead, which == Fetch::ElementSets, secret,
                                  answerStatus, loginStatus, childSettings);
    }

    // Both answers read through their open files and checked; when sound, each is stored
    // under its name. The element-set child's end is reported with the outcome.
    void readAndStore(const DataFolder& folder) {
        run_.waitOn("Reading the downloaded answers.");
        catalogue::DocumentReader& reader = run_.reader;
        reader.setLargestDocument((size_t)run_.settings.answerLimit);
        auto loaded = std::make_unique<LoadedPair>();
        AnswerRead reads[2];
        for (int i = 0; i < 2; ++i) {
            const bool sound = i == 0 ? reader.readCatalogueFd(answers_[0].get(), loaded->catalogue)
                                      : reader.readElementSetFd(answers_[1].get(), loaded->elementSets);
            reads[i] = {sound, reader.lastFailedForSize(), reader.lastFailedForMemory(), reader.lastFailedForEntries(),
                        reader.lastError()};
            if (stopped()) return;
        }
        reader.release();

        std::vector<std::string> errors;
        std::string failure = readFailure(reads, run_.settings.answerLimit, errors);
        // A list without one object to draw is no catalogue: the documents stored stay.
        if (failure.empty() && loaded->catalogue.records.empty()) failure = kNoObjectsReason;
        bool stores = failure.empty();
        if (failure.empty() && loaded->elementSets.index.empty()) {
            // Without an element set every orbit is flat: it would take the orbits of the
            // data in use away, but otherwise the catalogue is still worth showing.
            if (run_.settings.replacesDataInUse) {
                failure = kNoElementSetsReason;
                stores = false;
            } else {
                loaded->lines.push_back(kNoElementSetsShownLine);
                if (storedElementSetsHoldEntries(folder)) {
                    stores = false;
                    loaded->lines.push_back(kStoredElementSetsKeptLine);
                }
            }
        }
        if (stores) {
            run_.waitOn("Storing the downloaded answers.");
            const int answers[2] = {answers_[0].get(), answers_[1].get()};
            const StoreOutcome stored = storeDocuments(folder, names_, answers, run_.storeState);
            if (stored.stopped) return;
            // A good download is not lost to a failed store: it is shown all the same.
            for (const std::string& error : stored.errors) loaded->lines.push_back("The new data is shown; " + error);
            loaded->isStored = stored.isWhole();
        }
        if (stopped()) return;
        reportEnd(Fetch::ElementSets, [&](DownloadReport& r) {
            r.errors.insert(r.errors.end(), errors.begin(), errors.end());
            if (!failure.empty()) {
                if (r.failure.empty()) r.failure = failure;
            } else {
                r.loaded = std::move(loaded);
            }
        });
        if (failure.empty()) waitFor([&] { return run_.finished; });
    }

    // The end of the download, whichever way it ended: its temporary files go, then the
    // lock (with the worker).
    void putAway(const DataFolder& folder) {
        answers_[0].reset();
        answers_[1].reset();
        removeDownloadFiles(folder, names_);
    }

    Download::Run& run_;
    FileSystem& fs_;
    UniqueFd root_;
    FolderLock lock_;
    DownloadNames names_;
    UniqueFd answers_[2];
};

// Starts the run's work on a thread of its own; "" when it runs, else why not.
std::string startThread(const std::shared_ptr<Download::Run>& run, const ThreadLauncher& launch) {
    run->shared->threads.fetch_add(1);
    auto work = [run] {
        Worker(*run).work();   // the worker, and with it the folder's lock, goes here
        {
            std::lock_guard<std::mutex> lock(run->shared->mutex);
            run->shared->threads.fetch_sub(1);
        }
        run->shared->idle.notify_all();
        run->changed.notify_all();
    };
    const int error = launch ? launch(work) : launchThread(work);
    if (error == 0) return "";
    run->shared->threads.fetch_sub(1);
    return std::strerror(error);
}

}  // namespace

int launchThread(const std::function<void()>& work) {
    // A stack of the program's own size, not the one `ulimit -s` gives: the reader walks
    // a document's nesting down to its depth limit, which fits here with room to spare.
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes)) return error;
    pthread_attr_setstacksize(&attributes, kDownloadStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* job = new (std::nothrow) std::function<void()>(work);
    if (!job) {
        pthread_attr_destroy(&attributes);
        return ENOMEM;
    }
    pthread_t thread;
    const int error = pthread_create(
        &thread, &attributes,
        [](void* arg) -> void* {
            std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(arg));
            (*run)();
            return nullptr;
        },
        job);
    pthread_attr_destroy(&attributes);
    if (error) delete job;
    return error;
}

Download::Download() : fs_(systemFileSystem()), shared_(std::make_shared<Shared>()) {}

Download::~Download() { cancel(); }

void Download::start(const DownloadSettings& settings) {
    cancel();
    run_ = std::make_shared<Run>();
    run_->settings = settings;
    // Settings are resolved here, on the frame thread, never read by the download's own.
    if (!run_->settings.answerLimit) run_->settings.answerLimit = answerLimit();
    run_->proxy = proxySettingFromEnvironment();
    run_->fs = fs_;
    run_->fetcher = fetcher_;
    run_->shared = shared_;
    makePipe(run_->wakeRead, run_->wakeWrite);
    fcntl(run_->wakeRead.get(), F_SETFL, O_NONBLOCK);
    fcntl(run_->wakeWrite.get(), F_SETFL, O_NONBLOCK);
    const std::string error = startThread(run_, launcher_);
    if (!error.empty()) run_->report.failure = "Cannot start the download: no thread could be made (" + error + ").";
}

void Download::settleAtStart(const std::string& folder) {
    auto run = std::make_shared<Run>();
    run->settings.folder = folder;
    run->fs = fs_;
    run->shared = shared_;
    run->settleOnly = true;
    const std::string error = startThread(run, launcher_);
    if (!error.empty()) shared_->note("The data folder was not tidied at start: no thread could be made (" + error + ").");
}

void Download::startFetch(Fetch which) {
    if (!run_) return;
    {
        std::lock_guard<std::mutex> lock(run_->mutex);
        run_->fetchAsked[(int)which] = true;
    }
    run_->wake();
}

DownloadReport Download::step() {
    DownloadReport report;
    if (!run_) return report;
    std::lock_guard<std::mutex> lock(run_->mutex);
    std::swap(report, run_->report);
    if (run_->meterShown < run_->meter.size()) report.meter.assign(1, run_->meter[run_->meterShown++]);
    if (!run_->waitingFor.empty() && std::chrono::steady_clock::now() - run_->waitingSince >= kQuietWait)
        report.waitingFor = run_->waitingFor;
    return report;
}

std::vector<std::string> Download::takeNotes() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    std::vector<std::string> notes;
    notes.swap(shared_->notes);
    return notes;
}

void Download::finish() {
    if (!run_) return;
    {
        std::lock_guard<std::mutex> lock(run_->mutex);
        run_->finished = true;
    }
    run_->wake();
    run_.reset();
}

Cancelled Download::cancel() {
    if (!run_) return Cancelled::Nothing;
    run_->stop.store(true);
    run_->reader.requestStop();
    StoreState state = StoreState::Running;
    Cancelled outcome = Cancelled::Stopped;
    if (!run_->storeState.compare_exchange_strong(state, StoreState::Stopped))
        outcome = state == StoreState::Stored ? Cancelled::AlreadyStored : Cancelled::BeingStored;
    {
        std::lock_guard<std::mutex> lock(run_->mutex);   // a wait that has just tested the flag sees it
    }
    run_->wake();
    run_.reset();
    return outcome;
}

bool Download::isBusy() const { return shared_->threads.load() > 0; }

bool Download::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    return shared_->idle.wait_for(lock, timeout, [this] { return shared_->threads.load() == 0; });
}

pid_t Download::childPid() const { return run_ ? run_->child.load() : 0; }

void restoreDefaultChildSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);
}

}  // namespace download
