// What the download says and leaves: the password hidden in every spelling a service
// may echo, reasons that say what happened (a login answered with a redirect, an
// auth.json that is a dangling link or a socket, a font file that is no font), curl's
// cookie-jar temporary file cleared at start, and a fetch marked done only when its
// own child is reaped.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_harness.h"
#include "scoped_env.h"
#include "standin_process.h"
#include "test_files.h"
#include "stored_files.h"
#include "wait_until.h"
#include "AnswerLimits.h"
#include "Credentials.h"
#include "FetchFailure.h"
#include "FolderLock.h"
#include "SecretRedaction.h"
#include "ServiceRequest.h"
#include "StoredDocuments.h"

namespace {

using namespace download;

int exited(int code) { return code << 8; }

// ---------------------------------------------------------------- the password's spellings

// Spellings of a text as services, proxies and pages write what was posted, each made
// here on its own rather than with the program's encoder.
std::vector<uint32_t> codePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t v = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n; ++k) v = (v << 6) | ((unsigned char)s[i + (size_t)k] & 0x3F);
        out.push_back(v);
        i += (size_t)n;
    }
    return out;
}

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

std::string percent(const std::string& s, const char* hex, bool plusForSpace, bool everyByte = false) {
    std::string out;
    for (unsigned char c : s) {
        if (plusForSpace && c == ' ') out += '+';
        else if (!everyByte && unreserved(c)) out += (char)c;
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

// Every byte as %XX, the hex of alternate bytes in the other case.
std::string percentMixedCase(const std::string& s) {
    std::string out;
    bool upper = false;
    for (unsigned char c : s) {
        const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        out += {'%', hex[c >> 4], hex[c & 15]};
        upper = !upper;
    }
    return out;
}

std::string html(const std::string& s, const char* apostrophe) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += apostrophe; break;
        default: out += c;
        }
    }
    return out;
}

// Every character that is not a letter or digit as a numeric entity.
std::string htmlNumeric(const std::string& s, bool hex) {
    std::string out;
    for (uint32_t v : codePoints(s)) {
        if (v < 0x80 && std::isalnum((int)v)) {
            out += (char)v;
            continue;
        }
        char entity[16];
        std::snprintf(entity, sizeof entity, hex ? "&#x%X;" : "&#%u;", (unsigned)v);
        out += entity;
    }
    return out;
}

// As a JSON string's content: \" \\ \/, and everything beyond ASCII as \uXXXX.
std::string json(const std::string& s) {
    std::string out;
    for (uint32_t v : codePoints(s)) {
        char unit[16];
        if (v == '"') out += "\\\"";
        else if (v == '\\') out += "\\\\";
        else if (v == '/') out += "\\/";
        else if (v < 0x80) out += (char)v;
        else if (v < 0x10000) {
            std::snprintf(unit, sizeof unit, "\\u%04x", (unsigned)v);
            out += unit;
        } else {
            std::snprintf(unit, sizeof unit, "\\u%04X\\u%04X", 0xD800 + ((unsigned)(v - 0x10000) >> 10),
                          0xDC00 + ((unsigned)(v - 0x10000) & 0x3FF));
            out += unit;
        }
    }
    return out;
}

// A login refused with HTTP 401 whose text repeats the password in one spelling or
// another: the reason on the start screen (and in the log) says that the answer may hold
// part of the password and shows none of the service's words.
TEST(DownloadPasswordSpellings, NoSpellingOfThePasswordReachesTheReason) {
    const std::string http401 = "curl: (22) The requested URL returned error: 401\n";
    const std::vector<std::string> passwords = {
        "correct horse battery staple", "p&ss<w>rd", "say \"hi\" \\ now", "caf\xC3\xA9 \xF0\x9F\x9A\x80 x",
        "a+b%20c d", "it's/1",
    };
    struct Spelling {
        const char* name;
        std::function<std::string(const std::string&)> spell;
        bool inJsonObject = false;   // the reply is {"error":"..."} rather than plain text
    };
    const Spelling spellings[] = {
        {"as it is", [](const std::string& p) { return p; }},
        {"percent-encoded, %20", [](const std::string& p) { return percent(p, "0123456789ABCDEF", false); }},
        {"percent-encoded, lower-case hex", [](const std::string& p) { return percent(p, "0123456789abcdef", false); }},
        {"form-encoded, + for a space", [](const std::string& p) { return percent(p, "0123456789ABCDEF", true); }},
        {"every byte, hex in both cases", percentMixedCase},
        {"HTML, &#39;", [](const std::string& p) { return html(p, "&#39;"); }},
        {"HTML, &#x27;", [](const std::string& p) { return html(p, "&#x27;"); }},
        {"HTML, &apos;", [](const std::string& p) { return html(p, "&apos;"); }},
        {"HTML, decimal entities", [](const std::string& p) { return htmlNumeric(p, false); }},
        {"HTML, hex entities", [](const std::string& p) { return htmlNumeric(p, true); }},
        {"JSON-escaped in a JSON reply", json, true},
        {"JSON-escaped in a plain-text reply", json},
        {"double percent-encoded",
         [](const std::string& p) {
             std::string twice;
             for (char c : percent(p, "0123456789ABCDEF", false)) twice += c == '%' ? std::string("%25") : std::string(1, c);
             return twice;
         }},
        {"upper-cased",
         [](const std::string& p) {
             std::string upper = p;
             for (char& c : upper) c = (char)std::toupper((unsigned char)c);
             return upper;
         }},
        {"cut short", [](const std::string& p) { return p.substr(0, 5) + "..."; }},
        {"wrapped over two lines", [](const std::string& p) { return p.substr(0, p.size() / 2) + "\n" + p.substr(p.size() / 2); }},
    };
    for (const std::string& pw : passwords) {
        for (const Spelling& s : spellings) {
            SCOPED_TRACE(pw + " / " + s.name);
            const std::string spelled = s.spell(pw);
            const std::string reply = s.inJsonObject ? "{\"error\":\"Wrong password " + spelled + " for you\"}"
                                                     : "Wrong password " + spelled + " for you\n";
            EXPECT_EQ(fetchFailureReason(exited(22), http401, reply, "", false, pw), kRepeatedPasswordReason);
            // The same reply as curl writes it, its headers first.
            int status = 0;
            const std::string body =
                httpReplyBody("HTTP/1.1 401 Unauthorized\r\nContent-Type: text/plain\r\n\r\n" + reply, &status);
            EXPECT_EQ(status, 401);
            EXPECT_EQ(fetchFailureReason(exited(22), http401, body, "", false, pw, 0, status), kRepeatedPasswordReason);
        }
    }
    // PHP's htmlentities on a UTF-8 password, and a Latin-1 echo of it.
    const std::string gruesse = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln";
    for (const std::string& echo : {std::string("Gr&uuml;&szlig;e aus K&ouml;ln"), std::string("Gr\xFC\xDF" "e aus K\xF6ln")})
        EXPECT_EQ(fetchFailureReason(exited(22), http401, "Wrong password " + echo, "", false, gruesse),
                  kRepeatedPasswordReason)
            << echo;
    // Words that share no run of four characters with the password are shown.
    EXPECT_EQ(fetchFailureReason(exited(22), http401, "Wrong password for you", "", false, "correct horse"),
              "The service refused the login: Wrong password for you");
}

