// Pieces of the download that need no application object: the service address
// setting, the login form, curl's arguments, the credentials, the reading of a
// finished child, the SIGCHLD handler, and small file and pipe helpers.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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
#include <memory>
#include <utility>

#include "DownloadSupport.h"
#include "ofxJSONElement.h"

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

std::string redactSecret(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    for (const std::string& spelling : {secret, formEncode(secret)}) {
        for (size_t at = text.find(spelling); at != std::string::npos; at = text.find(spelling, at + 3))
            text.replace(at, spelling.size(), "***");
    }
    return text;
}

int stallSecondsFromSetting(const char* setting) {
    if (!setting || !*setting) return kDefaultStallSeconds;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(setting, &end, 10);
    if (errno != 0 || *end != '\0' || seconds < 1 || seconds > 3600) return kDefaultStallSeconds;
    return (int)seconds;
}

uint64_t answerLimitFromSetting(const char* setting) {
    if (!setting || !*setting) return kLargestAnswerBytes;
    for (const char* c = setting; *c; ++c)
        if (*c < '0' || *c > '9') return kLargestAnswerBytes;
    errno = 0;
    const unsigned long long bytes = std::strtoull(setting, nullptr, 10);
    if (errno != 0 || bytes < 1 || bytes > (1ull << 50)) return kLargestAnswerBytes;
    return bytes;
}

uint64_t answerLimit() { return answerLimitFromSetting(std::getenv(kAnswerLimitSetting)); }

std::string answerTooLargeReason(uint64_t limit) {
    std::string words = std::to_string(limit) + " bytes";
    const std::pair<uint64_t, const char*> units[] = {{1ull << 30, " GB"}, {1ull << 20, " MB"}, {1ull << 10, " kB"}};
    for (const auto& unit : units) {
        if (limit % unit.first == 0) {
            words = std::to_string(limit / unit.first) + unit.second;
            break;
        }
    }
    return "The service's answer is larger than " + words + " and was not kept.";
}

