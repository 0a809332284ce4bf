// The download step: one curl child per document (catalogue, then element sets),
// its progress meter through a pipe into the progress table, SIGCHLD marking each
// child's end, and, once both documents are in and sound, the load.
#include <fcntl.h>
#include <signal.h>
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

#include "DownloadSupport.h"
#include "ofApp.h"

std::atomic<bool> isJsonMade_satcat{false};
std::atomic<bool> isJsonMade_tle{false};

namespace download {

ServiceAddress serviceAddressFromSetting(const char* setting) {
    ServiceAddress result;
    std::string address = (setting && *setting) ? setting : kDefaultServiceUrl;
    const std::string scheme = "https://";
    std::string head = address.substr(0, scheme.size());
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (head != scheme) {
        result.error = "SPACETRACK_URL must be an https:// address.";
        return result;
    }
    for (unsigned char c : address) {
        if (c <= 0x20 || c >= 0x7f || c == '?' || c == '#' || c == '"' || c == '\\') {
            result.error = "SPACETRACK_URL is not a valid address.";
            return result;
        }
    }
    address.replace(0, scheme.size(), scheme);
    while (address.size() > scheme.size() && address.back() == '/') address.pop_back();
    const std::string host = address.substr(scheme.size(), address.find('/', scheme.size()) - scheme.size());
    if (host.empty() || host[0] == ':' || host.find('@') != std::string::npos) {
        result.error = "SPACETRACK_URL must name a host (https://host).";
        return result;
    }
    result.ok = true;
    result.base = address;
    return result;
}

std::string formEncode(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string loginFormBody(const std::string& email, const std::string& password) {
    return "identity=" + formEncode(email) + "&password=" + formEncode(password);
}

int stallSecondsFromSetting(const char* setting) {
    if (!setting || !*setting) return kDefaultStallSeconds;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(setting, &end, 10);
    if (errno != 0 || *end != '\0' || seconds < 1 || seconds > 3600) return kDefaultStallSeconds;
    return (int)seconds;
}

std::vector<std::string> curlArguments(const std::string& base, const std::string& queryPath,
                                       const std::string& cookieJar, const std::string& loginReplyPath,
                                       int stallSeconds) {
    // Options of one transfer; --next resets them, so the query gets them again. An
    // HTTP error fails the transfer but keeps its body, which holds the service's
    // reason (the rate limit, for one); a transfer that stays below 1 byte/s for the
    // stall time is ended rather than waited on for ever.
    const std::vector<std::string> each = {"--proto", "=https", "--connect-timeout", "30",
                                           "--speed-limit", "1", "--speed-time", std::to_string(stallSeconds),
                                           "--fail-with-body", "-c", cookieJar, "-b", cookieJar};
    // -q first: no curlrc of the user can add options (such as one that skips the
    // certificate check). --fail-early: a login answered with an error sends no query.
    std::vector<std::string> args = {"curl", "-q", "--fail-early"};
    args.insert(args.end(), each.begin(), each.end());
    args.insert(args.end(), {"--data-binary", "@-", "-o", loginReplyPath, base + kLoginPath, "--next"});
    args.insert(args.end(), each.begin(), each.end());
    args.push_back(base + queryPath);
    return args;
}

void Credentials::scrub() {
    for (std::string* s : {&email, &password}) {
        std::fill(s->begin(), s->end(), '\0');
        s->clear();
    }
}

namespace {
// "(line L, column C)" from jsoncpp's first "* Line L, Column C" mark, or "".
std::string parseErrorPlace(const std::string& errors) {
    int line = 0, column = 0;
    const size_t at = errors.find("Line ");
    if (at == std::string::npos || std::sscanf(errors.c_str() + at, "Line %d, Column %d", &line, &column) != 2)
        return "";
    return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}
}  // namespace

Credentials readCredentials(const std::string& path) {
    Credentials result;
    const std::string name = kCredentialsFile;
    const std::string needs = name + " needs an \"email\" and a \"password\".";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.problem = needs;
        return result;
    }
    // Like ssh with a key file: a secret others can read is worth a word, not a refusal.
    struct stat st;
    if (fstat(fd, &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH))) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "0%03o", (unsigned)(st.st_mode & 0777));
        result.warning = "Warning: " + name + " is readable by other users (mode " + mode +
                         "); set its mode to 0600 (chmod 600 " + name + ").";
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    std::fill(buffer, buffer + sizeof buffer, '\0');
    close(fd);

    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["rejectDupKeys"] = false;   // valid JSON; the last value counts
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        parsed = false;
    }
    std::fill(text.begin(), text.end(), '\0');
    if (!parsed) {
        result.problem = name + " is not valid JSON" + parseErrorPlace(errors) + ".";
        return result;
    }
    result.email = ofxJsonText(root, "email");
    result.password = ofxJsonText(root, "password");
    root = Json::Value();
    if (result.email.empty() || result.password.empty()) {
        result.scrub();
        result.problem = needs;
    }
    return result;
}

