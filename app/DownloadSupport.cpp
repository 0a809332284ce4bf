// Pieces of the download that need no application object: the service address
// setting, the login form, curl's arguments, the credentials, the reading of a
// finished child, the SIGCHLD handler, and small file and pipe helpers.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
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

namespace {
// One character of the secret: its code point (kNotAChar for a byte that is not UTF-8)
// and its bytes.
constexpr uint32_t kNotAChar = 0xFFFFFFFF;
struct SecretChar {
    uint32_t value;
    std::string bytes;
};

std::vector<SecretChar> charsOf(const std::string& s) {
    std::vector<SecretChar> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t value = length == 1 ? c : length == 2 ? (c & 0x1Fu) : length == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool valid = length > 0 && i + (size_t)length <= s.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = (unsigned char)s[i + (size_t)k];
            valid = (next >> 6) == 2;
            value = (value << 6) | (next & 0x3Fu);
        }
        const size_t taken = valid ? (size_t)length : 1;
        out.push_back({valid ? value : kNotAChar, s.substr(i, taken)});
        i += taken;
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of `digits` hex digits at `at`, or -1.
long hexAt(const std::string& text, size_t at, size_t digits) {
    if (at + digits > text.size()) return -1;
    long value = 0;
    for (size_t k = 0; k < digits; ++k) {
        const int d = hexValue(text[at + k]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

bool startsWithNoCase(const std::string& text, size_t at, const char* word) {
    for (size_t k = 0; word[k]; ++k)
        if (at + k >= text.size() || std::tolower((unsigned char)text[at + k]) != word[k]) return false;
    return true;
}

// Where each spelling of one character of the secret that starts at `at` ends. A
// character is spelled as a whole by an HTML entity (named, decimal or hex) or a JSON
// escape, and byte by byte as it is, as %XX (either case of hex) or, for a space, "+".
void spellingEnds(const std::string& text, size_t at, const SecretChar& c, std::vector<size_t>& ends) {
    std::vector<size_t> from = {at};
    for (char byte : c.bytes) {
        std::vector<size_t> next;
        for (size_t i : from) {
            if (i >= text.size()) continue;
            if (text[i] == byte) next.push_back(i + 1);
            if (text[i] == '%' && hexAt(text, i + 1, 2) == (unsigned char)byte) next.push_back(i + 3);
            if (text[i] == '+' && byte == ' ') next.push_back(i + 1);
        }
        from.swap(next);
    }
    ends.insert(ends.end(), from.begin(), from.end());
    if (c.value == kNotAChar || at + 1 >= text.size()) return;

    if (text[at] == '&') {
        // "&#39;", "&#x27;", "&amp;" and the like; the closing ";" may be left out, as pages do.
        auto withSemicolon = [&](size_t end) { ends.push_back(end < text.size() && text[end] == ';' ? end + 1 : end); };
        if (text[at + 1] == '#') {
            const bool isHex = at + 2 < text.size() && (text[at + 2] == 'x' || text[at + 2] == 'X');
            size_t i = at + (isHex ? 3 : 2);
            uint64_t value = 0;
            const size_t first = i;
            while (i < text.size() && i - first < 8 && (isHex ? hexValue(text[i]) >= 0 : std::isdigit((unsigned char)text[i]))) {
                value = value * (isHex ? 16 : 10) + (uint64_t)(isHex ? hexValue(text[i]) : text[i] - '0');
                ++i;
            }
            if (i > first && value == c.value) withSemicolon(i);
        } else {
            static const std::pair<const char*, uint32_t> named[] = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}, {"nbsp", 0xA0}};
            for (const auto& entity : named)
                if (entity.second == c.value && startsWithNoCase(text, at + 1, entity.first))
                    withSemicolon(at + 1 + std::strlen(entity.first));
        }
    }
    if (text[at] == '\\') {
        static const std::pair<char, uint32_t> escapes[] = {{'"', '"'},  {'\\', '\\'}, {'/', '/'}, {'b', '\b'},
                                                            {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'}};
        for (const auto& escape : escapes)
            if (text[at + 1] == escape.first && escape.second == c.value) ends.push_back(at + 2);
        if (text[at + 1] == 'u' || text[at + 1] == 'U') {
            const long unit = hexAt(text, at + 2, 4);
            if (unit >= 0 && (uint32_t)unit == c.value) ends.push_back(at + 6);
            // A character beyond the first plane, as a surrogate pair.
            if (unit >= 0xD800 && unit < 0xDC00 && at + 7 < text.size() && text[at + 6] == '\\' &&
                (text[at + 7] == 'u' || text[at + 7] == 'U')) {
                const long low = hexAt(text, at + 8, 4);
                if (low >= 0xDC00 && low < 0xE000 &&
                    0x10000 + (((uint32_t)unit - 0xD800) << 10) + ((uint32_t)low - 0xDC00) == c.value)
                    ends.push_back(at + 12);
            }
        }
    }
}

// The end of a spelling of the whole secret that starts at `at`, or npos. Each character
// may be spelled its own way; `failed` remembers (character, place) pairs that lead nowhere.
size_t secretEnd(const std::string& text, size_t at, const std::vector<SecretChar>& chars, size_t index,
                 std::vector<std::vector<size_t>>& failed) {
    if (index == chars.size()) return at;
    if (std::find(failed[index].begin(), failed[index].end(), at) != failed[index].end()) return std::string::npos;
    std::vector<size_t> ends;
    spellingEnds(text, at, chars[index], ends);
    std::sort(ends.rbegin(), ends.rend());   // the longest spelling first
    for (size_t end : ends) {
        const size_t whole = secretEnd(text, end, chars, index + 1, failed);
        if (whole != std::string::npos) return whole;
    }
    failed[index].push_back(at);
    return std::string::npos;
}
}  // namespace

std::string redactSecret(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    const std::vector<SecretChar> chars = charsOf(secret);
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        std::vector<std::vector<size_t>> failed(chars.size());
        const size_t end = secretEnd(text, at, chars, 0, failed);
        if (end != std::string::npos && end > at) {
            out += "***";
            at = end;
        } else {
            out += text[at++];
        }
    }
    return out;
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
    // -i: the login reply starts with its headers, whose status tells a redirect apart.
    args.insert(args.end(), {"--data-binary", "@-", "-i", "-o", loginReplyPath, base + kLoginPath, "--next"});
    args.insert(args.end(), each.begin(), each.end());
    if (!headersPath.empty()) args.insert(args.end(), {"-D", headersPath});
    args.push_back(base + queryPath);
    return args;
}

void Credentials::scrub() {
    download::scrub(email);
    download::scrub(password);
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
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        const int saved = errno;
        struct stat link, target;
        const bool isLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        if (saved == ENOENT && isLink) result.problem = name + " is a link to a file that does not exist.";
        else if (saved == ELOOP) result.problem = name + " is a link that leads round in a loop.";
        else if (saved == ENOENT) result.problem = needs;   // no file: the first start
        // A socket cannot be opened (ENXIO); anything else that is there is named as it is.
        else if (saved == ENXIO || (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)))
            result.problem = name + " is not a regular file.";
        else {
            errno = saved;
            result.problem = systemError("Cannot read " + name);
        }
        return result;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.problem = name + " is not a regular file.";
        return result;
    }
    if (st.st_size > kLargestCredentialsFile) {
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
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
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

std::string httpReplyBody(const std::string& reply, int* status) {
    *status = 0;
    size_t at = 0;
    // Each response's headers (an interim 1xx one first, perhaps), then the last one's body.
    while (reply.compare(at, 5, "HTTP/") == 0) {
        size_t end = reply.find("\r\n\r\n", at);
        size_t gap = 4;
        const size_t bare = reply.find("\n\n", at);
        if (end == std::string::npos || (bare != std::string::npos && bare < end)) {
            end = bare;
            gap = 2;
        }
        const std::string head = reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
        *status = httpStatusOfHeaders(head);
        if (end == std::string::npos) return "";
        at = end + gap;
        if (*status >= 200) break;
    }
    return reply.substr(at);
}

std::string fetchFailureReason(int waitStatus, const std::string& stderrTail, const std::string& loginReply,
                               const std::string& answerHead, bool isTleQuery, const std::string& secret,
                               int answerStatus, int loginStatus) {
    if (mentionsRateLimit(loginReply)) return kRateLimitReason;
    if (isRefusedLogin(loginReply)) return kLoginRefusedReason;
    // curl follows no redirect: the query then goes without a session and fails on its
    // own, but the login is what went wrong.
    if (loginStatus >= 300 && loginStatus < 400)
        return "The service answered the login with a redirect (HTTP " + std::to_string(loginStatus) + ").";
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
    // A signal does not say whose end it reports (a child CANCEL killed signals late, after
    // a new download began): a fetch is marked done only where its own pid is reaped.
    (void)signalNumber;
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
int systemLink(const char* from, const char* to) { return link(from, to); }
int systemRename(const char* from, const char* to) { return rename(from, to); }
int systemUnlink(const char* path) { return unlink(path); }

int systemCreateMarker(const char* path) {
    const UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return fd ? 0 : -1;
}

int syncOpened(const char* path, int flags) {
    UniqueFd fd(open(path, flags | O_CLOEXEC));
    if (!fd) return -1;
    const int result = fsync(fd.get());
    const int saved = errno;
    fd.reset();
    errno = saved;
    return result;
}
int systemSyncFile(const char* path) { return syncOpened(path, O_RDONLY); }
int systemSyncFolder(const char* path) { return syncOpened(path, O_RDONLY | O_DIRECTORY); }

const PairSteps kSystemSteps = {systemLink, systemRename, systemUnlink, systemCreateMarker, systemSyncFile,
                                systemSyncFolder};
std::atomic<const PairSteps*> currentSteps{&kSystemSteps};

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

std::string StoredPair::folder() const { return folderOf(first); }
std::string StoredPair::marker() const { return folder() + "/" + kReplacingMarker; }

const PairSteps& systemPairSteps() { return kSystemSteps; }
const PairSteps& pairSteps() { return *currentSteps.load(); }
void setPairSteps(const PairSteps* steps) { currentSteps.store(steps ? steps : &kSystemSteps); }

// While the marker is there, each document's state reads from its names alone: "*.part"
// is there until the new one is renamed in place, "*.old" holds the old one from before
// that until the marker goes. So a new document in place is one whose "*.part" is gone.
bool undoPairReplacement(const StoredPair& pair) {
    const PairSteps& steps = pairSteps();
    const std::string marker = pair.marker();
    if (!exists(marker)) return true;
    for (const std::string& doc : {pair.second, pair.first}) {
        const std::string part = doc + kPartSuffix, old = doc + kOldSuffix;
        // The new one back under its own name first, so a crash here leaves a state this reads again.
        if (!exists(part) && exists(doc) && steps.rename(doc.c_str(), part.c_str()) != 0) return false;
        if (exists(old) && steps.rename(old.c_str(), doc.c_str()) != 0) return false;
    }
    // The old names on disk before the marker that tells how to read them goes.
    if (steps.syncFolder(pair.folder().c_str()) != 0) return false;
    return steps.unlink(marker.c_str()) == 0 || errno == ENOENT;
}

bool settlePair(const StoredPair& pair) {
    if (!undoPairReplacement(pair)) return false;
    const PairSteps& steps = pairSteps();
    for (const std::string& doc : {pair.first, pair.second})
        for (const char* suffix : {kPartSuffix, kOldSuffix}) steps.unlink((doc + suffix).c_str());
    return true;
}

bool replacePair(const StoredPair& pair, const std::atomic<bool>* stop) {
    const PairSteps& steps = pairSteps();
    const std::string folder = pair.folder(), marker = pair.marker();
    auto stopped = [stop] {
        if (!stop || !stop->load()) return false;
        errno = ECANCELED;
        return true;
    };
    // Until the marker is written nothing is changed; from then on a failure puts the old pair back.
    auto putBack = [&pair] {
        const int saved = errno;
        undoPairReplacement(pair);
        errno = saved;
        return false;
    };

    // Only a pair that is about to replace the old one is flushed.
    for (const std::string& doc : {pair.first, pair.second})
        if (stopped() || steps.syncFile((doc + kPartSuffix).c_str()) != 0) return false;
    if (stopped()) return false;
    if (steps.createMarker(marker.c_str()) != 0) return false;
    if (steps.syncFolder(folder.c_str()) != 0 || stopped()) return putBack();

    for (const std::string& doc : {pair.first, pair.second}) {
        struct stat st;
        if (lstat(doc.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;   // no old document: nothing to keep
            return putBack();
        }
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return putBack();
        }
        // A second name for the old one; where the file system has no hard links, the old
        // one itself moves aside.
        const std::string old = doc + kOldSuffix;
        if (steps.link(doc.c_str(), old.c_str()) != 0 && steps.rename(doc.c_str(), old.c_str()) != 0)
            return putBack();
    }
    // The kept old ones on disk before the new ones take their names.
    if (steps.syncFolder(folder.c_str()) != 0 || stopped()) return putBack();
    for (const std::string& doc : {pair.first, pair.second})
        if (stopped() || steps.rename((doc + kPartSuffix).c_str(), doc.c_str()) != 0) return putBack();
    if (steps.syncFolder(folder.c_str()) != 0) return putBack();

    // The new pair is whole on disk: without the marker it is the pair in use.
    if (steps.unlink(marker.c_str()) != 0) return putBack();
    // The marker's removal on disk before the old ones go, or a crash could find it
    // without them.
    steps.syncFolder(folder.c_str());
    for (const std::string& doc : {pair.first, pair.second}) steps.unlink((doc + kOldSuffix).c_str());
    return true;
}

PairStore::PairStore(StoredPair pair) {
    auto run = [this, pair = std::move(pair)] {
        error_ = replacePair(pair, &stop_) ? 0 : errno;
        done_.store(true, std::memory_order_release);
    };
    try {
        thread_ = std::thread(run);
    } catch (const std::system_error&) {
        run();   // no thread to be had: store here and now
    }
}

PairStore::~PairStore() {
    requestStop();
    wait();
}

void PairStore::wait() {
    if (thread_.joinable()) thread_.join();
}

bool isCurlTemporaryName(const std::string& name) {
    // curl 7.88 writes its cookie jar to "<40 lower-case hex digits>.tmp" beside the jar
    // and renames it over the jar.
    constexpr size_t kHexDigits = 40;
    if (name.size() != kHexDigits + 4 || name.compare(kHexDigits, 4, ".tmp") != 0) return false;
    return std::all_of(name.begin(), name.begin() + kHexDigits,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

int removeCurlTemporaryFiles(const std::string& folder) {
    const UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) return 0;
    DIR* dir = fdopendir(dup(dirFd.get()));
    if (!dir) return 0;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (isCurlTemporaryName(entry->d_name)) names.push_back(entry->d_name);
    closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        struct stat st;
        // Only a regular file: never a link (or what it points to), a folder or a device.
        if (fstatat(dirFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            unlinkat(dirFd.get(), name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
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
