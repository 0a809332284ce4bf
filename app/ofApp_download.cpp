// The download step: one curl child per document (catalogue, then element sets),
// its progress meter through a pipe into the progress table, the reap of each child by
// its pid marking its end, and, once both documents are in and sound, the load.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "DownloadSupport.h"
#include "ofApp.h"

namespace {
using namespace download;

constexpr size_t kTailBytes = 1024;

StoredPair storedPair() { return StoredPair{ofToDataPath(kSatcatFile), ofToDataPath(kTleFile)}; }

// The files each fetch writes beside its document and reads back.
std::vector<std::string> fetchLeftovers() {
    std::vector<std::string> paths;
    for (const char* file : {kSatcatFile, kTleFile})
        for (const char* suffix : {kLoginReplySuffix, kHeadersSuffix}) paths.push_back(ofToDataPath(std::string(file) + suffix));
    return paths;
}

// Under the folder's lock: an unfinished replacement undone, then what downloads leave beside the pair removed.
void putFolderAway(const StoredPair& pair, const std::vector<std::string>& leftovers) {
    settlePair(pair);
    for (const std::string& path : leftovers) unlink(path.c_str());
    // A curl killed while writing its cookie jar leaves the session cookie in a temporary file.
    removeCurlTemporaryFiles(pair.folder());
}
}  // namespace

void ofApp::setUpProgressTable() {
    // One cell is the box of "M"; one row of 79 cells, blank until the meter arrives.
    ProgressTable& table = progressTable;
    const ofRectangle cell = fontDinEng14.getStringBoundingBox("M", 0, 0);
    table.progressCellWidth = (int)cell.width;
    table.progressCellHeight = (int)cell.height;
    table.progressRowCount = 1;
    table.progressRowLength = 79;
    table.loadingProgressTxt_rows.resize(table.progressRowCount);
    table.loadingProgressTxt_rows[0].append((size_t)table.progressRowLength, '_');
    std::cout << "loadingProgressTxt_rows[0] = " << table.loadingProgressTxt_rows[0] << '\n';
    table.progressRow = 0;
    table.progressColumnLabels = {"% TOTAL",    "% RECEIVED", "% TRANSFERED", "DL SPEED", "UP SPEED",
                                  "TOTAL TIME", "TIME SPENT", "TIME LEFT",    "SPEED"};
    table.progressColumnStarts = {1, 12, 23, 33, 41, 48, 57, 66, 75};
    table.isProgressCaptured = false;
}

bool ofApp::isDownloadStepDue() const {
    return phase != Phase::MainView && startScreen.isDownloadRequested && !areVarsInitiated;
}

void ofApp::updateDownloadStep() {
    DownloadSession& session = downloadSession;
    // This program's last download is still being put away: this one starts once the
    // folder is free, shown as under way meanwhile.
    if (!session.lock && session.waitsForPutAway) {
        startScreen.isDownloading = true;
        if (session.isPuttingAway()) return;
        lockDownloadFolder();
        if (session.waitsForPutAway) return;
    }
    // Another copy of the program downloading into this folder would write the same files.
    if (!session.lock) {
        failDownload(session.lockProblem);
        return;
    }
    startScreen.isDownloading = true;

    if (session.isSatcatFetched) fetchQueryResult(true, session.isTleChildStarted, kTleQueryPath, kTleFile);
    else fetchQueryResult(false, session.isSatcatChildStarted, kSatcatQueryPath, kSatcatFile);

    if (isJsonMade_satcat && !session.wasSatcatExitReported) {
        session.wasSatcatExitReported = true;
        std::cout << "SIGCHLD received, isJsonMade_satcat = " << 1 << std::endl;
    }
    if (isJsonMade_tle && !session.wasTleExitReported) {
        session.wasTleExitReported = true;
        std::cout << "SIGCHLD received, isJsonMade_tle = " << 1 << std::endl;
    }
    // A failed fetch has ended the download already.
    if (!startScreen.isDownloadRequested) return;
    if (session.isTleFetched) completeDownload();
}

