#include "Download.h"

#include <fcntl.h>
#include <poll.h>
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
#include <system_error>
#include <thread>

#include "AnswerLimits.h"
#include "Credentials.h"
#include "FetchFailure.h"
#include "FolderLock.h"
#include "ServiceRequest.h"
#include "StoredPair.h"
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


const char* documentOf(Fetch which) { return which == Fetch::Catalogue ? kSatcatFile : kTleFile; }

std::string pathIn(const std::string& folder, const std::string& pair, const std::string& name) {
    return folder + "/" + kPairsFolder + "/" + pair + "/" + name;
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

}  // namespace

struct Download::Shared {
    std::mutex mutex;
    std::vector<std::string> notes;   // what downloads being put away, and the start's clean-up, found
    std::atomic<int> threads{0};      // threads of this object's still working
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

    std::mutex mutex;
    std::condition_variable changed;
    bool fetchAsked[2] = {false, false};
    bool finished = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> alive{true};
    std::atomic<pid_t> child{0};
    std::atomic<StoreState> storeState{StoreState::Running};
    catalogue::DocumentReader reader;
    UniqueFd wakeRead, wakeWrite;   // a byte here wakes the thread from its wait on the meter
    DownloadReport report;          // gathered until the frame takes it

    void post(const std::function<void(DownloadReport&)>& change) {
        std::lock_guard<std::mutex> lock(mutex);
        change(report);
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

// The work of one download on its own thread, from the lock to the put-away.
class Worker {
public:
    explicit Worker(Download::Run& run) : run_(run), fs_(*run.fs) {}

    void work() {
        root_ = UniqueFd(open(run_.settings.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root_) {
            fail(systemError("Cannot open the data folder " + run_.settings.folder));
            return;
        }
        const DataFolder folder{fs_, root_.get()};
        if (!takeLock(folder)) return;
        const Settled settled = settlePairs(folder);
        for (const std::string& note : settled.notes) run_.shared->note(note);
        if (run_.settleOnly) {
            if (!settled.problem.empty()) run_.shared->note(settled.problem);
            return;
        }
        if (!settled.problem.empty()) {
            fail("Cannot download: " + settled.problem);
            return;
        }
        std::string problem;
        pair_ = makePairFolder(folder, &problem);
        if (pair_.empty()) {
            fail(problem);
            putAway(folder);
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

    // Waits until `ready` holds or the download is stopped; false when stopped.
    bool waitFor(const std::function<bool()>& ready) {
        std::unique_lock<std::mutex> lock(run_.mutex);
        run_.changed.wait(lock, [&] { return ready() || run_.stop.load(); });
        return !run_.stop.load();
    }

    bool takeLock(const DataFolder& folder) {
        for (;;) {
            // Read before the lock is tried: a thread of this program's lets the lock go
            // before it counts itself out, so a lock held while none was counted is another's.
            const bool isAnotherThreadWorking = run_.shared->threads.load() > 1;
            lock_ = lockDataFolder(fs_, folder.root);
            if (lock_.fd) break;
            // This program's last download is still being put away: this one waits for it.
            // (The frames meanwhile show the download as under way.)
            if (lock_.isHeldElsewhere && isAnotherThreadWorking) {
                std::unique_lock<std::mutex> lock(run_.mutex);
                run_.changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return run_.stop.load(); });
                if (run_.stop.load()) return false;
                continue;
            }
            if (!run_.settleOnly) fail(lock_.isHeldElsewhere ? kAnotherCopyReason : lock_.problem);
            return false;
        }
        return true;
    }

    void fetchBoth(const DataFolder& folder) {
        pairFd_ = UniqueFd(fs_.open(folder.root, (std::string(kPairsFolder) + "/" + pair_).c_str(), O_RDONLY | O_DIRECTORY));
        if (!pairFd_) {
            fail(systemError(std::string("Cannot open ") + kPairsFolder + "/" + pair_));
            return;
        }
        for (Fetch which : {Fetch::Catalogue, Fetch::ElementSets}) {
            const int w = (int)which;
            if (!waitFor([&] { return run_.fetchAsked[w]; })) return;
            const std::string reason = fetch(folder, which);
            if (stopped()) return;
            run_.post([&](DownloadReport& r) {
                r.ended[w] = true;
                if (!reason.empty() && r.failure.empty()) r.failure = reason;
            });
            if (!reason.empty()) return;
        }
        readAndStore(folder);
    }

    // One fetch: its answer into its document in the pair folder; why it failed, or "".
    std::string fetch(const DataFolder& folder, Fetch which) {
        const char* doc = documentOf(which);
        const UniqueFd output(fs_.open(pairFd_.get(), doc, O_RDWR | O_CREAT | O_EXCL, 0644));
        if (!output) return systemError(std::string("Cannot create ") + kPairsFolder + "/" + pair_ + "/" + doc);
        if (run_.fetcher) return run_.fetcher(which, output.get());
        return fetchWithCurl(folder, which, output.get());
    }

    std::string fetchWithCurl(const DataFolder& folder, Fetch which, int output) {
        const char* doc = documentOf(which);
        // Credentials are read when each child starts; the password sent is kept only
        // until the reply has been checked for it.
        Credentials credentials = readCredentials(run_.settings.folder + "/" + kCredentialsFile);
        const auto scrubCredentials = onScopeExit([&credentials] { credentials.scrub(); });
        // Both children of a download read the file; the warning is said once.
        if (!credentials.warning.empty() && which == Fetch::Catalogue)
            run_.post([&](DownloadReport& r) { r.lines.push_back(credentials.warning); });
        if (!credentials.problem.empty()) return credentials.problem;
        std::string body = loginFormBody(credentials.email, credentials.password);
        const auto scrubBody = onScopeExit([&body] { scrub(body); });

        const ServiceAddress service =
            serviceAddressFromSetting(run_.settings.serviceSetting.empty() ? nullptr : run_.settings.serviceSetting.c_str());
        if (!service.ok) return service.error;

        // The cookie jar holds a live session: owner-only before curl first writes it
        // (curl keeps the mode of a jar that exists), and only ever a regular file.
        {
            struct stat st;
            UniqueFd jar;
            if (fstatat(folder.root, kCookieJar, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (!S_ISREG(st.st_mode))
                    return std::string(kCookieJar) + " is not a regular file: remove it or move it aside.";
                jar = UniqueFd(fs_.open(folder.root, kCookieJar, O_WRONLY));
            } else if (errno == ENOENT) {
                jar = UniqueFd(fs_.open(folder.root, kCookieJar, O_WRONLY | O_CREAT | O_EXCL, 0600));
            }
            if (!jar || fchmod(jar.get(), 0600) != 0) return systemError(std::string("Cannot create ") + kCookieJar);
        }
        // The login reply can echo the form; neither it nor the answer's headers are for others.
        const std::string loginName = std::string(doc) + kLoginReplySuffix;
        const std::string headersName = std::string(doc) + kHeadersSuffix;
        for (const std::string& name : {loginName, headersName}) {
            const UniqueFd fd(fs_.open(pairFd_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
            if (!fd) return systemError("Cannot create " + std::string(kPairsFolder) + "/" + pair_ + "/" + name);
        }
        const auto removeReplies = onScopeExit([&] {
            fs_.remove(pairFd_.get(), loginName.c_str(), false);
            fs_.remove(pairFd_.get(), headersName.c_str(), false);
        });

        const uint64_t largestAnswer = run_.settings.answerLimit ? run_.settings.answerLimit : answerLimit();
        std::vector<std::string> args = curlArguments(
            service.base, which == Fetch::Catalogue ? kSatcatQueryPath : kTleQueryPath,
            run_.settings.folder + "/" + kCookieJar, pathIn(run_.settings.folder, pair_, loginName),
            run_.settings.stallSeconds, pathIn(run_.settings.folder, pair_, headersName), largestAnswer);
        // No file of curl's grows past the largest answer: a write past it ends curl with
        // SIGXFSZ, which no core file follows. A lower limit already in force stays.
        struct rlimit fileSizeLimit {};
        if (getrlimit(RLIMIT_FSIZE, &fileSizeLimit) != 0) fileSizeLimit.rlim_cur = fileSizeLimit.rlim_max = RLIM_INFINITY;
        if (fileSizeLimit.rlim_max == RLIM_INFINITY || fileSizeLimit.rlim_max > largestAnswer)
            fileSizeLimit.rlim_max = largestAnswer;
        fileSizeLimit.rlim_cur = fileSizeLimit.rlim_max;
        const struct rlimit noCoreFile {0, 0};
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);

        // The form body goes to curl's standard input through a pipe, written whole
        // before the fork; it never appears on curl's command line.
        UniqueFd formIn, formOut;
        if (!makePipe(formIn, formOut)) return systemError("Could not make the form pipe");
        fcntl(formOut.get(), F_SETFL, O_NONBLOCK);
        const ssize_t written = write(formOut.get(), body.data(), body.size());
        const bool bodyWhole = written == (ssize_t)body.size();
        scrub(body);
        formOut.reset();
        if (!bodyWhole) return "The credentials in auth.json are too long to send.";

        UniqueFd meterIn, meterOut;
        if (!makePipe(meterIn, meterOut)) return systemError("Can't make pipe");
        fcntl(meterIn.get(), F_SETFL, O_NONBLOCK);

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
        run_.child.store(pid);
        meterOut.reset();
        formIn.reset();
        // The password sent, kept for the reply's check alone and wiped after it: auth.json
        // may hold another one by the time the reply is read.
        std::string secret = credentials.password;
        const auto scrubSecret = onScopeExit([&secret] { scrub(secret); });
        credentials.scrub();

        std::string tail;
        const int status = followChild(pid, meterIn.get(), tail);
        run_.child.store(0);
        if (stopped()) return "";

        // The login's headers come first in its reply (curl -i): their status, then the body.
        int loginStatus = 0;
        const std::string loginHead = readHead(fs_, pairFd_.get(), loginName, kLargestLoginReply);
        std::string loginReply = httpReplyBody(loginHead, &loginStatus);
        if (loginReply.size() > kLoginBodyBytes) loginReply.resize(kLoginBodyBytes);
        const std::string answerHeaders = readHead(fs_, pairFd_.get(), headersName, kHeadersBytes);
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
                                  answerStatus, loginStatus);
    }

    // Passes the child's meter on until the child is reaped (or the download stops, which
    // ends it); its wait status.
    int followChild(pid_t pid, int meter, std::string& tail) {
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
                run_.post([&](DownloadReport& r) {
                    r.meter.append(buffer, (size_t)n);
                    if (r.meter.size() > kLargestMeterBacklog) r.meter.erase(0, r.meter.size() - kLargestMeterBacklog);
                });
            }
        };
        for (;;) {
            if (stopped()) {
                kill(pid, SIGKILL);
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
                return status;
            }
            pollfd fds[2] = {{isMeterOpen ? meter : -1, POLLIN, 0}, {run_.wakeRead.get(), POLLIN, 0}};
            poll(fds, 2, 20);
            if (fds[1].revents & POLLIN) {
                char bytes[64];
                while (read(run_.wakeRead.get(), bytes, sizeof bytes) > 0) {}
            }
            if (isMeterOpen) drain();
            int status = 0;
            const pid_t reaped = waitpid(pid, &status, WNOHANG);
            if (reaped == pid) {
                if (isMeterOpen) drain();   // what the child wrote before it ended
                return status;
            }
            if (reaped < 0 && errno != EINTR) {
                // Only when the child is gone without a trace (SIGCHLD ignored after all).
                return W_EXITCODE(kExitChildLost, 0);
            }
        }
    }

    void readAndStore(const DataFolder& folder) {
        catalogue::DocumentReader& reader = run_.reader;
        const uint64_t limit = run_.settings.answerLimit ? run_.settings.answerLimit : answerLimit();
        reader.setLargestDocument((size_t)limit);
        const std::string place = std::string(kPairsFolder) + "/" + pair_ + "/";
        auto loaded = std::make_unique<LoadedPair>();
        const bool isCatalogueSound =
            reader.readCatalogueFile(pathIn(run_.settings.folder, pair_, kSatcatFile), loaded->catalogue);
        const std::string catalogueError = reader.lastError();
        const bool isCatalogueTooLarge = reader.lastFailedForSize(), isCatalogueShort = reader.lastFailedForMemory();
        const bool hasCatalogueTooMany = reader.lastFailedForEntries();
        if (stopped()) return;
        const bool isElementSetSound =
            reader.readElementSetFile(pathIn(run_.settings.folder, pair_, kTleFile), loaded->elementSets);
        const std::string elementSetError = reader.lastError();
        const bool isElementSetTooLarge = reader.lastFailedForSize(), isElementSetShort = reader.lastFailedForMemory();
        const bool hasElementSetTooMany = reader.lastFailedForEntries();
        reader.release();
        if (stopped()) return;

        run_.post([&](DownloadReport& r) {
            if (!isCatalogueSound) {
                r.errors.push_back("DocumentReader|" + place + kSatcatFile + ": " + catalogueError);
                r.errors.push_back("ofApp::setup|Failed to parse JSON in SATCAT file.");
            }
            if (!isElementSetSound) {
                r.errors.push_back("DocumentReader|" + place + kTleFile + ": " + elementSetError);
                r.errors.push_back("ofApp::setup|Failed to parse JSON in TLE file.");
            }
        });
        // curl keeps to the limit already; the reader's own check stands behind it.
        if (isCatalogueTooLarge || isElementSetTooLarge) return fail(answerTooLargeReason(limit));
        if (hasCatalogueTooMany) return fail(catalogue::tooManyEntriesReason(false));
        if (hasElementSetTooMany) return fail(catalogue::tooManyEntriesReason(true));
        if (!isCatalogueSound)
            return fail(isCatalogueShort ? "Not enough memory to read the catalogue." : "The catalogue did not parse as JSON.");
        if (!isElementSetSound)
            return fail(isElementSetShort ? "Not enough memory to read the element sets."
                                          : "The element sets did not parse as JSON.");
        // A list without one object to draw is no catalogue: the pair in use stays.
        if (loaded->catalogue.records.empty()) return fail(kNoObjectsReason);
        bool stores = true;
        if (loaded->elementSets.index.empty()) {
            // Without an element set every orbit is flat: it would take the orbits of the
            // data in use away, but otherwise the catalogue is still worth showing.
            if (run_.settings.replacesDataInUse) return fail(kNoElementSetsReason);
            loaded->lines.push_back(kNoElementSetsShownLine);
            if (storedElementSetsHoldEntries(folder)) {
                stores = false;
                loaded->lines.push_back(kStoredElementSetsKeptLine);
            }
        }
        if (stores) {
            const Stored stored = storePair(folder, pair_, run_.storeState);
            // A store made is remembered, so that a cancel from now on undoes it.
            if (stored.ok) {
                previous_ = stored.previous;
                isStored_ = true;
            }
            if (stored.stopped || stopped()) return;
            if (!stored.ok)
                loaded->lines.push_back("The new data is shown but was not stored; the data stored before stays on disk. " +
                                        stored.error);
        }
        run_.post([&](DownloadReport& r) { r.loaded = std::move(loaded); });
        waitFor([&] { return run_.finished; });
    }

    // The end of the download, whichever way it ended: a store no longer wanted is undone,
    // the pair folders no longer in use and the lock go.
    void putAway(const DataFolder& folder) {
        if (run_.stop.load() && isStored_) {
            const std::string error = undoStore(folder, previous_);
            if (!error.empty())
                run_.shared->note("The cancelled download could not be undone, so its data stays stored: " + error);
        }
        const Settled settled = settlePairs(folder);
        for (const std::string& note : settled.notes) run_.shared->note(note);
    }

    Download::Run& run_;
    FileSystem& fs_;
    UniqueFd root_;
    FolderLock lock_;
    std::string pair_;
    UniqueFd pairFd_;
    std::string previous_;
    bool isStored_ = false;
};

void startThread(const std::shared_ptr<Download::Run>& run) {
    run->shared->threads.fetch_add(1);
    auto work = [run] {
        Worker(*run).work();   // the worker, and with it the folder's lock, goes here
        run->alive.store(false);
        run->shared->threads.fetch_sub(1);
        run->changed.notify_all();
    };
    try {
        std::thread(work).detach();
    } catch (const std::system_error&) {
        work();   // no thread to be had: the work is done here
    }
}

}  // namespace

Download::Download() : fs_(systemFileSystem()), shared_(std::make_shared<Shared>()) {}

Download::~Download() { cancel(); }

void Download::start(const DownloadSettings& settings) {
    cancel();
    run_ = std::make_shared<Run>();
    run_->settings = settings;
    run_->fs = fs_;
    run_->fetcher = fetcher_;
    run_->shared = shared_;
    makePipe(run_->wakeRead, run_->wakeWrite);
    fcntl(run_->wakeRead.get(), F_SETFL, O_NONBLOCK);
    fcntl(run_->wakeWrite.get(), F_SETFL, O_NONBLOCK);
    startThread(run_);
}

void Download::settleAtStart(const std::string& folder) {
    auto run = std::make_shared<Run>();
    run->settings.folder = folder;
    run->fs = fs_;
    run->shared = shared_;
    run->settleOnly = true;
    startThread(run);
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

void Download::cancel() {
    if (!run_) return;
    run_->stop.store(true);
    run_->reader.requestStop();
    StoreState running = StoreState::Running;
    run_->storeState.compare_exchange_strong(running, StoreState::Stopped);
    {
        std::lock_guard<std::mutex> lock(run_->mutex);   // a wait that has just tested the flag sees it
    }
    run_->wake();
    run_.reset();
}

bool Download::isBusy() const { return shared_->threads.load() > 0; }

bool Download::isPuttingAway() const {
    return shared_->threads.load() > (run_ && run_->alive.load() ? 1 : 0);
}

pid_t Download::childPid() const { return run_ ? run_->child.load() : 0; }

void restoreDefaultChildSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);
}

}  // namespace download