std::vector<std::string> curlArguments(const std::string& base, const std::string& queryPath,
                                       const std::string& cookieJar, const std::string& loginReplyPath,
                                       int stallSeconds, const std::string& headersPath, uint64_t largestAnswer) {
    // Options of one transfer; --next resets them, so the query gets them again. An
    // HTTP error fails the transfer but keeps its body, which holds the service's
    // reason (the rate limit, for one); a transfer that stays below 1 byte/s for the
    // stall time is ended rather than waited on for ever.
    const std::vector<std::string> each = {"--proto", "=https", "--connect-timeout", "30",
                                           "--speed-limit", "1", "--speed-time", std::to_string(stallSeconds),
                                           "--max-filesize", std::to_string(largestAnswer),
                                           "--fail-with-body", "-c", cookieJar, "-b", cookieJar};
    // -q first: no curlrc of the user can add options (such as one that skips the
    // certificate check). --fail-early: a login answered with an error sends no query.
    std::vector<std::string> args = {"curl", "-q", "--fail-early"};
    args.insert(args.end(), each.begin(), each.end());
    args.insert(args.end(), {"--data-binary", "@-", "-o", loginReplyPath, base + kLoginPath, "--next"});
    args.insert(args.end(), each.begin(), each.end());
    if (!headersPath.empty()) args.insert(args.end(), {"-D", headersPath});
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
    // Without blocking: a FIFO or a device in its place must not hold the frame thread.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.problem = needs;
        return result;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        result.problem = name + " is not a regular file.";
        return result;
    }
    if (st.st_size > kLargestCredentialsFile) {
        close(fd);
        result.problem = name + " is larger than 64 kB.";
        return result;
    }
    // Like ssh with a key file: a secret others can read is worth a word, not a refusal.
    if (st.st_mode & (S_IRGRP | S_IROTH)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "0%03o", (unsigned)(st.st_mode & 0777));
        result.warning = "Warning: " + name + " is readable by other users (mode " + mode +
                         "); set its mode to 0600 (chmod 600 " + name + ").";
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A file that grew after fstat is read no further than the limit.
        if (n > 0 && text.size() + (size_t)n > (size_t)kLargestCredentialsFile) {
            result.problem = name + " is larger than 64 kB.";
            break;
        }
        if (n > 0) {
            text.append(buffer, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    std::fill(buffer, buffer + sizeof buffer, '\0');
    close(fd);
    if (!result.problem.empty()) {
        std::fill(text.begin(), text.end(), '\0');
        return result;
    }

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

std::string loginReplyText(const std::string& rawReply, const std::string& secret) {
    // The secret goes before anything is read, and again from what decoding and the
    // joining of blanks made of the text.
    const std::string loginReply = redactSecret(rawReply, secret);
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
    said = redactSecret(said, secret);
    // One printable line, short enough for the start screen.
    std::string line;
    for (unsigned char c : said) {
        const bool blank = std::isspace(c) != 0;
        if (blank && (line.empty() || line.back() == ' ')) continue;
        if (blank) line += ' ';
        else if (c >= 0x20 && c < 0x7f) line += (char)c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line = redactSecret(line, secret);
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
    // The file size limit stops a curl whose answer grows past the largest one kept.
    if (WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGXFSZ) return answerTooLargeReason();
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
    case kCurlExitTooLarge: return answerTooLargeReason();
    default: return "curl failed with exit status " + std::to_string(code) + ".";
    }
}

int httpStatusOfHeaders(const std::string& headers) {
    int status = 0;
    for (size_t at = 0; at < headers.size();) {
        const size_t end = headers.find('\n', at);
        const std::string line = headers.substr(at, end == std::string::npos ? std::string::npos : end - at);
        int code = 0;
        if (line.rfind("HTTP/", 0) == 0 && std::sscanf(line.c_str(), "HTTP/%*s %d", &code) == 1) status = code;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return status;
}

std::string fetchFailureReason(int waitStatus, const std::string& stderrTail, const std::string& loginReply,
                               const std::string& answerHead, bool isTleQuery, const std::string& secret,
                               int answerStatus) {
    if (mentionsRateLimit(loginReply)) return kRateLimitReason;
    if (isRefusedLogin(loginReply)) return kLoginRefusedReason;
    const bool isList = looksLikeJsonArray(answerHead);
    if (!isList && mentionsRateLimit(answerHead)) return kRateLimitReason;
    const std::string failure = describeChildFailure(waitStatus, stderrTail);
    if (!failure.empty()) {
        // An HTTP error after a login that said something other than a plain success:
        // the login's own words tell the user more than the status does.
        const bool isHttpError = WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 22;
        const std::string said = isHttpError ? loginReplyText(loginReply, secret) : "";
        return said.empty() ? failure : "The service refused the login: " + said;
    }
    // curl follows no redirect: its answer is a page about the move, not the document.
    if (answerStatus >= 300 && answerStatus < 400)
        return "The service answered with a redirect (HTTP " + std::to_string(answerStatus) + ").";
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

bool createOwnerOnlyFile(const std::string& path, bool truncate) {
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    const UniqueFd fd(open(path.c_str(), flags, 0600));
    return fd && fchmod(fd.get(), 0600) == 0;
}

UniqueFd lockExclusively(const std::string& lockPath) {
    UniqueFd fd(open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return fd;
    while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int saved = errno;
        fd.reset();
        errno = saved;
        break;
    }
    return fd;
}

namespace {
void syncFolder(const std::string& path) {
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) fsync(fd.get());
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

bool replacePair(const std::string& newFirst, const std::string& first, const std::string& newSecond,
                 const std::string& second) {
    // An exchange keeps the old first document (under the new one's name) until the
    // second is in place; with no old one there is nothing to exchange with.
    const bool exchanged = renameat2(AT_FDCWD, newFirst.c_str(), AT_FDCWD, first.c_str(), RENAME_EXCHANGE) == 0;
    if (!exchanged && std::rename(newFirst.c_str(), first.c_str()) != 0) return false;
    if (std::rename(newSecond.c_str(), second.c_str()) != 0) {
        const int saved = errno;
        if (exchanged) renameat2(AT_FDCWD, newFirst.c_str(), AT_FDCWD, first.c_str(), RENAME_EXCHANGE);
        else std::rename(first.c_str(), newFirst.c_str());
        errno = saved;
        return false;
    }
    // The new names on disk too.
    syncFolder(folderOf(first));
    return true;
}

std::string fileHead(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    in.read(&text[0], (std::streamsize)limit);
    text.resize((size_t)std::max<std::streamsize>(in.gcount(), 0));
    return text;
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno) + "."; }

void scrub(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd = UniqueFd(fds[0]);
    writeEnd = UniqueFd(fds[1]);
    return true;
}

}  // namespace download