void ofApp::drawDownloadStep() const {
    if (progressTable.isShownInTable()) drawProgressTable();
}

void ofApp::abandonDownload() {
    DownloadSession& session = downloadSession;
    if (session.childPid > 0) {
        kill(session.childPid, SIGKILL);
        waitpid(session.childPid, nullptr, 0);
        session.childPid = 0;
    }
    closeProgressPipe();
    session.storedRead.reset();
    // A read or a store still running stops at its next step; its files go only after it has.
    if (session.downloadRead) session.downloadRead->requestStop();
    if (session.pairStore) session.pairStore->requestStop();
    const bool isRunning = (session.downloadRead && !session.downloadRead->isDone()) ||
                           (session.pairStore && !session.pairStore->isDone());
    if (!isRunning) {
        session.downloadRead.reset();
        session.pairStore.reset();
        releaseDownloadFolder();
        return;
    }
    // No frame waits for a parse or a flush: they end on a thread of their own, which holds
    // the folder's lock until it has put the folder away. At exit the process may end it
    // at any step; the next start puts the pair back from what is on disk.
    auto work = [read = std::move(session.downloadRead), store = std::move(session.pairStore),
                 lock = std::move(session.lock), pair = storedPair(), leftovers = fetchLeftovers(),
                 count = session.puttingAway]() mutable {
        read.reset();
        store.reset();
        if (lock) putFolderAway(pair, leftovers);
        lock.reset();
        count->fetch_sub(1);
    };
    session.puttingAway->fetch_add(1);
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error&) {
        work();   // no thread to be had: wait here
    }
}

void ofApp::lockDownloadFolder() {
    DownloadSession& session = downloadSession;
    session.lockProblem.clear();
    session.waitsForPutAway = false;
    session.lock = lockExclusively(ofToDataPath(kDownloadLockFile));
    if (!session.lock && errno == EWOULDBLOCK && session.isPuttingAway()) {
        session.waitsForPutAway = true;   // held by this program's last download, ending
        return;
    }
    if (!session.lock) {
        session.lockProblem = errno == EWOULDBLOCK ? std::string(kAnotherCopyReason)
                                                   : systemError(std::string("Cannot lock ") + kDownloadLockFile);
        return;
    }
    // A replacement another copy left unfinished is undone before anything is written.
    settlePair(storedPair());
}

void ofApp::releaseDownloadFolder() {
    if (!downloadSession.lock) return;
    putFolderAway(storedPair(), fetchLeftovers());
    downloadSession.lock.reset();
}

void ofApp::removeDownloadLeftovers() {
    lockDownloadFolder();
    releaseDownloadFolder();
}

void ofApp::resetDownloadVars() {
    // A child left from an earlier download cannot outlive the new one.
    abandonDownload();
    lockDownloadFolder();
    downloadSession.hadDataBeforeDownload = areVarsInitiated;
    areVarsInitiated = false;
    downloadSession.isTleChildStarted = false;
    downloadSession.isSatcatChildStarted = false;
    isJsonMade_satcat = false;
    isJsonMade_tle = false;
    downloadSession.isSatcatFetched = false;
    downloadSession.isTleFetched = false;
    downloadSession.wasSatcatExitReported = false;
    downloadSession.wasTleExitReported = false;
    startScreen.downloadFailureReason.clear();
    // The records, the filter built on them and the documents stay until new
    // documents have arrived and parsed (completeDownload), so a failed download
    // leaves the last good data in place.
}

void ofApp::fetchQueryResult(bool isTleQuery, bool isChildStarted, const std::string& queryPath,
                             const std::string& fileName) {
    bool& startedFlag = isTleQuery ? downloadSession.isTleChildStarted : downloadSession.isSatcatChildStarted;
    if (!isChildStarted && !startFetchChild(queryPath, fileName)) {
        startedFlag = true;
        return;
    }
    readProgressPipe();
    reapFetchChild(isTleQuery, fileName);
    startedFlag = true;
}

