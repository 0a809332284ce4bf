// Why a fetch failed, in the words the start screen shows: the login reply, the query's
// answer and how the child ended, read after the child was reaped.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "AnswerLimits.h"
#include "FetchFailure.h"
#include "SecretRedaction.h"
#include "ofxJSONElement.h"

namespace download {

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

std::string loginReplyText(const std::string& loginReply, const std::string& secret, bool* withheld) {
    // An answer that may hold part of the password in any spelling gives none of its words.
    if (withheld) *withheld = false;
    const SecretPieces pieces(secret);
    const auto withhold = [&] {
        if (withheld) *withheld = true;
        return std::string();
    };
    if (pieces.repeatedIn(loginReply)) return withhold();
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
    // The decoded string and the line made of it are checked too: leaving out control
    // characters may join a run that the reply itself broke.
    if (pieces.repeatedIn(said) || pieces.repeatedIn(line)) return withhold();
    constexpr size_t kLongest = 100;
    if (line.size() > kLongest) line = line.substr(0, kLongest - 3) + "...";
    return line;
}

ProxySetting proxySettingFrom(const std::function<const char*(const char*)>& lookup) {
    ProxySetting proxy;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* value = lookup(name);
        if (!value || !*value) continue;
        proxy.variable = name;
        std::string rest = value;
        std::string scheme;
        const size_t sep = rest.find("://");
        if (sep != std::string::npos) {
            scheme = rest.substr(0, sep);
            std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                           [](unsigned char c) { return (char)std::tolower(c); });
            rest.erase(0, sep + 3);
        }
        // A user name and password stand before the last "@": nothing of them is kept.
        const size_t at = rest.rfind('@');
        if (at != std::string::npos) rest.erase(0, at + 1);
        rest = rest.substr(0, rest.find_first_of("/?#"));
        size_t colon = rest.find(':');
        if (!rest.empty() && rest[0] == '[') {
            const size_t close = rest.find(']');
            proxy.host = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            colon = close != std::string::npos && rest.compare(close + 1, 1, ":") == 0 ? close + 1 : std::string::npos;
        } else {
            proxy.host = rest.substr(0, colon);
        }
        proxy.port = colon != std::string::npos ? std::atoi(rest.c_str() + colon + 1) : scheme == "https" ? 443 : 1080;
        // One short printable line for the start screen.
        for (unsigned char c : rest)
            if (c > 0x20 && c < 0x7f) proxy.address += (char)c;
        if (proxy.address.size() > 100) proxy.address = proxy.address.substr(0, 97) + "...";
        break;
    }
    return proxy;
}