bool isRefusedLogin(const std::string& loginReply) {
    // A good login answers with an empty body: nothing to parse, and nothing to log.
    if (loginReply.find('{') == std::string::npos) return false;
    ofxJSONElement reply;
    if (reply.parse(loginReply) && reply.isObject()) return ofxJsonText(reply, "Login") == "Failed";
    std::string compact;
    for (char c : loginReply)
        if (!std::isspace((unsigned char)c)) compact += c;
    return compact.find("\"Login\":\"Failed\"") != std::string::npos;
}

bool mentionsRateLimit(const std::string& text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return lower.find("violated your query rate limit") != std::string::npos;
}

std::string loginReplyText(const std::string& loginReply) {
    size_t first = 0;
    while (first < loginReply.size() && std::isspace((unsigned char)loginReply[first])) ++first;
    if (first == loginReply.size() || loginReply[first] == '<') return "";
    std::string said;
    Json::Value reply;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool isJson = false;
    try {
        isJson = reader->parse(loginReply.data(), loginReply.data() + loginReply.size(), &reply, &errors);
    } catch (const std::exception&) {
        isJson = false;
    }
    if (isJson) {
        if (reply.isString()) said = reply.asString();
        else if (reply.isObject()) said = !ofxJsonText(reply, "error").empty() ? ofxJsonText(reply, "error")
                                                                              : ofxJsonText(reply, "message");
    } else {
        said = loginReply.substr(first, loginReply.find_first_of("\r\n", first) - first);
    }
    // One printable line, short enough for the start screen.
    std::string line;
    for (unsigned char c : said) {
        const bool blank = std::isspace(c) != 0;
        if (blank && (line.empty() || line.back() == ' ')) continue;
        if (blank) line += ' ';
        else if (c >= 0x20 && c < 0x7f) line += (char)c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    constexpr size_t kLongest = 100;
    if (line.size() > kLongest) line = line.substr(0, kLongest - 3) + "...";
    return line;
}

bool looksLikeJsonArray(const std::string& head) {
    size_t i = 0;
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;   // a byte-order mark
    while (i < head.size() && std::isspace((unsigned char)head[i])) ++i;
    return i < head.size() && head[i] == '[';
}

namespace {
// The HTTP status in curl's "The requested URL returned error: 500" line, or 0.
int httpStatusIn(const std::string& text) {
    const std::string mark = "returned error: ";
    const size_t at = text.rfind(mark);
    if (at == std::string::npos) return 0;
    return std::atoi(text.c_str() + at + mark.size());
}
}  // namespace

std::string describeChildFailure(int waitStatus, const std::string& stderrTail) {
    if (WIFSIGNALED(waitStatus))
        return "The download process was ended by signal " + std::to_string(WTERMSIG(waitStatus)) + ".";
    if (!WIFEXITED(waitStatus)) return "The download process ended abnormally.";
    const int code = WEXITSTATUS(waitStatus);
    switch (code) {
    case 0: return "";
    case kExitCurlNotStarted: return "curl is not installed (not found on PATH).";
    case kExitCannotCreateOutput: return "Could not create the download file.";
    case 6: return "Unknown host: check SPACETRACK_URL and network.";
    case 7: return "Could not connect: service down or unreachable.";
    case 22: {
        const int http = httpStatusIn(stderrTail);
        if (http == 429) return kRateLimitReason;
        if (http > 0) return "The service answered with HTTP error " + std::to_string(http) + ".";
        return "The service answered with an HTTP error.";
    }
    case 28:
        // The same code ends a connection that was never made and a transfer that stalled.
        if (stderrTail.find("Operation too slow") != std::string::npos) return kStalledReason;
        return "The service did not answer in time.";
    case 35: return "The secure connection to the service failed.";
    case 51:
    case 60: return "The service's certificate is not trusted.";
    case 58:
    case 77: return "Cannot read the CA certificates (CURL_CA_BUNDLE).";
    case 18:
    case 52:
    case 55:
    case 56:
    case 92: return "The connection broke off during the download.";
    case 23: return "Could not write the downloaded data to disk.";
    case 26: return "curl could not read the login form.";
    default: return "curl failed with exit status " + std::to_string(code) + ".";
    }
}

std::string fetchFailureReason(int waitStatus, const std::string& stderrTail, const std::string& loginReply,
                               const std::string& answerHead, bool isTleQuery) {
    if (mentionsRateLimit(loginReply)) return kRateLimitReason;
    if (isRefusedLogin(loginReply)) return kLoginRefusedReason;
    const bool isList = looksLikeJsonArray(answerHead);
    if (!isList && mentionsRateLimit(answerHead)) return kRateLimitReason;
    const std::string failure = describeChildFailure(waitStatus, stderrTail);
    if (!failure.empty()) {
        // An HTTP error after a login that said something other than a plain success:
        // the login's own words tell the user more than the status does.
        const bool isHttpError = WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 22;
        const std::string said = isHttpError ? loginReplyText(loginReply) : "";
        return said.empty() ? failure : "The service refused the login: " + said;
    }
    if (!isList)
        return isTleQuery ? "The element-set answer is not a JSON list." : "The catalogue answer is not a JSON list.";
    return "";
}

void sigchldHandler(int signalNumber) {
    if (signalNumber != SIGCHLD) return;
    if (isJsonMade_satcat.load()) isJsonMade_tle.store(true);
    else isJsonMade_satcat.store(true);
}

bool installSigchldHandler() {
    static bool installed = false;
    if (installed) return true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = sigchldHandler;
    sigemptyset(&action.sa_mask);
    // No signal for a stopped child; calls interrupted by the signal resume.
    action.sa_flags = SA_NOCLDSTOP | SA_RESTART;
    installed = sigaction(SIGCHLD, &action, nullptr) == 0;
    return installed;
}

}  // namespace download