bool ofApp::startFetchChild(const std::string& queryPath, const std::string& fileName) {
    // Every way out that does not start the child ends the download with its reason; the
    // guards below close what is open and wipe the secrets on each of them.
    auto fail = [this](const std::string& reason) {
        failDownload(reason);
        return false;
    };

    // Credentials are read when each child starts and kept no longer than that.
    Credentials credentials = readCredentials(ofToDataPath(kCredentialsFile));
    const auto scrubCredentials = onScopeExit([&credentials] { credentials.scrub(); });
    // Both children of a download read the file; the warning is said once.
    if (!credentials.warning.empty() && !downloadSession.isSatcatFetched) std::cout << credentials.warning << std::endl;
    if (!credentials.problem.empty()) return fail(credentials.problem);
    std::string body = loginFormBody(credentials.email, credentials.password);
    credentials.scrub();
    const auto scrubBody = onScopeExit([&body] { scrub(body); });

    const ServiceAddress service = serviceAddressFromSetting(std::getenv("SPACETRACK_URL"));
    if (!service.ok) return fail(service.error);

    // The cookie jar holds a live session: owner-only before curl first writes it
    // (curl keeps the mode of a jar that exists).
    const std::string jar = ofToDataPath(kCookieJar);
    {
        const UniqueFd jarFd(open(jar.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!jarFd || fchmod(jarFd.get(), 0600) != 0) return fail(systemError("Cannot create cookies.txt"));
    }

    const std::string partPath = ofToDataPath(fileName + kPartSuffix);
    const std::string loginReplyPath = ofToDataPath(fileName + kLoginReplySuffix);
    const std::string headersPath = ofToDataPath(fileName + kHeadersSuffix);
    // The login reply can echo the form; neither it nor the answer's headers are for others.
    for (const char* suffix : {kLoginReplySuffix, kHeadersSuffix})
        if (!createOwnerOnlyFile(ofToDataPath(fileName + suffix), true))
            return fail(systemError("Cannot create " + fileName + suffix));
    const uint64_t largestAnswer = answerLimit();
    std::vector<std::string> args = curlArguments(service.base, queryPath, jar, loginReplyPath,
                                                  stallSecondsFromSetting(std::getenv(kStallSecondsSetting)),
                                                  headersPath, largestAnswer);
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
    if (!makePipe(formIn, formOut)) return fail(systemError("Could not make the form pipe"));
    fcntl(formOut.get(), F_SETFL, O_NONBLOCK);
    const ssize_t written = write(formOut.get(), body.data(), body.size());
    const bool bodyWhole = written == (ssize_t)body.size();
    scrub(body);
    formOut.reset();
    if (!bodyWhole) return fail("The credentials in auth.json are too long to send.");

    UniqueFd meterIn, meterOut;
    if (!makePipe(meterIn, meterOut)) return fail(systemError("Can't make pipe"));
    fcntl(meterIn.get(), F_SETFL, O_NONBLOCK);

    progressTable.beginChild();
    downloadSession.progressTail.clear();

    if (!installSigchldHandler()) return fail(systemError("Could not install the SIGCHLD handler"));

    // Nothing buffered may be written twice by the child.
    std::cout.flush();
    std::fflush(stdout);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return fail(systemError("Can't fork"));
    if (pid == 0) {
        // The child: only calls that are safe after a fork (it leaves by exec or _exit,
        // so no guard of this scope runs in it). It dies with the program, however the
        // program ends; a program already gone before the request took effect ends it here.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(kExitCurlNotStarted);
        static const char running[] = "Child process running...\n";
        if (write(STDOUT_FILENO, running, sizeof running - 1) < 0) {}
        dup2(meterOut.get(), STDERR_FILENO);
        dup2(formIn.get(), STDIN_FILENO);
        const int out = open(partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) {
            static const char cannot[] = "creat: cannot create the download file\n";
            if (write(STDERR_FILENO, cannot, sizeof cannot - 1) < 0) {}
            _exit(kExitCannotCreateOutput);
        }
        dup2(out, STDOUT_FILENO);
        // An ignored SIGXFSZ would survive the exec and turn the stop into a write error.
        sigaction(SIGXFSZ, &defaultAction, nullptr);
        setrlimit(RLIMIT_CORE, &noCoreFile);
        setrlimit(RLIMIT_FSIZE, &fileSizeLimit);
        execvp("curl", argv.data());
        static const char missing[] = "curl: not found on the search path\n";
        if (write(STDERR_FILENO, missing, sizeof missing - 1) < 0) {}
        _exit(kExitCurlNotStarted);
    }

    // The parent keeps only the meter's read end; the child's ends close with their guards.
    downloadSession.progressPipe[0] = meterIn.release();
    downloadSession.progressPipe[1] = -1;
    downloadSession.isProgressPipeOpen = true;
    downloadSession.childPid = pid;
    return true;
}

void ofApp::readProgressPipe() {
    DownloadSession& session = downloadSession;
    if (!session.isProgressPipeOpen) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(session.progressPipe[0], buffer, sizeof buffer);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) progressTable.take(buffer[i]);
            session.progressTail.append(buffer, (size_t)n);
            std::string& tail = session.progressTail;
            if (tail.size() > kTailBytes) tail.erase(0, tail.size() - kTailBytes);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) closeProgressPipe();   // the child has ended: nothing more will come
        return;                            // or nothing more is ready now
    }
}