// An answer that shares a run of 4 characters with the password without repeating it
// ("again" in a password and in "try again later"), or only once the line shown is made
// of it: its words are withheld, and the reason says that they may hold part of the
// password rather than that the password was repeated. Without a run in common the words
// are shown.
TEST(DownloadPasswordSpellings, AnAnswerThatMayHoldPartOfThePasswordIsWithheldAndSaidToBe) {
    const std::string http401 = "curl: (22) The requested URL returned error: 401\n";
    struct Case {
        const char* name;
        std::string reply, password;
        bool withheld;
        std::string shown;   // the words shown when they are not withheld
    };
    const Case cases[] = {
        {"ordinary words the password holds", "Too many requests, try again later.", "once-again-42", true, ""},
        {"the same words as a JSON message", R"({"message":"Too many requests, try again later."})", "once-again-42",
         true, ""},
        {"a run joined when the line leaves out a control character", "Wrong password ab\x7f" "cd", "abcd", true, ""},
        {"the same as a JSON escape", R"({"error":"Wrong password ab\u007fcd"})", "abcd", true, ""},
        {"no run in common", "Too many requests, try again later.", "correct horse", false,
         "Too many requests, try again later."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool withheld = !c.withheld;
        EXPECT_EQ(loginReplyText(c.reply, c.password, &withheld), c.shown);
        EXPECT_EQ(withheld, c.withheld);
        const std::string reason = fetchFailureReason(exited(22), http401, c.reply, "", false, c.password);
        if (c.withheld) {
            EXPECT_EQ(reason,
                      "The service refused the login, and its answer may hold part of the password, so it is not shown.");
            EXPECT_EQ(reason, kRepeatedPasswordReason);
        } else {
            EXPECT_EQ(reason, "The service refused the login: " + c.shown);
        }
    }
}

// ---------------------------------------------------------------- reasons that say what happened

// A login answered with a redirect (a captive portal, a moved service): curl follows
// none, so the query goes without a session and fails with HTTP 500, but what went
// wrong is the login. The reply holds the login's headers (curl -i).
TEST(DownloadReasons, ALoginAnsweredWithARedirectIsNamed) {
    const std::string http500 = "curl: (22) The requested URL returned error: 500\n";
    const std::string list = R"([{"OBJECT_ID":"1998-067A"}])";
    struct Case {
        const char* name;
        int status;
        std::string tail, loginReply, answer;
        const char* reason;
    };
    const Case cases[] = {
        {"302 to a portal", exited(22), http500,
         "HTTP/1.1 302 Found\r\nLocation: https://portal.invalid/login\r\n\r\n<html>Moved</html>", "",
         "The service answered the login with a redirect (HTTP 302)."},
        {"301 over HTTP/2", exited(22), http500, "HTTP/2 301 \r\nlocation: https://x.invalid/\r\n\r\n", "",
         "The service answered the login with a redirect (HTTP 301)."},
        {"307 after an interim answer", exited(22), http500,
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 307 Temporary Redirect\r\nLocation: /x\r\n\r\n", "",
         "The service answered the login with a redirect (HTTP 307)."},
        {"a good login", exited(0), "", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nSet-Cookie: c=1\r\n\r\n", list,
         ""},
        {"refused credentials", exited(22), http500, "HTTP/1.1 200 OK\r\n\r\n{\"Login\":\"Failed\"}", "",
         kLoginRefusedReason},
        {"an error page at the login", exited(22), http500,
         "HTTP/1.1 500 Internal Server Error\r\n\r\n<html>oops</html>", "", "The service answered with HTTP error 500."},
        {"a reply without headers", exited(22), http500, "Account locked", "",
         "The service refused the login: Account locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int loginStatus = 0;
        const std::string body = httpReplyBody(c.loginReply, &loginStatus);
        EXPECT_EQ(fetchFailureReason(c.status, c.tail, body, c.answer, false, "", 0, loginStatus), c.reason);
    }
}

// A login answered with a server error (5xx) and words of the service's: the service
// failed on the login, it did not refuse it. Its words are shown under the same rule as a
// refusal's: none when they may hold part of the password. The replies are as curl 7.88
// writes them (-i, --fail-with-body: the headers, then the body), and so is its error line.
TEST(DownloadReasons, ALoginThatFailedWithAServerErrorIsNoRefusal) {
    const auto httpError = [](int status) {
        return "\r100    53  100    32  100    21   1963   1288 --:--:-- --:--:-- --:--:--  3312\n"
               "curl: (22) The requested URL returned error: " + std::to_string(status) + "\n";
    };
    const auto reply = [](const std::string& statusLine, const std::string& type, const std::string& body) {
        return "HTTP/1.0 " + statusLine + "\r\nServer: BaseHTTP/0.6 Python/3.11.7\r\n"
               "Date: Tue, 15 Dec 2026 14:03:22 GMT\r\nContent-Type: " + type + "\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const std::string password = "correct horse battery";
    struct Case {
        const char* name;
        int status;   // the HTTP status curl ended on
        std::string loginReply;
        std::string reason;
    };
    const Case cases[] = {
        {"500 with text", 500, reply("500 Internal Server Error", "text/plain", "Database unavailable, try later\n"),
         "The service failed on the login (HTTP 500): Database unavailable, try later"},
        {"503 with a JSON error", 503,
         reply("503 Service Unavailable", "application/json", R"({"error":"Down for maintenance until 14:00"})"),
         "The service failed on the login (HTTP 503): Down for maintenance until 14:00"},
        {"500 whose words may hold part of the password", 500,
         reply("500 Internal Server Error", "text/plain", "Cannot check password correct horse battery now"),
         "The service failed on the login (HTTP 500), and its answer may hold part of the password, so it is not "
         "shown."},
        {"502 with an HTML page says the status alone", 502,
         reply("502 Bad Gateway", "text/html", "<html><body>Bad Gateway</body></html>"),
         "The service answered with HTTP error 502."},
        {"500 with the rate-limit text", 500,
         reply("500 Internal Server Error", "application/json",
               R"({"error":"You've violated your query rate limit. Please wait."})"),
         kRateLimitReason},
        {"401 with text is a refusal", 401, reply("401 Unauthorized", "text/plain", "Wrong password\n"),
         "The service refused the login: Wrong password"},
        {"403 with text is a refusal", 403, reply("403 Forbidden", "text/plain", "Account locked"),
         "The service refused the login: Account locked"},
        {"401 whose words may hold part of the password", 401,
         reply("401 Unauthorized", "text/plain", "Wrong password correct horse battery"), kRepeatedPasswordReason},
        // A login answered 200 with words: the query, sent without a session, got the 500.
        {"200 with text, then the query's 500", 500, reply("200 OK", "text/plain", "Account disabled"),
         "The service refused the login: Account disabled"},
        // Without its headers the login's status is unknown.
        {"words without headers", 500, "Account locked", "The service refused the login: Account locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int loginStatus = 0;
        const std::string body = httpReplyBody(c.loginReply, &loginStatus);
        const std::string reason =
            fetchFailureReason(exited(22), httpError(c.status), body, "", false, password, 0, loginStatus);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(reason.find("horse"), std::string::npos);
    }
}

// The curl the program runs writes the login's headers into its reply, so the status
// above is there to read.
TEST(DownloadReasons, CurlWritesTheLoginsHeadersIntoItsReply) {
    const std::vector<std::string> args =
        curlArguments("https://h.example", kSatcatQueryPath, "/w/cookies.txt", "/w/S.json.login");
    const auto next = std::find(args.begin(), args.end(), "--next");
    ASSERT_NE(next, args.end());
    EXPECT_EQ(std::count(args.begin(), next, "-i"), 1);
    EXPECT_EQ(std::count(next, args.end(), "-i"), 0);   // the query's body is the document alone
}

// The whole road with the real curl: a stand-in service whose login answers with a
// redirect to a portal.
class RedirectingService {
public:
    RedirectingService() {
        const std::string make = "bash " + std::string(LUMORA_SOURCE_DIR) + "/tools/make_test_ca.sh " + dir_ + " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        writeFile(dir_ + "/credentials.json", R"({"email": "someone@example.org", "password": "not-a-secret"})");
        writeFile(dir_ + "/list.json", R"([{"OBJECT_ID":"1998-067A","APOGEE":"422"}])");
        service_ = std::make_unique<StandInProcess>(
            std::vector<std::string>{"--cert", dir_ + "/server.pem", "--key", dir_ + "/server.key", "--credentials",
                                     dir_ + "/credentials.json", "--satcat", dir_ + "/list.json", "--gp",
                                     dir_ + "/list.json", "--quiet", "--fail-mode", "redirect", "--fail-on", "login"},
            dir_ + "/port");
    }
    int port() const { return service_ ? service_->port() : 0; }
    std::string caBundle() const { return dir_ + "/ca.pem"; }

private:
    // Declared first so that it goes last: the stand-in is stopped before its folder
    // (certificates, credentials, documents) is removed.
    const TempFolder folder_;
    const std::string dir_ = folder_.path();
    std::unique_ptr<StandInProcess> service_;
};

TEST(DownloadReasons, ARedirectedLoginIsNamedOnTheWholeRoad) {
    RedirectingService service;
    ASSERT_GT(service.port(), 0) << "the stand-in did not start";
    AppHarness h(AppHarness::Options::withoutData());
    writeFile("auth.json", R"({"email": "someone@example.org", "password": "not-a-secret"})");
    chmod("auth.json", 0600);
    ScopedEnv ca("CURL_CA_BUNDLE", service.caBundle());
    ScopedEnv url("SPACETRACK_URL", "https://127.0.0.1:" + std::to_string(service.port()));
    ASSERT_TRUE(h.runDownload());
    EXPECT_EQ(h->startScreen.downloadFailureReason, "The service answered the login with a redirect (HTTP 302).");
}

// An answer stopped for its size names the limit it met: a file size limit that ulimit -f
// set below the answer limit is that limit, not "larger than 1 GB". curl 7.88 writes no
// error line when SIGXFSZ ends it (its meter is the tail), and "Maximum file size exceeded"
// when it refuses an answer announced longer than its --max-filesize, which is the same
// limit.
TEST(DownloadReasons, AnAnswerStoppedForItsSizeNamesTheLimitItMet) {
    const std::string meter =
        "  % Total    % Received % Xferd  Average Speed   Time    Time     Time  Current\n"
        "                                 Dload  Upload   Total   Spent    Left  Speed\n"
        "\r  0     0    0     0    0     0      0      0 --:--:-- --:--:-- --:--:--     0";
    const std::string refused = meter + "\ncurl: (63) Maximum file size exceeded\n";
    const std::string list = R"([{"OBJECT_ID":"2000-001A","APOGEE":"500"},)";
    const uint64_t GB = 1ull << 30, MB = 1ull << 20, kB = 1ull << 10;
    struct Case {
        const char* name;
        int status;
        std::string tail;
        ChildSettings child;
        std::string reason;
    };
    const std::string ulimit10MB = "The answer reached this program's file size limit (10 MB, set by ulimit -f) and was not kept.";
    const Case cases[] = {
        {"ulimit -f 10240, the answer grew past it", SIGXFSZ, meter, {GB, 10 * MB}, ulimit10MB},
        {"ulimit -f 10240, the answer announced more", exited(kCurlExitTooLarge), refused, {GB, 10 * MB}, ulimit10MB},
        {"ulimit -f 3, in kB", SIGXFSZ, meter, {GB, 3 * kB},
         "The answer reached this program's file size limit (3 kB, set by ulimit -f) and was not kept."},
        {"a hard limit of 1000 bytes", SIGXFSZ, meter, {GB, 1000},
         "The answer reached this program's file size limit (1000 bytes, set by ulimit -f) and was not kept."},
        {"a ulimit below the test's answer limit", SIGXFSZ, meter, {64 * kB, 32 * kB},
         "The answer reached this program's file size limit (32 kB, set by ulimit -f) and was not kept."},
        {"no lower limit, the answer grew past 1 GB", SIGXFSZ, meter, {GB, GB}, answerTooLargeReason(GB)},
        {"no lower limit, the answer announced more", exited(kCurlExitTooLarge), refused, {GB, GB},
         "The service's answer is larger than 1 GB and was not kept."},
        {"a ulimit of exactly the answer limit is the answer limit", SIGXFSZ, meter, {GB, GB},
         "The service's answer is larger than 1 GB and was not kept."},
        {"the test's answer limit", SIGXFSZ, meter, {64 * kB, 64 * kB},
         "The service's answer is larger than 64 kB and was not kept."},
        {"the child's limit unknown", SIGXFSZ, meter, {GB, 0}, "The service's answer is larger than 1 GB and was not kept."},
        {"another signal under a lower limit", SIGKILL, meter, {GB, 10 * MB}, "The download process was ended by signal 9."},
        {"an HTTP error under a lower limit", exited(22), "curl: (22) The requested URL returned error: 500\n",
         {GB, 10 * MB}, "The service answered with HTTP error 500."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeChildFailure(c.status, c.tail, c.child), c.reason);
        for (const bool isTle : {false, true})
            EXPECT_EQ(fetchFailureReason(c.status, c.tail, "", list, isTle, "", 200, 200, c.child), c.reason);
    }
}

// curl 7.88's standard error when it refuses the service's certificate, after the meter:
// OpenSSL's words for the problem, then curl's own paragraph.
std::string certificateProblem(const std::string& problem) {
    return "  % Total    % Received % Xferd  Average Speed   Time    Time     Time  Current\n"
           "                                 Dload  Upload   Total   Spent    Left  Speed\n"
           "\r  0     0    0     0    0     0      0      0 --:--:-- --:--:-- --:--:--     0"
           "\r  0     0    0     0    0     0      0      0 --:--:-- --:--:-- --:--:--     0\n"
           "curl: (60) SSL certificate problem: " + problem + "\n"
           "More details here: https://curl.se/docs/sslcerts.html\n\n"
           "curl failed to verify the legitimacy of the server and therefore could not\n"
           "establish a secure connection to it. To learn more about this situation and\n"
           "how to fix it, please visit the web page mentioned above.\n";
}

// A certificate that curl finds expired or not yet valid is what every certificate looks
// like at a wrong clock (a computer set to 2001 or 2040): the reason says the clock may
// be wrong. One from an authority that is not trusted stays "not trusted".
TEST(DownloadReasons, ACertificateOutsideItsDatesPointsAtTheClock) {
    const std::string clock =
        "The service's certificate is not valid at this computer's time: the computer's clock may be wrong.";
    const std::string untrusted = "The service's certificate is not trusted.";
    struct Case {
        const char* name;
        int status;
        std::string tail;
        std::string reason;
    };
    const Case cases[] = {
        {"expired (the clock set ahead, to 2040)", exited(60), certificateProblem("certificate has expired"), clock},
        {"not yet valid (the clock set back, to 2001)", exited(60), certificateProblem("certificate is not yet valid"),
         clock},
        {"from an authority not trusted", exited(60), certificateProblem("unable to get local issuer certificate"),
         untrusted},
        {"self-signed", exited(60), certificateProblem("self-signed certificate"), untrusted},
        {"nothing said", exited(60), "", untrusted},
        {"the same words under another code", exited(35), certificateProblem("certificate has expired"),
         "The secure connection to the service failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeChildFailure(c.status, c.tail), c.reason);
        EXPECT_EQ(fetchFailureReason(c.status, c.tail, "", "", false), c.reason);
    }
    EXPECT_EQ(clock, kCertificateTimeReason);
}

// The whole road with the real curl: a stand-in whose certificate, signed by the trusted
// test authority, is out of its dates at this computer's time, as any certificate is at
// a clock set years off.
TEST(DownloadReasons, ACertificateOutsideItsDatesPointsAtTheClockOnTheWholeRoad) {
    const TempFolder folder;
    const std::string dir = folder.path();
    const std::string make = "bash " + std::string(LUMORA_SOURCE_DIR) + "/tools/make_test_ca.sh " + dir + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "tools/make_test_ca.sh failed";
    writeFile(dir + "/credentials.json", R"({"email": "someone@example.org", "password": "not-a-secret"})");
    writeFile(dir + "/list.json", R"([{"OBJECT_ID":"1998-067A","APOGEE":"422"}])");
    // openssl ca signs with the dates given: a certificate of 2000 (expired) and one of
    // 2039 (not yet valid).
    writeFile(dir + "/ca.cnf", "[ca]\ndefault_ca = test\n[test]\ndatabase = " + dir + "/index.txt\n"
                               "new_certs_dir = " + dir + "\nserial = " + dir + "/serial\ndefault_md = sha256\n"
                               "policy = any\nunique_subject = no\nx509_extensions = server\n"
                               "[any]\ncommonName = supplied\n"
                               "[server]\nbasicConstraints = critical,CA:FALSE\nextendedKeyUsage = serverAuth\n"
                               "subjectAltName = IP:127.0.0.1,DNS:localhost\n");
    writeFile(dir + "/serial", "1000\n");
    const std::string request = "openssl req -new -key " + dir + "/server.key -subj /CN=localhost -out " + dir +
                                "/server.csr >/dev/null 2>&1";
    ASSERT_EQ(std::system(request.c_str()), 0);
    struct Case {
        const char* name;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"expired", "20000101000000Z", "20010101000000Z"},
        {"not yet valid", "20390101000000Z", "20400101000000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cert = dir + "/" + c.start + ".pem";
        writeFile(dir + "/index.txt", "");
        const std::string sign = "openssl ca -batch -notext -config " + dir + "/ca.cnf -cert " + dir + "/ca.pem -keyfile " +
                                 dir + "/ca.key -in " + dir + "/server.csr -startdate " + c.start + " -enddate " +
                                 c.end + " -out " + cert + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(sign.c_str()), 0) << sign;
        const StandInProcess service({"--cert", cert, "--key", dir + "/server.key", "--credentials",
                                      dir + "/credentials.json", "--satcat", dir + "/list.json", "--gp",
                                      dir + "/list.json", "--quiet"},
                                     dir + "/" + c.start + ".port");
        ASSERT_GT(service.port(), 0) << "the stand-in did not start";
        AppHarness h(AppHarness::Options::withoutData());
        writeFile("auth.json", R"({"email": "someone@example.org", "password": "not-a-secret"})");
        chmod("auth.json", 0600);
        ScopedEnv ca("CURL_CA_BUNDLE", dir + "/ca.pem");
        ScopedEnv url("SPACETRACK_URL", service.url());
        ASSERT_TRUE(h.runDownload());
        EXPECT_EQ(h->startScreen.downloadFailureReason, kCertificateTimeReason);
    }
}

// A proxy that cannot be reached is named, with the setting it came from, and never with
// its user name or password: curl 7.88 says "Could not resolve proxy" (exit 5), names a
// SOCKS proxy's host as the one it could not resolve (exit 6), and names the proxy's host
// and port as the ones it could not connect to (exit 7). A service that cannot be reached
// while a proxy is set but not used (no_proxy) is still the service. The tails are what
// curl wrote, the meter first.
TEST(DownloadReasons, AProxyThatCannotBeReachedIsNamed) {
    const std::string meter = "  % Total    % Received % Xferd  Average Speed   Time    Time     Time  Current\n"
                              "                                 Dload  Upload   Total   Spent    Left  Speed\n"
                              "\r  0     0    0     0    0     0      0      0 --:--:-- --:--:-- --:--:--     0";
    const auto unresolvedProxy = [&](const std::string& host) {
        return meter + "curl: (5) Could not resolve proxy: " + host + "\n";
    };
    const auto unresolvedHost = [&](const std::string& host) {
        return meter + "curl: (6) Could not resolve host: " + host + "\n";
    };
    const auto notConnected = [&](const std::string& host, int port) {
        return meter + "\r  0     0    0     0    0     0      0      0 --:--:-- --:--:-- --:--:--     0\n"
                       "curl: (7) Failed to connect to " + host + " port " + std::to_string(port) +
               " after 5 ms: Couldn't connect to server\n";
    };
    const std::string down = "Could not connect: service down or unreachable.";
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        int code;
        std::string tail, reason;
    };
    const Case cases[] = {
        {"https_proxy, not resolved", {{"https_proxy", "http://proxy.example:3128"}}, 5,
         unresolvedProxy("proxy.example"), "The proxy proxy.example:3128 (https_proxy) cannot be reached."},
        {"with a user name and password", {{"https_proxy", "http://someone:pa55word@proxy.example:3128/"}}, 5,
         unresolvedProxy("proxy.example"), "The proxy proxy.example:3128 (https_proxy) cannot be reached."},
        {"with an @ in the password", {{"https_proxy", "http://some%40one:pa@55word@proxy.example:3128"}}, 5,
         unresolvedProxy("proxy.example"), "The proxy proxy.example:3128 (https_proxy) cannot be reached."},
        {"HTTPS_PROXY, refused", {{"HTTPS_PROXY", "http://127.0.0.1:3128"}}, 7, notConnected("127.0.0.1", 3128),
         "The proxy 127.0.0.1:3128 (HTTPS_PROXY) cannot be reached."},
        {"all_proxy without a scheme or port (1080)", {{"all_proxy", "someone:pa55word@127.0.0.1"}}, 7,
         notConnected("127.0.0.1", 1080), "The proxy 127.0.0.1 (all_proxy) cannot be reached."},
        {"an https:// proxy without a port (443)", {{"ALL_PROXY", "https://[::1]"}}, 7, notConnected("::1", 443),
         "The proxy [::1] (ALL_PROXY) cannot be reached."},
        {"a SOCKS proxy, not resolved", {{"all_proxy", "socks5://Proxy.Example:1080"}}, 6,
         unresolvedHost("Proxy.Example"), "The proxy Proxy.Example:1080 (all_proxy) cannot be reached."},
        {"https_proxy before HTTPS_PROXY", {{"https_proxy", "http://a.example:1"}, {"HTTPS_PROXY", "http://b.example:2"}},
         5, unresolvedProxy("a.example"), "The proxy a.example:1 (https_proxy) cannot be reached."},
        {"an empty https_proxy is not set", {{"https_proxy", ""}, {"all_proxy", "http://127.0.0.1:3128"}}, 7,
         notConnected("127.0.0.1", 3128), "The proxy 127.0.0.1:3128 (all_proxy) cannot be reached."},
        {"no proxy set: the service is down", {}, 7, notConnected("127.0.0.1", 9), down},
        {"a proxy not used (no_proxy): the service is down", {{"https_proxy", "http://127.0.0.1:3128"}}, 7,
         notConnected("127.0.0.1", 9), down},
        {"a proxy on the service's host, another port", {{"https_proxy", "http://127.0.0.1:3128"}}, 7,
         notConnected("127.0.0.1", 31280), down},
        {"a proxy set, the service's host unknown", {{"https_proxy", "http://proxy.example:3128"}}, 6,
         unresolvedHost("www.example.org"), "Unknown host: check SPACETRACK_URL and network."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildSettings child;
        child.proxy = proxySettingFrom([&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(describeChildFailure(exited(c.code), c.tail, child), c.reason);
        EXPECT_EQ(fetchFailureReason(exited(c.code), c.tail, "", "", false, "", 0, 0, child), c.reason);
        for (const char* secret : {"someone", "pa55word", "55word", "some%40one"})
            EXPECT_EQ(c.reason.find(secret), std::string::npos) << secret;
    }
}

// The whole road with the real curl: https_proxy names a proxy, with a user name and
// password, on a port of this computer's where nothing listens.
TEST(DownloadReasons, AProxyThatCannotBeReachedIsNamedOnTheWholeRoad) {
    // A port bound and not listening refuses every connection while the test runs.
    const UniqueFd closed(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(closed);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(closed.get(), (sockaddr*)&address, sizeof address), 0);
    ASSERT_EQ(getsockname(closed.get(), (sockaddr*)&address, &length), 0);
    const std::string proxy = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    AppHarness h(AppHarness::Options::withoutData());
    writeFile("auth.json", R"({"email": "someone@example.org", "password": "not-a-secret"})");
    chmod("auth.json", 0600);
    ScopedEnv url("SPACETRACK_URL", "https://127.0.0.1:9");
    ScopedEnv https("https_proxy", "http://proxyuser:pr0xy-pa55@" + proxy + "/");
    ScopedEnv upper("HTTPS_PROXY", nullptr);
    ScopedEnv noProxy("no_proxy", nullptr);
    ScopedEnv noProxyUpper("NO_PROXY", nullptr);
    ASSERT_TRUE(h.runDownload());
    EXPECT_EQ(h->startScreen.downloadFailureReason, "The proxy " + proxy + " (https_proxy) cannot be reached.");
    for (const char* secret : {"proxyuser", "pr0xy-pa55"}) EXPECT_EQ(h.out.text().find(secret), std::string::npos) << secret;
}

// auth.json that is not a file of credentials is named for what it is.
TEST(DownloadReasons, AnAuthJsonThatIsNoFileSaysWhatItIs) {
    const TempFolder folder;
    const std::string dir = folder.path();
    const std::string path = dir + "/auth.json";
    const std::string good = dir + "/good.json";
    writeFile(good, R"({"email": "a@b.c", "password": "secret"})");
    chmod(good.c_str(), 0600);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* problem;
    };
    const Case cases[] = {
        {"no file", [] {}, "auth.json needs an \"email\" and a \"password\"."},
        {"a link to nothing", [&] { ASSERT_EQ(symlink((dir + "/gone.json").c_str(), path.c_str()), 0); },
         "auth.json is a link to a file that does not exist."},
        {"a link to itself", [&] { ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); },
         "auth.json is a link that leads round in a loop."},
        {"a socket",
         [&] {
             sockaddr_un a{};
             ASSERT_LT(path.size(), sizeof a.sun_path) << "TMPDIR too long for a socket's name";
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             a.sun_family = AF_UNIX;
             std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
             ASSERT_EQ(bind(s, (sockaddr*)&a, sizeof a), 0);
             close(s);
         },
         "auth.json is not a regular file."},
        {"a link to a folder", [&] { ASSERT_EQ(symlink(dir.c_str(), path.c_str()), 0); }, "auth.json is not a regular file."},
        {"a link to a good file", [&] { ASSERT_EQ(symlink(good.c_str(), path.c_str()), 0); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(path.c_str());
        c.make();
        Credentials got = readCredentials(path);
        EXPECT_EQ(got.problem, c.problem);
        EXPECT_EQ(got.password.empty(), *c.problem != 0);
        got.scrub();
    }
}

// A font file that is there but cannot be read as a font is not "missing": set-up says
// what it is, and keeps the missing-file line for a family with no file at all.
TEST(DownloadReasons, AFontFileThatIsNoFontIsNotCalledMissing) {
    const TempFolder fonts;
    const std::string root = fonts.path();
    writeFile(root + "/DINLig.ttf", "");                                  // empty
    writeFile(root + "/DINBla.ttf", std::string(4096, '\x5a') + "garbage");   // no font
    // DINEng: no file at all.
    AppHarness::Options o;
    o.dataRoot = root;
    testing::internal::CaptureStderr();
    std::string workDir;
    {
        AppHarness h(o);
        workDir = h.workDir();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    struct Case {
        const char* family;
        std::string line;   // the start of the one line that names it
    };
    const Case cases[] = {
        {"DINLig", "The font file " + workDir + "/DINLig.ttf is not a font file the program can read; run scripts/prepare-data.sh"},
        {"DINBla", "The font file " + workDir + "/DINBla.ttf is not a font file the program can read; run scripts/prepare-data.sh"},
        {"DINEng", "The font file DINEng.ttf (or DINEng.otf) is missing from the data folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const size_t at = errors.find(c.line);
        EXPECT_NE(at, std::string::npos) << errors;
        if (at != std::string::npos) EXPECT_EQ(errors.find(c.line, at + 1), std::string::npos) << "said twice";
        const bool saidMissing =
            errors.find(std::string("The font file ") + c.family + ".ttf (or " + c.family + ".otf) is missing") !=
            std::string::npos;
        EXPECT_EQ(saidMissing, std::string(c.family) == "DINEng") << errors;
    }
}

// ---------------------------------------------------------------- curl's cookie-jar temporary file

// curl 7.88 writes a cookie jar to "<40 lower-case hex digits>.tmp" in the jar's folder
// and renames it over the jar; only that shape is curl's.
TEST(DownloadCurlTemporary, OnlyCurlsOwnNameShapeMatches) {
    const std::string hex40 = "492396e72f9563274aef87d24108c875bd6ba5ed";
    struct Case {
        std::string name;
        bool matches;
    };
    const Case cases[] = {
        {hex40 + ".tmp", true},
        {"0000000000000000000000000000000000000000.tmp", true},
        {hex40.substr(1) + ".tmp", false},        // 39 digits
        {hex40 + "0.tmp", false},                 // 41 digits
        {"492396E72F9563274AEF87D24108C875BD6BA5ED.tmp", false},
        {"492396e72f9563274aef87d24108c875bd6ba5eg.tmp", false},
        {hex40 + ".TMP", false},
        {hex40 + ".tmp~", false},
        {hex40, false},
        {"." + hex40 + ".tmp", false},
        {"cookies.txt", false},
        {"cookies.txt.1a2b3c4d.tmp", false},
        {"notes.tmp", false},
        {".tmp", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isCurlTemporaryName(c.name), c.matches) << c.name;
}

// Set-up's clean-up (under the download lock) removes the temporary jar a killed curl
// left, and nothing else: not a link or a folder of that name, nor any other file. While
// another copy holds the lock, it stays.
TEST(DownloadCurlTemporary, TheStartRemovesALeftJarAndKeepsEverythingElse) {
    const std::string jarTemp = "82c28fc00425173fffa866a7038619aea29eee8e.tmp";
    const std::vector<std::string> kept = {"cookies.txt", "notes.tmp", "82c28fc00425173fffa866a7038619aea29eee8.tmp",
                                           "82C28FC00425173FFFA866A7038619AEA29EEE8E.tmp", "spaceTrackQuery_SATCAT.json"};
    const std::string linkName = "170f3a14c47fa725ff72f19bd3a5e24837bd3067.tmp";
    const std::string folderName = "c6462487f78aaf2be820ff8134e9b26779fd4403.tmp";
    for (const bool lockedByAnother : {false, true}) {
        SCOPED_TRACE(lockedByAnother ? "another copy holds the lock" : "alone");
        AppHarness::Options o = AppHarness::Options::withoutData();
        o.runSetup = false;
        AppHarness h(o);
        writeFile(jarTemp, "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tTRUE\t0\tchocolatechip\tsecret\n");
        chmod(jarTemp.c_str(), 0600);
        for (const std::string& f : kept) writeFile(f, "x");
        ASSERT_EQ(symlink("cookies.txt", linkName.c_str()), 0);
        ASSERT_EQ(mkdir(folderName.c_str(), 0700), 0);
        UniqueFd other;
        if (lockedByAnother) {
            other = UniqueFd(open(kDownloadLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600));
            ASSERT_EQ(flock(other.get(), LOCK_EX), 0);
        }
        h.setup();
        // The start's clean-up runs off the frame thread.
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_EQ(isThere(jarTemp), lockedByAnother);
        for (const std::string& f : kept) EXPECT_EQ(readFile(f), "x") << f;
        EXPECT_TRUE(isThere(linkName));
        EXPECT_TRUE(isThere(folderName));
    }
}

// ---------------------------------------------------------------- whose end marks a fetch

// A curl that logs in, then waits until the test opens DIR/gate, then answers with a
// one-object list: the test decides when the catalogue child ends.
std::string writeGatedCurl(const std::string& dir) {
    const std::string bin = dir + "/bin";
    mkdir(bin.c_str(), 0755);
    writeFile(bin + "/curl", "#!/bin/sh\n"
                             "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done\n"
                             "read line < '" + dir + "/gate'\n"
                             "printf '%s' '[{\"OBJECT_ID\":\"1998-067A\",\"APOGEE\":\"422\",\"COMMENT\":null}]'\n");
    chmod((bin + "/curl").c_str(), 0755);
    writeFile(dir + "/auth.json", R"({"email": "someone@example.org", "password": "not-a-secret"})");
    chmod((dir + "/auth.json").c_str(), 0600);
    return bin;
}

// Another child's end (here a process that is not the download's, and a late signal as
// the child CANCEL killed sends) does not mark the new download's catalogue done: its
// line comes only once the catalogue child itself has ended and been reaped.
TEST(DownloadChildEnd, OnlyTheFetchsOwnChildMarksItDone) {
    AppHarness h(AppHarness::Options::withoutData());
    const std::string bin = writeGatedCurl(h.workDir());
    ASSERT_EQ(mkfifo((h.workDir() + "/gate").c_str(), 0600), 0);
    ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    ScopedEnv url("SPACETRACK_URL", "https://127.0.0.1:9");
    const std::string satcatLine = "SIGCHLD received, isJsonMade_satcat = 1";

    h->startScreen.isDownloadRequested = true;
    ASSERT_TRUE(h.stepUntil([&] { return h->download.childPid() > 0; }, std::chrono::seconds(60)));
    const pid_t child = h->download.childPid();

    const pid_t other = fork();
    if (other == 0) _exit(0);
    ASSERT_GT(other, 0);
    ASSERT_EQ(waitpid(other, nullptr, 0), other);
    ASSERT_EQ(raise(SIGCHLD), 0);
    h.step(3);
    EXPECT_FALSE(h->isJsonMade_satcat);
    EXPECT_EQ(h.out.countLine(satcatLine), 0) << h.out.text();
    EXPECT_EQ(h->download.childPid(), child);

    {
        const UniqueFd gate(open((h.workDir() + "/gate").c_str(), O_WRONLY | O_CLOEXEC));   // until curl reads
        ASSERT_TRUE(gate);
        ASSERT_EQ(write(gate.get(), "go\n", 3), 3);
    }
    h.stepUntil([&] { return h->isJsonMade_satcat || !h->startScreen.isDownloadRequested; },
                std::chrono::seconds(60));
    EXPECT_EQ(h->startScreen.downloadFailureReason, "");
    ASSERT_TRUE(h->isJsonMade_satcat);
    EXPECT_FALSE(h->isJsonMade_tle);
    EXPECT_EQ(h.out.countLine(satcatLine), 1) << h.out.text();
    EXPECT_EQ(h.out.countLine("SIGCHLD received, isJsonMade_tle = 1"), 0);
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1) << "the catalogue child was not reaped";
}

// A program started with SIGCHLD ignored (a parent can hand that on) would have its
// children reaped by the system, and could never learn how a fetch ended: the start sets
// the default disposition, and the download runs as usual.
TEST(DownloadChildEnd, AStartWithTheChildSignalIgnoredStillReapsEachChild) {
    struct sigaction before {};
    sigaction(SIGCHLD, nullptr, &before);
    const auto restore = onScopeExit([&before] { sigaction(SIGCHLD, &before, nullptr); });
    signal(SIGCHLD, SIG_IGN);
    AppHarness h(AppHarness::Options::withoutData());
    struct sigaction now {};
    sigaction(SIGCHLD, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);

    const std::string bin = writeGatedCurl(h.workDir());
    writeFile(h.workDir() + "/gate", "go\n");   // open at once
    ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    ScopedEnv url("SPACETRACK_URL", "https://127.0.0.1:9");
    ASSERT_TRUE(h.runDownload());
    EXPECT_EQ(h->startScreen.downloadFailureReason, "");
    EXPECT_TRUE(h->areVarsInitiated);
    EXPECT_EQ(h.out.countLine("SIGCHLD received, isJsonMade_tle = 1"), 1) << h.out.text();
}

// The password checked against the service's answer is the one that was sent: a user who
// corrects auth.json while the login is under way does not see the old password on the
// start screen or in the log. A curl that echoes the posted form in a refusal, once the
// test opens DIR/gate.
TEST(DownloadPasswordSpellings, ThePasswordSentIsTheOneHidden) {
    AppHarness h(AppHarness::Options::withoutData());
    const std::string bin = h.workDir() + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    writeFile(bin + "/curl", "#!/bin/sh\n"
                             "out=\n"
                             "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n"
                             "form=$(cat)\n"
                             "read line < '" + h.workDir() + "/gate'\n"
                             "printf 'HTTP/1.1 401 Unauthorized\\r\\n\\r\\nWrong login: %s\\n' \"$form\" > \"$out\"\n"
                             "echo 'curl: (22) The requested URL returned error: 401' >&2\n"
                             "exit 22\n");
    ASSERT_EQ(chmod((bin + "/curl").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((h.workDir() + "/gate").c_str(), 0600), 0);
    ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    ScopedEnv url("SPACETRACK_URL", "https://127.0.0.1:9");
    const std::string sent = "sent-Secret-42", corrected = "Corrected-99";
    writeFile("auth.json", R"({"email": "a@b.c", "password": ")" + sent + "\"}");
    chmod("auth.json", 0600);

    h->startScreen.isDownloadRequested = true;
    ASSERT_TRUE(h.stepUntil([&] { return h->download.childPid() > 0; }, std::chrono::seconds(60)));
    writeFile("auth.json", R"({"email": "a@b.c", "password": ")" + corrected + "\"}");
    {
        const UniqueFd gate(open((h.workDir() + "/gate").c_str(), O_WRONLY | O_CLOEXEC));   // until curl reads
        ASSERT_TRUE(gate);
        ASSERT_EQ(write(gate.get(), "go\n", 3), 3);
    }
    ASSERT_TRUE(h.stepUntil([&] { return !h->startScreen.isDownloadRequested; }, std::chrono::seconds(60)));
    EXPECT_EQ(h->startScreen.downloadFailureReason, kRepeatedPasswordReason);
    for (const std::string& secret : {sent, formEncode(sent), std::string("Secret-42")})
        EXPECT_EQ(h.out.text().find(secret), std::string::npos) << h.out.text();
}

}  // namespace