namespace {
using namespace download;

// Up to `limit` bytes from the start of a file ("" when it cannot be read).
std::string fileHead(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    in.read(&text[0], (std::streamsize)limit);
    text.resize((size_t)std::max<std::streamsize>(in.gcount(), 0));
    return text;
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno) + "."; }

// Writes over a string's bytes before it is released (the form body holds the password).
void scrub(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

// One open file descriptor, closed when the guard goes out of scope (or on reset);
// release hands it on without closing it.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Both ends of a new pipe (O_CLOEXEC), each in its own guard; false when no pipe was made.
bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd = UniqueFd(fds[0]);
    writeEnd = UniqueFd(fds[1]);
    return true;
}

// Runs a clean-up when the scope ends, whichever way it ends.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};
template <typename F>
ScopeExit<F> onScopeExit(F f) {
    return ScopeExit<F>(std::move(f));
}

constexpr size_t kTailBytes = 1024;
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
    if (progressTable.isProgressCaptured) drawProgressTable();
}

void ofApp::abandonDownload() {
    // A read of the documents still running stops before its files go.
    downloadSession.downloadRead.reset();
    if (downloadSession.childPid > 0) {
        kill(downloadSession.childPid, SIGKILL);
        waitpid(downloadSession.childPid, nullptr, 0);
        downloadSession.childPid = 0;
    }
    closeProgressPipe();
    for (const char* file : {kSatcatFile, kTleFile})
        for (const char* suffix : {kPartSuffix, kLoginReplySuffix})
            unlink(ofToDataPath(std::string(file) + suffix).c_str());
}