void ofApp::closeProgressPipe() {
    if (!downloadSession.isProgressPipeOpen) return;
    close(downloadSession.progressPipe[0]);
    downloadSession.isProgressPipeOpen = false;
}

void ofApp::drawProgressTable() const {
    const ProgressTable& table = progressTable;
    if (table.progressRowLength <= 0) return;
    ofScopedStyle style;
    ofFill();
    ofSetRectMode(OF_RECTMODE_CORNER);
    const int w = table.progressCellWidth;
    const int h = table.progressCellHeight;
    auto cellX = [&](int t) { return (float)((w + 1) * t + 50); };
    auto cellText = [&](int r, int t) -> std::string {
        if (r < 0 || r >= (int)table.loadingProgressTxt_rows.size()) return "";
        const std::string& row = table.loadingProgressTxt_rows[(size_t)r];
        if (t < 0 || t >= (int)row.size() || !ProgressTable::isShown(row[(size_t)t])) return "";
        return std::string(1, row[(size_t)t]);
    };

    // The last character read, large, behind the table.
    ofSetColor(palette[PaletteRole::Background]);
    if (ProgressTable::isShown(table.progressByte)) {
        const float b = fontDinBlaHalfHeight.getStringBoundingBox("0", 0, 0).width;
        const float lineHeight = fontDinBlaHalfHeight.getLineHeight();
        fontDinBlaHalfHeight.drawString(std::string(1, table.progressByte), windowCenter.x - b / 1.6f,
                                        windowCenter.y + lineHeight * 0.5f - lineHeight / 5);
    }

    const size_t labelCount = std::min(table.progressColumnLabels.size(), table.progressColumnStarts.size());
    for (size_t i = 0; i < labelCount; ++i)
        fontDinEng14.drawString(table.progressColumnLabels[i], cellX(table.progressColumnStarts[i]),
                                (float)(50 - h - 10));

    for (int t = 0; t < table.progressRowLength; ++t) {
        ofSetColor(palette[PaletteRole::Background]);
        ofDrawRectangle(cellX(t), (float)(50 - h - 10), (float)w, (float)(h + 10));
        ofSetColor(palette[PaletteRole::Light]);
        for (int r = 0; r < table.progressRowCount; ++r) {
            const std::string c = cellText(r, t);
            if (!c.empty()) fontDinEng14.drawString(c, cellX(t), (float)((h + 15) * r + 50));
        }
    }

    ofSetColor(palette[PaletteRole::Highlight]);
    const std::string newest = cellText(table.progressNewestRow, table.progressNewestColumn);
    if (!newest.empty())
        fontDinEng14.drawString(newest, cellX(table.progressNewestColumn),
                                (float)((h + 15) * table.progressNewestRow + 50));
}