ProxySetting proxySettingFromEnvironment() {
    return proxySettingFrom([](const char* name) { return std::getenv(name); });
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

// The last line of curl's that starts with `mark`: what follows it, up to the line's end.
std::string afterLast(const std::string& text, const std::string& mark) {
    const size_t at = text.rfind(mark);
    if (at == std::string::npos) return "";
    const size_t from = at + mark.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

bool sameHost(const std::string& a, const std::string& b) {
    return !a.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// curl could not reach the proxy its environment names: it could not resolve the proxy
// (exit 5), or its error line names the proxy's host as the one it could not resolve (a
// SOCKS proxy, exit 6) or its host and port as the ones it could not connect to (exit 7).
bool isProxyUnreachable(int code, const std::string& stderrTail, const ProxySetting& proxy) {
    if (proxy.variable.empty()) return false;
    if (code == 5) return true;
    if (code == 6) return sameHost(afterLast(stderrTail, "Could not resolve host: "), proxy.host);
    if (code != 7) return false;
    // "Failed to connect to 127.0.0.1 port 3128 after 5 ms: Couldn't connect to server"
    const std::string target = afterLast(stderrTail, "Failed to connect to ");
    const size_t port = target.find(" port ");
    return port != std::string::npos && sameHost(target.substr(0, port), proxy.host) &&
           std::atoi(target.c_str() + port + 6) == proxy.port;
}

std::string proxyReason(const ProxySetting& proxy) {
    if (proxy.address.empty()) return "The proxy that " + proxy.variable + " names cannot be reached.";
    return "The proxy " + proxy.address + " (" + proxy.variable + ") cannot be reached.";
}

// The limit an answer met: a lower file size limit already in force (ulimit -f) is named
// as such, not as the largest answer kept.
std::string sizeLimitReason(const ChildSettings& child) {
    const uint64_t largest = child.answerLimit ? child.answerLimit : answerLimit();
    if (child.fileSizeLimit && child.fileSizeLimit < largest) return fileSizeLimitReason(child.fileSizeLimit);
    return answerTooLargeReason(largest);
}
}  // namespace

std::string describeChildFailure(int waitStatus, const std::string& stderrTail, const ChildSettings& child) {
    // The file size limit stops a curl whose answer grows past it.
    if (WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGXFSZ) return sizeLimitReason(child);
    if (WIFSIGNALED(waitStatus))
        return "The download process was ended by signal " + std::to_string(WTERMSIG(waitStatus)) + ".";
    if (!WIFEXITED(waitStatus)) return "The download process ended abnormally.";
    const int code = WEXITSTATUS(waitStatus);
    if (isProxyUnreachable(code, stderrTail, child.proxy)) return proxyReason(child.proxy);
    switch (code) {
    case 0: return "";
    case kExitCurlNotStarted: return "curl is not installed (not found on PATH).";
    case kExitChildLost: return "The download process was lost.";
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
        if (stderrTail.find("Operation too slow") != std::string::npos) return kTooSlowReason;
        return "The service did not answer in time.";
    case 35: return "The secure connection to the service failed.";
    case 51:
    case 60:
        // OpenSSL's words, as curl writes them, for a certificate outside its dates.
        if (stderrTail.find("certificate has expired") != std::string::npos ||
            stderrTail.find("certificate is not yet valid") != std::string::npos)
            return kCertificateTimeReason;
        return "The service's certificate is not trusted.";
    case 58:
    case 77: return "Cannot read the CA certificates (CURL_CA_BUNDLE).";
    case 18:
    case 52:
    case 55:
    case 56:
    case 92: return "The connection broke off during the download.";
    case 23: return "Could not write the downloaded data to disk.";
    case 26: return "curl could not read the login form.";
    case kCurlExitOutOfMemory: return "curl ran out of memory.";
    // curl refuses an answer that announces more than its --max-filesize, the same limit.
    case kCurlExitTooLarge: return sizeLimitReason(child);
    default: return "curl failed with exit status " + std::to_string(code) + ".";
    }
}

bool areHeadersCutShort(const std::string& reply) {
    return reply.compare(0, 5, "HTTP/") == 0 && reply.find("\r\n\r\n") == std::string::npos &&
           reply.find("\n\n") == std::string::npos;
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
                               int answerStatus, int loginStatus, const ChildSettings& child) {
    if (mentionsRateLimit(loginReply)) return kRateLimitReason;
    if (isRefusedLogin(loginReply)) return kLoginRefusedReason;
    // curl follows no redirect: the query then goes without a session and fails on its
    // own, but the login is what went wrong.
    if (loginStatus >= 300 && loginStatus < 400)
        return "The service answered the login with a redirect (HTTP " + std::to_string(loginStatus) + ").";
    const bool isList = looksLikeJsonArray(answerHead);
    if (!isList && mentionsRateLimit(answerHead)) return kRateLimitReason;
    const std::string failure = describeChildFailure(waitStatus, stderrTail, child);
    if (!failure.empty()) {
        // An HTTP error after a login that said something other than a plain success:
        // the login's own words tell the user more than the status does.
        const bool isHttpError = WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 22;
        if (!isHttpError) return failure;
        bool withheld = false;
        const std::string said = loginReplyText(loginReply, secret, &withheld);
        // A server error (5xx) is the service failing on the login, not refusing it.
        if (loginStatus >= 500 && loginStatus < 600) {
            const std::string failed = "The service failed on the login (HTTP " + std::to_string(loginStatus) + ")";
            if (withheld) return failed + ", and its answer may hold part of the password, so it is not shown.";
            return said.empty() ? failure : failed + ": " + said;
        }
        if (withheld) return kRepeatedPasswordReason;
        return said.empty() ? failure : "The service refused the login: " + said;
    }
    // curl follows no redirect: its answer is a page about the move, not the document.
    if (answerStatus >= 300 && answerStatus < 400)
        return "The service answered with a redirect (HTTP " + std::to_string(answerStatus) + ").";
    if (!isList)
        return isTleQuery ? "The element-set answer is not a JSON list." : "The catalogue answer is not a JSON list.";
    return "";
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno) + "."; }

}  // namespace download