void ofApp::resetDownloadVars() {
    // A child left from an earlier download cannot outlive the new one.
    abandonDownload();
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
    unlink(loginReplyPath.c_str());
    std::vector<std::string> args = curlArguments(service.base, queryPath, jar, loginReplyPath,
                                                  stallSecondsFromSetting(std::getenv(kStallSecondsSetting)));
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

    progressTable.progressColumn = 0;
    progressTable.progressRow = 0;
    downloadSession.progressTail.clear();
    downloadSession.fetchFileName = fileName;

    if (!installSigchldHandler()) return fail(systemError("Could not install the SIGCHLD handler"));

    // Nothing buffered may be written twice by the child.
    std::cout.flush();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return fail(systemError("Can't fork"));
    if (pid == 0) {
        // The child: only calls that are safe after a fork (it leaves by exec or _exit,
        // so no guard of this scope runs in it).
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
    // What the child wrote before it ended is still in the pipe.
    readProgressPipe();
    closeProgressPipe();

    const std::string partPath = ofToDataPath(fileName + kPartSuffix);
    const std::string loginReplyPath = ofToDataPath(fileName + kLoginReplySuffix);
    const std::string loginReply = fileHead(loginReplyPath, 4096);
    unlink(loginReplyPath.c_str());

    const std::string reason =
        fetchFailureReason(status, downloadSession.progressTail, loginReply, fileHead(partPath, 4096), isTleQuery);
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
    // on meanwhile, and a later call takes what the read found.
    if (!session.downloadRead) {
        session.downloadRead =
            std::make_unique<catalogue::PairRead>(ofToDataPath(satcatPart), ofToDataPath(tlePart));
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
    if (!read.isCatalogueSound || !read.isElementSetSound) {
        failDownload(!read.isCatalogueSound ? "The catalogue did not parse as JSON."
                                            : "The element sets did not parse as JSON.");
        return;
    }
    // A list without one object to draw is no catalogue: the one in use stays.
    if (read.catalogue.records.empty()) {
        failDownload(kNoObjectsReason);
        return;
    }
    if (std::rename(ofToDataPath(satcatPart).c_str(), ofToDataPath(kSatcatFile).c_str()) != 0 ||
        std::rename(ofToDataPath(tlePart).c_str(), ofToDataPath(kTleFile).c_str()) != 0) {
        failDownload(systemError("Cannot store the downloads"));
        return;
    }

    std::cout << "Data retrieval finished. " << std::endl;
    std::cout << "Stored at your app's location, in your app bundle's Contents/Resources/"
                 "spaceTrackQuery_SATCAT.json and Contents/Resources/spaceTrackQuery_TLE.json"
              << std::endl;
    setUpLoadedData(std::move(read.catalogue), std::move(read.elementSets));
}

bool ofApp::isReadingDownloads() const { return downloadSession.downloadRead != nullptr; }

void ofApp::waitForDownloadRead() {
    if (downloadSession.downloadRead) downloadSession.downloadRead->wait();
}

void ofApp::failDownload(const std::string& reason) {
    abandonDownload();

    std::cout << "Download failed: " << reason << std::endl;
    startScreen.downloadFailureReason = reason;
    // The start screen offers the download again; the data from before stays shown.
    startScreen.isDownloadRequested = false;
    startScreen.isDownloading = false;
    resetupDownloadVarsOnce = false;
    areVarsInitiated = downloadSession.hadDataBeforeDownload;
}