void ofApp::reapFetchChild(bool isTleQuery, const std::string& fileName) {
    if (downloadSession.childPid <= 0) return;
    int status = 0;
    const pid_t reaped = waitpid(downloadSession.childPid, &status, WNOHANG);
    if (reaped == 0 || (reaped < 0 && errno == EINTR)) return;   // still running
    downloadSession.childPid = 0;
    if (reaped < 0) {
        closeProgressPipe();
        failDownload("The download process was lost.");
        return;
    }
    // This fetch's own child has ended, however it did; the frame says so in its log line.
    (isTleQuery ? isJsonMade_tle : isJsonMade_satcat) = true;
    // What the child wrote before it ended is still in the pipe.
    readProgressPipe();
    closeProgressPipe();

    const std::string partPath = ofToDataPath(fileName + kPartSuffix);
    const std::string loginReplyPath = ofToDataPath(fileName + kLoginReplySuffix);
    // The login's headers come first in its reply (curl -i): their status, then the body.
    int loginStatus = 0;
    const std::string loginReply = httpReplyBody(fileHead(loginReplyPath, 16384), &loginStatus);
    unlink(loginReplyPath.c_str());
    const std::string headersPath = ofToDataPath(fileName + kHeadersSuffix);
    const int answerStatus = httpStatusOfHeaders(fileHead(headersPath, 16384));
    unlink(headersPath.c_str());

    // A reply may repeat the posted form: the password is read again only to hide it.
    Credentials credentials = readCredentials(ofToDataPath(kCredentialsFile));
    const auto scrubCredentials = onScopeExit([&credentials] { credentials.scrub(); });
    const std::string reason = fetchFailureReason(status, downloadSession.progressTail, loginReply,
                                                  fileHead(partPath, 4096), isTleQuery, credentials.password,
                                                  answerStatus, loginStatus);
    if (!reason.empty()) {
        failDownload(reason);
        return;
    }
    (isTleQuery ? downloadSession.isTleFetched : downloadSession.isSatcatFetched) = true;
}

void ofApp::completeDownload() {
    DownloadSession& session = downloadSession;
    const std::string satcatPart = std::string(kSatcatFile) + kPartSuffix;
    const std::string tlePart = std::string(kTleFile) + kPartSuffix;
    // The first call starts reading both documents off the frame thread; the frames go
    // on meanwhile, and a later call takes what the read found. A sound pair is then
    // stored off the frame thread too, and the call that finds it stored sets it up.
    if (session.pairStore) {
        if (!session.pairStore->isDone()) return;
        const int storeError = session.pairStore->error();
        session.pairStore.reset();
        const std::unique_ptr<catalogue::PairRead::Result> stored = std::move(session.storedRead);
        if (storeError != 0 || !stored) {
            errno = storeError;
            failDownload(systemError("Cannot store the downloads"));
            return;
        }
        // The download has ended: the lock goes.
        releaseDownloadFolder();

        std::cout << "Data retrieval finished. " << std::endl;
        std::cout << "Stored at your app's location, in your app bundle's Contents/Resources/"
                     "spaceTrackQuery_SATCAT.json and Contents/Resources/spaceTrackQuery_TLE.json"
                  << std::endl;
        setUpLoadedData(std::move(stored->catalogue), std::move(stored->elementSets));
        return;
    }
    if (!session.downloadRead) {
        session.downloadRead = std::make_unique<catalogue::PairRead>(ofToDataPath(satcatPart), ofToDataPath(tlePart),
                                                                     (size_t)answerLimit());
        return;
    }
    if (!session.downloadRead->isDone()) return;
    catalogue::PairRead::Result read = session.downloadRead->take();
    session.downloadRead.reset();

    if (!read.isCatalogueSound) {
        ofLogError("DocumentReader", satcatPart + ": " + read.catalogueError);
        ofLogError("ofApp::setup", "Failed to parse JSON in SATCAT file.");
    }
    if (!read.isElementSetSound) {
        ofLogError("DocumentReader", tlePart + ": " + read.elementSetError);
        ofLogError("ofApp::setup", "Failed to parse JSON in TLE file.");
    }
    // curl keeps to the limit already; the reader's own check stands behind it.
    if (read.isCatalogueTooLarge || read.isElementSetTooLarge) {
        failDownload(answerTooLargeReason());
        return;
    }
    if (!read.isCatalogueSound) {
        failDownload(read.isCatalogueOutOfMemory ? "Not enough memory to read the catalogue."
                                                 : "The catalogue did not parse as JSON.");
        return;
    }
    if (!read.isElementSetSound) {
        failDownload(read.isElementSetOutOfMemory ? "Not enough memory to read the element sets."
                                                  : "The element sets did not parse as JSON.");
        return;
    }
    // A list without one object to draw is no catalogue: the pair in use stays.
    if (read.catalogue.records.empty()) {
        failDownload(kNoObjectsReason);
        return;
    }
    // Without an element set every orbit is flat: worth nothing over an earlier pair, but
    // on a first download the catalogue is still worth showing.
    if (read.elementSets.index.empty()) {
        if (hasEarlierPair()) {
            failDownload(kNoElementSetsReason);
            return;
        }
        std::cout << kNoElementSetsShownLine << std::endl;
    }
    session.storedRead = std::make_unique<catalogue::PairRead::Result>(std::move(read));
    session.pairStore = std::make_unique<PairStore>(storedPair());
}

bool ofApp::hasEarlierPair() const {
    // Data in use came from an earlier pair even when its files have gone since.
    struct stat st;
    return downloadSession.hadDataBeforeDownload || lstat(ofToDataPath(kSatcatFile).c_str(), &st) == 0 ||
           lstat(ofToDataPath(kTleFile).c_str(), &st) == 0;
}

bool ofApp::isReadingDownloads() const {
    return downloadSession.downloadRead != nullptr || downloadSession.pairStore != nullptr;
}

void ofApp::waitForDownloadRead() {
    if (downloadSession.downloadRead) downloadSession.downloadRead->wait();
    else if (downloadSession.pairStore) downloadSession.pairStore->wait();
}

void ofApp::failDownload(const std::string& reason) {
    endDownload();
    std::cout << "Download failed: " << reason << std::endl;
    startScreen.downloadFailureReason = reason;
}

bool ofApp::isDownloadUnderway() const {
    return startScreen.isDownloadRequested || startScreen.isDownloading || resetupDownloadVarsOnce ||
           downloadSession.childPid > 0 || isReadingDownloads();
}

void ofApp::cancelDownload() {
    endDownload();
    std::cout << "Download cancelled." << std::endl;
}

void ofApp::endDownload() {
    // Only a download whose reset has run has set the data in use aside.
    const bool wasReset = resetupDownloadVarsOnce;
    abandonDownload();
    // The start screen offers the download again; the data from before stays shown.
    startScreen.isDownloadRequested = false;
    startScreen.isDownloading = false;
    resetupDownloadVarsOnce = false;
    if (wasReset) areVarsInitiated = downloadSession.hadDataBeforeDownload;
}
