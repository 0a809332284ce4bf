// The download step: the login form, the service address setting, curl's command
// line, the reading of a finished child, the progress table, and whole downloads
// against the local stand-in of the web service (started here on a free port with
// a test certificate authority made for the run).
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <map>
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

// ---------------------------------------------------------------- files


// Another copy of the program downloading into the working folder: a process that
// holds the folder's download lock until the test lets it go.
class OtherCopy {
public:
    OtherCopy() {
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(hold[1]);
            const int fd = open(download::kDownloadLockFile, O_RDWR | O_CREAT, 0600);
            char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'L' : 'x';
            if (write(ready[1], &c, 1) != 1) _exit(1);
            while (read(hold[0], &c, 1) < 0 && errno == EINTR) {}   // until the test closes its end
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        hold_ = hold[1];
        char c = 0;
        locked_ = read(ready[0], &c, 1) == 1 && c == 'L';
        close(ready[0]);
    }
    ~OtherCopy() { finish(); }
    bool locked() const { return locked_; }
    void finish() {
        if (pid_ <= 0) return;
        close(hold_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool locked_ = false;
};

// ---------------------------------------------------------------- the pieces

TEST(DownloadForm, ValuesAreSentWholeAndEncoded) {
    struct Case {
        const char* email;
        const char* password;
        const char* body;
    };
    const Case cases[] = {
        {"a@b.c", "secret", "identity=a%40b.c&password=secret"},
        // The characters that would cut or change a form field.
        {"x+y@z.org", "p&ss=w+rd%41", "identity=x%2By%40z.org&password=p%26ss%3Dw%2Brd%2541"},
        // Longer than the old 20 and 16 character cuts: nothing is dropped.
        {"first.second.third@example.org", "0123456789abcdefXYZ!",
         "identity=first.second.third%40example.org&password=0123456789abcdefXYZ%21"},
        {"u@h", "two words", "identity=u%40h&password=two%20words"},
        {"u@h", "caf\xC3\xA9~-._", "identity=u%40h&password=caf%C3%A9~-._"},
        {"", "", "identity=&password="},
    };
    for (const Case& c : cases) EXPECT_EQ(loginFormBody(c.email, c.password), c.body) << c.password;
}

TEST(DownloadServiceAddress, OnlyHttpsAddressesWithAHost) {
    struct Case {
        const char* setting;
        const char* base;   // nullptr: refused
    };
    const Case cases[] = {
        {nullptr, "https://www.space-track.org"},
        {"", "https://www.space-track.org"},
        {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
        {"https://example.org/", "https://example.org"},
        {"https://example.org/prefix//", "https://example.org/prefix"},
        {"HTTPS://Example.org", "https://Example.org"},
        {"http://www.space-track.org", nullptr},
        {"ftp://example.org", nullptr},
        {"www.space-track.org", nullptr},
        {"https://", nullptr},
        {"https:///path", nullptr},
        {"https://user:pw@example.org", nullptr},
        {"https://example.org/a b", nullptr},
        {"https://example.org/?x=1", nullptr},
        {"https://exa\nmple.org", nullptr},
        {"https://[::1]:8443", "https://[::1]:8443"},
        {"https://[::1]", "https://[::1]"},
        {"https://example.org:443/api", "https://example.org:443/api"},
        // curl reads braces and brackets as lists and ranges of addresses: never taken.
        {"https://{127.0.0.1,localhost}:8443", nullptr},
        {"https://host[1-4].example.org", nullptr},
        {"https://example.org/{a,b}", nullptr},
        {"https://example.org/[1-9]", nullptr},
        {"https://[::1]/x[1-2]", nullptr},
        {"https://exa_mple.org", nullptr},
        {"https://example.org:84x3", nullptr},
        {"https://example.org:", nullptr},
        {"https://[::1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        const ServiceAddress a = serviceAddressFromSetting(c.setting);
        EXPECT_EQ(a.ok, c.base != nullptr);
        if (c.base) {
            EXPECT_EQ(a.base, c.base);
        } else {
            EXPECT_NE(a.error.find("SPACETRACK_URL"), std::string::npos) << a.error;
            EXPECT_EQ(a.error.find('\n'), std::string::npos);
        }
    }
}

TEST(DownloadCurlArguments, LoginThenQueryWithTheBodyOnStandardInput) {
    const std::vector<std::string> args =
        curlArguments("https://h.example", kTleQueryPath, "/w/cookies.txt", "/w/TLE.json.login", 45);
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[0], "curl");
    EXPECT_EQ(args[1], "-q");   // before anything else: no curlrc can add options
    auto at = [&](const std::string& a) { return std::find(args.begin(), args.end(), a) - args.begin(); };
    const long next = at("--next");
    const long login = at("https://h.example/ajaxauth/login");
    const long query = at("https://h.example/basicspacedata/query/class/gp/EPOCH/%3Enow-30/orderby/OBJECT_ID/format/json");
    ASSERT_LT(next, (long)args.size());
    EXPECT_LT(login, next);
    EXPECT_GT(query, next);
    EXPECT_EQ(query, (long)args.size() - 1);
    // The form comes from standard input; the login reply goes to its own file.
    const long data = at("--data-binary");
    ASSERT_LT(data + 1, next);
    EXPECT_EQ(args[(size_t)data + 1], "@-");
    const long out = at("-o");
    ASSERT_LT(out + 1, next);
    EXPECT_EQ(args[(size_t)out + 1], "/w/TLE.json.login");
    // Each of the two transfers: an HTTP error fails it with its body kept (the service
    // words its reasons there), a transfer below 1 kB/s for the stall time ends, and
    // cookies are read and written. A failed login ends curl before the query.
    EXPECT_LT(at("--fail-early"), login);
    auto countOf = [&](const std::vector<std::string>& option, long from, long to) {
        int n = 0;
        for (long i = from; i + (long)option.size() <= to; ++i)
            if (std::equal(option.begin(), option.end(), args.begin() + i)) ++n;
        return n;
    };
    const long end = (long)args.size();
    for (const std::vector<std::string>& option :
         {std::vector<std::string>{"--fail-with-body"}, {"--globoff"}, {"--speed-limit", "1024"}, {"--speed-time", "45"},
          {"--connect-timeout", "30"}, {"--proto", "=https"}, {"-c", "/w/cookies.txt"}, {"-b", "/w/cookies.txt"}}) {
        EXPECT_EQ(countOf(option, 0, next), 1) << option[0];
        EXPECT_EQ(countOf(option, next, end), 1) << option[0];
    }
    EXPECT_EQ(countOf({"--fail"}, 0, end), 0);   // it would throw the error body away
    const std::vector<std::string> byDefault =
        curlArguments("https://h.example", kTleQueryPath, "/w/cookies.txt", "/w/TLE.json.login");
    EXPECT_EQ(std::count(byDefault.begin(), byDefault.end(), "60"), 2);
    for (const std::string& a : args) {
        EXPECT_NE(a, "-k");
        EXPECT_NE(a, "--insecure");
        EXPECT_EQ(a.find("password"), std::string::npos) << a;
        EXPECT_EQ(a.find("identity"), std::string::npos) << a;
    }
}

TEST(DownloadChildResult, EachEndGetsItsOwnReason) {
    auto exited = [](int code) { return code << 8; };
    struct Case {
        int status;
        const char* tail;
        const char* reason;   // a part of the line; "" for success
    };
    const Case cases[] = {
        {exited(0), "", ""},
        {exited(kExitCurlNotStarted), "", "curl is not installed"},
        {exited(kExitChildLost), "", "The download process was lost."},
        {exited(27), "curl: (27) Out of memory\n", "curl ran out of memory."},
        {exited(7), "curl: (7) Failed to connect", "Could not connect"},
        {exited(6), "", "host"},
        {exited(60), "", "certificate is not trusted"},
        {exited(22), "\r100 ...\ncurl: (22) The requested URL returned error: 500\n", "HTTP error 500"},
        {exited(22), "curl: (22) The requested URL returned error: 429", "rate limit was reached"},
        {exited(22), "", "HTTP error"},
        {exited(28), "", "in time"},
        {exited(28), "curl: (28) Connection timed out after 30001 milliseconds\n", "in time"},
        // The speed limit uses the same code: a transfer that moved too slowly.
        {exited(28), "\r 40  291k ...\ncurl: (28) Operation too slow. Less than 1024 bytes/sec transferred the last 60 seconds\n",
         kTooSlowReason},
        {exited(56), "", "broke off"},
        {exited(77), "", "CURL_CA_BUNDLE"},
        {exited(99), "", "exit status 99"},
        {SIGKILL, "", "signal 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string reason = describeChildFailure(c.status, c.tail);
        if (*c.reason == 0) EXPECT_EQ(reason, "");
        else EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos);
    }
}

TEST(DownloadChildResult, RefusedLoginAndJsonArrayDetection) {
    EXPECT_TRUE(isRefusedLogin(R"({"Login":"Failed"})"));
    EXPECT_TRUE(isRefusedLogin("{ \"Login\" : \"Failed\" }\n"));
    EXPECT_FALSE(isRefusedLogin(""));
    EXPECT_FALSE(isRefusedLogin("\"\""));
    EXPECT_FALSE(isRefusedLogin("[]"));
    EXPECT_FALSE(isRefusedLogin(R"({"Login":"Success"})"));

    EXPECT_TRUE(looksLikeJsonArray("[{\"OBJECT_ID\":"));
    EXPECT_TRUE(looksLikeJsonArray(" \n\t[]"));
    EXPECT_TRUE(looksLikeJsonArray("\xEF\xBB\xBF[]"));
    EXPECT_FALSE(looksLikeJsonArray(""));
    EXPECT_FALSE(looksLikeJsonArray("{\"error\":\"x\"}"));
    EXPECT_FALSE(looksLikeJsonArray("Single command deprecated. See API help for cookie use."));
    EXPECT_FALSE(looksLikeJsonArray("<!DOCTYPE html>"));
}

TEST(DownloadChildResult, TheServicesOwnWordsComeFirst) {
    auto exited = [](int code) { return code << 8; };
    const std::string http500 = "curl: (22) The requested URL returned error: 500\n";
    const std::string rateLimit = R"({"error":"You've violated your query rate limit. Please wait."})";
    const std::string list = R"([{"OBJECT_ID":"1998-067A"}])";
    struct Case {
        const char* name;
        int status;
        std::string tail, loginReply, answer;
        const char* reason;   // the whole line; "" for a usable answer
    };
    const Case cases[] = {
        {"good", exited(0), "", "", list, ""},
        {"good after a login reply with text", exited(0), "", "Welcome back", list, ""},
        {"refused login", exited(22), http500, R"({"Login":"Failed"})", "<html>must log in</html>",
         "Login refused: check auth.json."},
        {"rate limit on the login", exited(22), http500, rateLimit, "", kRateLimitReason},
        {"rate limit on the query", exited(22), http500, "", rateLimit, kRateLimitReason},
        {"rate limit in another case", exited(22), http500, "", "YOU'VE VIOLATED YOUR QUERY RATE LIMIT",
         kRateLimitReason},
        {"rate limit as HTTP 429", exited(22), "curl: (22) The requested URL returned error: 429\n", "", "",
         kRateLimitReason},
        // A list that merely holds the words is a list.
        {"a list that mentions the limit", exited(0), "", "",
         R"([{"OBJECT_NAME":"violated your query rate limit"}])", ""},
        {"other refusal in plain text", exited(22), http500, "Account locked: too many failed logins.\nSee help.",
         "", "The service refused the login: Account locked: too many failed logins."},
        {"other refusal as a JSON object", exited(22), http500, R"({"error":"Account disabled"})", "",
         "The service refused the login: Account disabled"},
        {"other refusal as a JSON string", exited(22), http500, R"("Password expired")", "",
         "The service refused the login: Password expired"},
        {"an error page at the login says nothing more", exited(22), http500,
         "<html><body>Internal Server Error</body></html>", "", "The service answered with HTTP error 500."},
        {"an empty JSON string is a good login", exited(22), http500, "\"\"", "",
         "The service answered with HTTP error 500."},
        {"login words do not explain a broken connection", exited(56), "", "Account locked", "",
         "The connection broke off during the download."},
        {"too slow", exited(28), "curl: (28) Operation too slow. Less than 1024 bytes/sec", "", "[{\"OBJ",
         kTooSlowReason},
        {"not a list", exited(0), "", "", R"({"error":"Query failed"})", "The catalogue answer is not a JSON list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetchFailureReason(c.status, c.tail, c.loginReply, c.answer, false), c.reason);
    }
    EXPECT_EQ(fetchFailureReason(exited(0), "", "", "<html>", true), "The element-set answer is not a JSON list.");
    // What the login said is cut to one short printable line.
    const std::string said = loginReplyText(std::string(300, 'x') + "\n" + "second line");
    EXPECT_EQ(said.size(), 100u);
    EXPECT_EQ(said.substr(97), "...");
    EXPECT_EQ(loginReplyText("  tab\there\x01  and \r\n"), "tab here and");
    EXPECT_EQ(loginReplyText("{\"message\":\"Try  later\"}"), "Try later");
    EXPECT_EQ(loginReplyText("{\"Login\":\"Success\"}"), "");
    EXPECT_EQ(loginReplyText("[1,2]"), "");
    EXPECT_EQ(loginReplyText(" \n "), "");
}

// A service, proxy or captive page that repeats the posted form must not put the
// password on the start screen or in the log: an answer that holds it, in any spelling
// and anywhere, gives none of its words.
TEST(DownloadChildResult, AnAnswerThatRepeatsThePasswordIsNotQuoted) {
    auto exited = [](int code) { return code << 8; };
    const std::string http401 = "curl: (22) The requested URL returned error: 401\n";
    const std::string pw = "p&ss=w+rd%20 x";   // form-encoded: p%26ss%3Dw%2Brd%2520%20x
    const std::string replies[] = {
        pw + " is wrong",
        "Wrong password " + pw + " for a@b.c",
        "Wrong password for identity=a%40b.c&password=" + formEncode(pw),
        R"({"error":"Wrong password p\u0026ss=w+rd%20 x"})",
        // Past the one line that would be shown, and on a second line.
        std::string(90, 'a') + " " + pw,
        "Wrong password.\nYou sent " + pw,
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        EXPECT_EQ(fetchFailureReason(exited(22), http401, reply, "", false, pw), kRepeatedPasswordReason);
        EXPECT_EQ(loginReplyText(reply, pw), "");
    }
    // Without a secret, or one the text does not hold, the text is shown as it came.
    EXPECT_EQ(loginReplyText("Wrong password", ""), "Wrong password");
    EXPECT_EQ(fetchFailureReason(exited(22), http401, "Wrong password", "", false, "hunter2"),
              "The service refused the login: Wrong password");
}

// curl follows no redirect: a redirect answer is named as one, with its status.
TEST(DownloadChildResult, ARedirectIsNamed) {
    const std::string page = "<html><body>Moved</body></html>";
    EXPECT_EQ(fetchFailureReason(0, "", "", page, false, "", 302), "The service answered with a redirect (HTTP 302).");
    EXPECT_EQ(fetchFailureReason(0, "", "", "", true, "", 301), "The service answered with a redirect (HTTP 301).");
    EXPECT_EQ(fetchFailureReason(0, "", "", "[]", true, "", 200), "");
    EXPECT_EQ(fetchFailureReason(0, "", "", page, false, "", 200), "The catalogue answer is not a JSON list.");
    struct Case {
        const char* headers;
        int status;
    };
    const Case cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: https://x\r\n\r\n", 302},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: x\r\n\r\n", 200},
        {"HTTP/2 301 \r\n\r\n", 301},
        {"", 0},
        {"garbage", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(httpStatusOfHeaders(c.headers), c.status) << c.headers;
}

TEST(DownloadStallSetting, AWholeNumberOfSecondsElseSixty) {
    struct Case {
        const char* setting;
        int seconds;
    };
    const Case cases[] = {{nullptr, 60}, {"", 60}, {"2", 2}, {"1", 1}, {"3600", 3600}, {"0", 60},
                          {"-5", 60}, {"3601", 60}, {"2s", 60}, {" 2", 2}, {"1.5", 60}, {"abc", 60},
                          {"99999999999999999999", 60}};
    for (const Case& c : cases)
        EXPECT_EQ(stallSecondsFromSetting(c.setting), c.seconds) << (c.setting ? c.setting : "(unset)");
}

TEST(DownloadCredentials, ValidJsonWithBothMembersElseOneLineThatSaysWhy) {
    const TempFolder folder;
    const std::string dir = folder.path();
    const std::string path = dir + "/auth.json";
    const std::string needs = "auth.json needs an \"email\" and a \"password\".";
    struct Case {
        const char* name;
        const char* text;   // nullptr: no file
        const char* problem;
        const char* email;
    };
    const Case cases[] = {
        {"both members", R"({"email": "a@b.c", "password": "secret"})", "", "a@b.c"},
        {"with a byte-order mark", "\xEF\xBB\xBF{\"email\": \"a@b.c\", \"password\": \"s\"}\n", "", "a@b.c"},
        {"numbers read as text", R"({"email": "a@b.c", "password": 1234})", "", "a@b.c"},
        {"a repeated member: the last counts", R"({"email": "x", "email": "a@b.c", "password": "s"})", "",
         "a@b.c"},
        {"no file", nullptr, needs.c_str(), ""},
        {"empty file", "", "auth.json is not valid JSON (line 1, column 1).", ""},
        {"cut short", "{\n  \"email\": \"a@b.c\",\n  \"password\": \"x",
         "auth.json is not valid JSON (line 3, column 15).", ""},
        {"single quotes", "{'email': 'a@b.c'}", "auth.json is not valid JSON (line 1, column 2).", ""},
        {"something after the object", R"({"email": "a@b.c", "password": "s"} x)",
         "auth.json is not valid JSON (line 1, column 37).", ""},
        {"a comment", "// mine\n{\"email\": \"a@b.c\", \"password\": \"s\"}",
         "auth.json is not valid JSON (line 1, column 1).", ""},
        {"no password", R"({"email": "a@b.c"})", needs.c_str(), ""},
        {"empty password", R"({"email": "a@b.c", "password": ""})", needs.c_str(), ""},
        {"password not text", R"({"email": "a@b.c", "password": {"x": 1}})", needs.c_str(), ""},
        {"an array", R"(["a@b.c", "secret"])", needs.c_str(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(path.c_str());
        if (c.text) {
            writeFile(path, c.text);
            chmod(path.c_str(), 0600);
        }
        Credentials got = readCredentials(path);
        EXPECT_EQ(got.problem, c.problem);
        EXPECT_EQ(got.email, c.email);
        EXPECT_EQ(got.password.empty(), *c.problem != 0);
        EXPECT_EQ(got.warning, "");
        got.scrub();
        EXPECT_EQ(got.password, "");
    }
    // Readable by group or others: it still works, with a warning that says what to do.
    writeFile(path, R"({"email": "a@b.c", "password": "secret"})");
    for (mode_t mode : {0644, 0640, 0604, 0664}) {
        chmod(path.c_str(), mode);
        const Credentials got = readCredentials(path);
        char expected[160];
        std::snprintf(expected, sizeof expected,
                      "Warning: auth.json is readable by other users (mode 0%o); set its mode to 0600 "
                      "(chmod 600 auth.json).", (unsigned)mode);
        EXPECT_EQ(got.warning, expected);
        EXPECT_EQ(got.problem, "");
        EXPECT_EQ(got.password, "secret");
    }
    for (mode_t mode : {0600, 0400, 0620}) {
        chmod(path.c_str(), mode);
        EXPECT_EQ(readCredentials(path).warning, "") << std::oct << mode;
    }
}

// ---------------------------------------------------------------- the progress table

// What curl 7.88 wrote to its standard error for a login post followed (--next) by
// a throttled catalogue query: two meters, each with its two header lines.
const std::string kMeter =
    "  % Total    % Received % Xferd  Average Speed   Time    Time     Time  Current\n"
    "                                 Dload  Upload   Total   Spent    Left  Speed\n"
    "\r  0     0    0     0    0     0      0      0 --:--:-- --:--:-- --:--:--     0"
    "\r100    28    0     0  100    28      0    546 --:--:-- --:--:-- --:--:--   549\n"
    "  % Total    % Received % Xferd  Average Speed   Time    Time     Time  Current\n"
    "                                 Dload  Upload   Total   Spent    Left  Speed\n"
    "\r  0     0    0     0    0     0      0      0 --:--:-- --:--:-- --:--:--     0"
    "\r  5  291k    5 16000    0     0   149k      0  0:00:01 --:--:--  0:00:01  148k"
    "\r 32  291k   32 96000    0     0  86992      0  0:00:03  0:00:01  0:00:02 86956"
    "\r 58  291k   58  171k    0     0  83670      0  0:00:03  0:00:02  0:00:01 83650"
    "\r 85  291k   85  250k    0     0  82512      0  0:00:03  0:00:03 --:--:-- 82500"
    "\r100  291k  100  291k    0     0  80738      0  0:00:03  0:00:03 --:--:-- 80723\n";
const std::string kLastMeterLine =
    "100  291k  100  291k    0     0  80738      0  0:00:03  0:00:03 --:--:-- 80723";

void feed(ofApp& app, const std::string& bytes) {
    for (char c : bytes) app.progressTable.take(c);
}

TEST(DownloadProgress, EveryChildsHeaderIsLeftOut) {
    AppHarness h(AppHarness::Options::withoutData());
    ASSERT_EQ(h->progressTable.progressRowLength, 79);
    ASSERT_EQ(h->progressTable.loadingProgressTxt_rows.size(), 1u);
    const std::string blank(79, '_');
    EXPECT_EQ(h->progressTable.progressNewestColumn, 0);   // a newest cell before any byte, never -1
    EXPECT_EQ(h->progressTable.progressNewestRow, 0);

    // The two header lines of the run's first download are not stored.
    const size_t headerBytes = kMeter.find('\r');
    ASSERT_EQ(headerBytes, 158u);
    feed(h.app(), kMeter.substr(0, headerBytes));
    EXPECT_TRUE(h->progressTable.isProgressCaptured);
    EXPECT_EQ(h->progressTable.loadingProgressTxt_rows[0], blank);

    // The first stored byte lands in row 0, column 0.
    feed(h.app(), kMeter.substr(headerBytes, 1));
    EXPECT_EQ(h->progressTable.loadingProgressTxt_rows[0][0], '\r');
    EXPECT_EQ(h->progressTable.progressNewestColumn, 0);

    // Each meter line overwrites the row, aligned under the column labels.
    feed(h.app(), kMeter.substr(headerBytes + 1));
    EXPECT_EQ(h->progressTable.loadingProgressTxt_rows[0].size(), 79u);
    EXPECT_EQ(h->progressTable.loadingProgressTxt_rows[0].substr(1), kLastMeterLine);
    EXPECT_EQ(h->progressTable.progressByte, '3');
    EXPECT_GE(h->progressTable.progressNewestColumn, 0);
    EXPECT_LT(h->progressTable.progressNewestColumn, 79);

    // The next child leaves out its header as well; the line before stays shown meanwhile.
    const std::string before = h->progressTable.loadingProgressTxt_rows[0];
    h->progressTable.beginChild();
    feed(h.app(), kMeter.substr(0, headerBytes));
    EXPECT_EQ(h->progressTable.loadingProgressTxt_rows[0], before);
    EXPECT_TRUE(h->progressTable.isShownInTable());
    feed(h.app(), "\r  7");
    EXPECT_EQ(h->progressTable.loadingProgressTxt_rows[0].substr(0, 4), "\r  7");
    EXPECT_EQ(h->progressTable.progressNewestColumn, 3);
}

TEST(DownloadProgress, ALineWithoutBreaksWrapsAfterSeventyNineBytes) {
    AppHarness h(AppHarness::Options::withoutData());
    h->progressTable.isProgressCaptured = true;
    feed(h.app(), std::string(79, 'a'));
    EXPECT_EQ(h->progressTable.progressColumn, 79);
    feed(h.app(), "b");
    EXPECT_EQ(h->progressTable.loadingProgressTxt_rows[0][0], 'b');
    EXPECT_EQ(h->progressTable.loadingProgressTxt_rows[0][1], 'a');
    EXPECT_EQ(h->progressTable.progressRow, 0);
    EXPECT_EQ(h->progressTable.progressNewestColumn, 0);
}

TEST(DownloadProgress, TableDrawsSeventyNineCellsAndTheNewestInTheHighlight) {
    AppHarness h;
    feed(h.app(), kMeter);
    h.clearRecords();
    h->drawProgressTable();
    const auto rects = h.renderer().ofKind(ofDrawRecord::Rectangle);
    ASSERT_EQ(rects.size(), 79u);
    const int w = h->progressTable.progressCellWidth, ch = h->progressTable.progressCellHeight;
    for (int t : {0, 1, 40, 78}) {
        EXPECT_FLOAT_EQ(rects[(size_t)t]->points[0].x, (float)((w + 1) * t + 50));
        EXPECT_FLOAT_EQ(rects[(size_t)t]->points[0].y, (float)(50 - ch - 10));
        EXPECT_EQ(rects[(size_t)t]->color, h->palette[PaletteRole::Background]);
    }
    const auto texts = h.renderer().ofKind(ofDrawRecord::Text);
    if (texts.empty()) GTEST_SKIP() << "fonts not prepared (scripts/prepare-data.sh)";
    for (const std::string& label : h->progressTable.progressColumnLabels) EXPECT_TRUE(h.renderer().hasText(label)) << label;
    // No control character is drawn; the newest printable cell is drawn last, highlighted.
    for (const auto* t : texts)
        for (char c : t->text) EXPECT_GE((unsigned char)c, 0x20u);
    h.clearRecords();
    feed(h.app(), "\r42");
    h->drawProgressTable();
    const auto after = h.renderer().ofKind(ofDrawRecord::Text);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back()->text, "2");
    EXPECT_EQ(after.back()->color, h->palette[PaletteRole::Highlight]);
}

// A frame shows the table only when its update ran the download step (a download is due)
// and the meter is captured; drawing decides nothing, so draw alone starts no child and
// shows no table. Without auth.json the step ends the download in that update.
TEST(DownloadProgress, TheFrameDrawsTheTableOnlyWhileTheDownloadIsDue) {
    struct Case {
        const char* name;
        bool requested, captured, mainView, loaded, shown;
    };
    const Case cases[] = {
        {"due and captured", true, true, false, false, true},
        {"meter not captured yet", true, false, false, false, false},
        {"no request", false, true, false, false, false},
        {"main view shown", true, true, true, false, false},
        {"data loaded", true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        feed(h.app(), kMeter);
        h->progressTable.isProgressCaptured = c.captured;
        h->startScreen.isDownloadRequested = c.requested;
        h->resetupDownloadVarsOnce = true;   // the request's reset has run
        h->phase = c.mainView ? Phase::MainView : Phase::FirstStart;
        h->areVarsInitiated = c.loaded;
        h.clearRecords();
        h->draw();
        EXPECT_TRUE(h.renderer().ofKind(ofDrawRecord::Rectangle).size() < 79) << "draw alone";
        h.clearRecords();
        h->update();
        h->draw();
        const float cellTop = (float)(50 - h->progressTable.progressCellHeight - 10);
        int cells = 0;
        for (const auto* r : h.renderer().ofKind(ofDrawRecord::Rectangle))
            if (r->points[0].y == cellTop && r->points[1].x - r->points[0].x == (float)h->progressTable.progressCellWidth &&
                r->points[0].x >= 50)
                ++cells;
        EXPECT_EQ(cells, c.shown ? 79 : 0);
        EXPECT_EQ(h->download.childPid(), 0);
        // The step, where it ran, shows the download as running; no child was asked for by draw.
        EXPECT_EQ(h->startScreen.isDownloading, c.requested && !c.mainView && !c.loaded);
        EXPECT_EQ(h.out.text().find("Child process running"), std::string::npos);
    }
}

// auth.json is opened without blocking and read only when it is a regular file of at
// most 64 kB: a FIFO in its place (nobody writing) would otherwise hold the frame thread.
TEST(DownloadCredentials, OnlyARegularFileOfAtMost64kBIsRead) {
    const TempFolder folder;
    const std::string dir = folder.path();
    const std::string path = dir + "/auth.json";
    const std::string good = R"({"email": "a@b.c", "password": "secret"})";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* problem;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "auth.json is not a regular file."},
        {"a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, "auth.json is not a regular file."},
        {"over 64 kB", [&] { writeFile(path, good + std::string(64 * 1024, ' ')); }, "auth.json is larger than 64 kB."},
        {"64 kB exactly", [&] { writeFile(path, good + std::string(64 * 1024 - good.size(), ' ')); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        c.make();
        chmod(path.c_str(), 0600);
        auto read = std::async(std::launch::async, [&] { return readCredentials(path); });
        if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Still blocked in open: a writer lets it go, so the test can end.
            close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
            read.wait();
            ADD_FAILURE() << "reading auth.json blocked";
            continue;
        }
        const Credentials got = read.get();
        EXPECT_EQ(got.problem, c.problem);
        EXPECT_EQ(got.password.empty(), *c.problem != 0);
    }
}

// The frame whose update completes the first download draws the download as it ran
// (the downloading row and the progress table); GO shows from the next frame.
TEST(DownloadProgress, TheCompletingFrameShowsTheDownloadAndGoFollows) {
    AppHarness h;
    h.advanceMillis(2001);
    h.step(60);   // the title typed
    feed(h.app(), kMeter);
    const std::string satcat = R"([{"OBJECT_ID":"1998-067A","APOGEE":"422","COMMENT":null}])",
                      tle = R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])";
    h.downloadArrives(&satcat, &tle);

    struct Shown { bool downloading; int cells, goDiscs; };
    auto shown = [&h] {
        const float cellTop = (float)(50 - h->progressTable.progressCellHeight - 10);
        const float goRadius = h->zones.geoKm / h->kmPerPx + h->earthRadiusPx;
        Shown s{h.renderer().hasText("Downloading latest TLE data..."), 0, 0};
        for (const auto* r : h.renderer().ofKind(ofDrawRecord::Rectangle))
            if (r->points[0].y == cellTop && r->points[0].x >= 50) ++s.cells;
        for (const auto* c : circlesOf(h.renderer()))
            if (std::fabs(c->points[1].x / 2 - goRadius) < 0.01f) ++s.goDiscs;
        return s;
    };
    // Frames until the one that sets the stored pair up.
    ASSERT_TRUE(h.stepUntil(
        [&] {
            if (h->areVarsInitiated) return true;
            h.clearRecords();
            return false;
        },
        std::chrono::seconds(60)));
    Shown completing = shown();
    EXPECT_TRUE(completing.downloading);
    EXPECT_EQ(completing.cells, 79);
    EXPECT_EQ(completing.goDiscs, 0);

    h.clearRecords();
    h.step();
    Shown next = shown();
    EXPECT_FALSE(next.downloading);
    EXPECT_EQ(next.cells, 0);
    EXPECT_GE(next.goDiscs, 1);
}

// ---------------------------------------------------------------- against the stand-in


// A port on which nothing listens.
int closedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (sockaddr*)&a, sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, (sockaddr*)&a, &n);
    close(s);
    return ntohs(a.sin_port);
}

const char* kEmail = "orbit.watcher.with.a.long.name@example.org";   // over 20 characters
const char* kPassword = "p&ss=w+rd%20 with spaces!";                   // over 16, every form character
const char* kCatalogue =
    R"j([{"OBJECT_ID":"1958-002B","OBJECT_NAME":"VANGUARD 1","APOGEE":"3832","PERIGEE":"650","COMMENT":null},)j"
    R"j({"OBJECT_ID":"1998-067A","OBJECT_NAME":"ISS (ZARYA)","APOGEE":"422","PERIGEE":"415","COMMENT":null},)j"
    R"j({"OBJECT_ID":"1998-067X","OBJECT_NAME":"DEBRIS","APOGEE":"400","PERIGEE":"390","COMMENT":"DECAYED PIECE"},)j"
    R"j({"OBJECT_ID":"2021-066A","OBJECT_NAME":"DOCKED","APOGEE":"421","PERIGEE":"416","COMMENT":"DOCKED TO ISS"},)j"
    R"j({"OBJECT_ID":"2024-315ABC","OBJECT_NAME":"NEW","APOGEE":null,"PERIGEE":null,"COMMENT":null}])j";
const char* kOldCatalogue = R"([{"OBJECT_ID":"1970-001A","APOGEE":"900","COMMENT":null}])";
const char* kOldElementSets = R"([{"OBJECT_ID":"1970-001A"}])";

class DownloadService : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        dir_ = folder_->path();
        const std::string make = std::string("bash ") + LUMORA_SOURCE_DIR + "/tools/make_test_ca.sh " + dir_ +
                                 " >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << "tools/make_test_ca.sh failed";
        Json::Value credentials(Json::objectValue);
        credentials["email"] = kEmail;
        credentials["password"] = kPassword;
        writeFile(dir_ + "/service_credentials.json", credentials.toStyledString());
        writeFile(dir_ + "/satcat.json", kCatalogue);
        // Large enough for a meter with several lines when throttled.
        std::string gp = "[";
        for (int i = 0; i < 600; ++i)
            gp += std::string(i ? "," : "") + R"({"OBJECT_ID":"1998-067A","ECCENTRICITY":"0.0005","COMMENT":")" +
                  std::string(100, 'x') + "\"}";
        writeFile(dir_ + "/gp.json", gp + "]");
        // About 20 kB: the throttled catalogue keeps its child alive for half a second.
        std::string slow = "[";
        for (int i = 0; i < 150; ++i)
            slow += std::string(i ? "," : "") + R"({"OBJECT_ID":"1999-001A","APOGEE":"500","OBJECT_NAME":")" +
                    std::string(100, 'y') + "\"}";
        writeFile(dir_ + "/satcat_slow.json", slow + "]");
        // Entries, none of which passes the keep test.
        writeFile(dir_ + "/satcat_nokept.json",
                  R"j([{"OBJECT_ID":"1998-067X","APOGEE":"400","COMMENT":"DECAYED PIECE"},)j"
                  R"j({"OBJECT_ID":"2024-315ABC","APOGEE":null,"COMMENT":null},)j"
                  R"j({"OBJECT_ID":"2024-316A","APOGEE":"0","COMMENT":""}])j");
        // A list without one element set: entries of other types, no designator as text.
        writeFile(dir_ + "/gp_noelementsets.json", R"j([1, "x", {}, {"OBJECT_ID":25544}, {"NAME":"ISS"}])j");
        caBundle_ = new ScopedEnv("CURL_CA_BUNDLE", (dir_ + "/ca.pem").c_str());
    }
    static void TearDownTestSuite() {
        for (auto& s : services_) delete s.second;
        services_.clear();
        delete caBundle_;
        delete folder_;
    }

    static void writeCredentials(const std::string& email, const std::string& password) {
        Json::Value auth(Json::objectValue);
        auth["email"] = email;
        auth["password"] = password;
        writeFile("auth.json", auth.toStyledString());
    }

    // The stand-in of a kind, started on first use and kept for the suite.
    static StandInProcess& service(const std::string& kind) {
        StandInProcess*& s = services_[kind];
        if (!s) {
            std::vector<std::string> options;
            if (kind == "http500") options = {"--fail-mode", "http500", "--fail-on", "gp"};
            if (kind == "errorobject") options = {"--fail-mode", "error-object", "--fail-on", "satcat"};
            if (kind == "truncated") options = {"--fail-mode", "truncated-json", "--fail-on", "gp"};
            if (kind == "slow") options = {"--throttle", "40000", "--satcat", dir_ + "/satcat_slow.json"};
            if (kind == "ratelimit-login") options = {"--fail-mode", "rate-limit", "--fail-on", "login"};
            if (kind == "ratelimit-satcat") options = {"--fail-mode", "rate-limit", "--fail-on", "satcat"};
            if (kind == "empty") options = {"--fail-mode", "empty-list", "--fail-on", "satcat"};
            if (kind == "nokept") options = {"--satcat", dir_ + "/satcat_nokept.json"};
            if (kind == "stall") options = {"--fail-mode", "stall", "--fail-on", "satcat"};
            if (kind == "empty-gp") options = {"--fail-mode", "empty-list", "--fail-on", "gp"};
            if (kind == "noelementsets") options = {"--gp", dir_ + "/gp_noelementsets.json"};
            if (kind == "redirect") options = {"--fail-mode", "redirect", "--fail-on", "satcat"};
            if (kind == "echo-login") options = {"--fail-mode", "echo-form", "--fail-on", "login"};
            if (kind == "trickle") options = {"--throttle", "2"};
            if (kind == "long-headers") options = {"--fail-mode", "long-headers", "--fail-on", "login"};
            if (kind == "huge-header") options = {"--fail-mode", "huge-header", "--fail-on", "login"};
            const std::vector<std::string> common = {
                "--cert", dir_ + "/server.pem", "--key", dir_ + "/server.key", "--credentials",
                dir_ + "/service_credentials.json", "--satcat", dir_ + "/satcat.json", "--gp", dir_ + "/gp.json",
                "--rate-per-minute", "100000", "--rate-per-hour", "1000000", "--log", dir_ + "/" + kind + ".log"};
            options.insert(options.begin(), common.begin(), common.end());
            s = new StandInProcess(options, dir_ + "/" + kind + ".out");
            EXPECT_GT(s->port(), 0) << "the " << kind << " stand-in did not start";
        }
        return *s;
    }

    static TempFolder* folder_;
    static std::string dir_;
    static std::map<std::string, StandInProcess*> services_;
    static ScopedEnv* caBundle_;
};
TempFolder* DownloadService::folder_;
std::string DownloadService::dir_;
std::map<std::string, StandInProcess*> DownloadService::services_;
ScopedEnv* DownloadService::caBundle_;

TEST_F(DownloadService, SuccessReplacesTheFilesAndLoadsTheRecords) {
    AppHarness h(AppHarness::Options::withoutData());
    ScopedEnv url("SPACETRACK_URL", service("good").url().c_str());
    writeCredentials(kEmail, kPassword);
    writeFile(download::kSatcatFile, kOldCatalogue);
    writeFile(download::kTleFile, kOldElementSets);
    writeFile("cookies.txt", "");
    chmod("cookies.txt", 0644);

    ASSERT_TRUE(h.runDownload());
    EXPECT_EQ(h->startScreen.downloadFailureReason, "");
    EXPECT_TRUE(h->areVarsInitiated);
    EXPECT_TRUE(h->startScreen.isDataReady);
    EXPECT_FALSE(h->startScreen.isDownloading);
    EXPECT_EQ(h->numEntries_SATCAT, 5);
    EXPECT_EQ(h->numResults_SATCAT, 3);
    EXPECT_EQ(h->numResults_TLE, 600);
    EXPECT_EQ(readFile(download::kSatcatFile), kCatalogue);
    EXPECT_EQ(readFile(download::kTleFile), readFile(dir_ + "/gp.json"));
    // Both documents are plain files of mode 0644 (under the umask), and nothing of the
    // download is left beside them.
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
    const mode_t mask = umask(0);
    umask(mask);
    for (const char* doc : {download::kSatcatFile, download::kTleFile}) {
        struct stat st;
        ASSERT_EQ(lstat(doc, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << doc;
        EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask) << doc;
    }
    EXPECT_EQ(h.out.countLine("Stored at your app's location, in your app bundle's Contents/Resources/"
                              "spaceTrackQuery_SATCAT.json and Contents/Resources/spaceTrackQuery_TLE.json"),
              1);

    struct stat jar;
    ASSERT_EQ(stat("cookies.txt", &jar), 0);
    EXPECT_EQ(jar.st_mode & 0777, 0600u);
    EXPECT_NE(readFile("cookies.txt").find("chocolatechip"), std::string::npos);

    EXPECT_EQ(h.out.countLine("SIGCHLD received, isJsonMade_satcat = 1"), 1);
    EXPECT_EQ(h.out.countLine("SIGCHLD received, isJsonMade_tle = 1"), 1);
    EXPECT_TRUE(h.out.contains("Data retrieval finished. \n"));
    EXPECT_TRUE(h->isJsonMade_satcat);
    EXPECT_TRUE(h->isJsonMade_tle);
    EXPECT_EQ(h->download.childPid(), 0);
    // The meter reached the table (one byte a frame, so a quick download shows only its
    // start); nothing printed holds the credentials.
    EXPECT_GT(h->progressTable.progressHeaderBytes, 0);
    for (const std::string& secret : {std::string(kPassword), formEncode(kPassword), std::string("identity=")})
        EXPECT_EQ(h.out.text().find(secret), std::string::npos) << secret;

    // The first main-view frame fills the records from the new catalogue.
    h->fillSatelliteRecords();
    EXPECT_EQ(h->sats[1].objID, "1998-067A");
    EXPECT_EQ(h->sats[2].objID, "2021-066A");
}

// A download that fails after a good one: the reason on the start screen and in the log,
// the offer back, and the last good files and records kept. One test a case, so that
// ctest spreads them.
struct FailureCase {
    const char* name;
    const char* service;   // the stand-in's kind; "down": nothing listens; "http": a plain http address
    const char* envName;   // one more setting for the case, or nullptr
    const char* envValue;  // "{other-ca}": a certificate authority the service's is not; "{empty}": a folder without programs
    const char* password;  // nullptr: no auth.json
    const char* reason;
    const char* authText = nullptr;   // auth.json written as it stands, in place of the password
};
const FailureCase kFailureCases[] = {
    {"login_refused", "good", nullptr, "", "not the password", "Login refused"},
    {"certificate_from_another_authority", "good", "CURL_CA_BUNDLE", "{other-ca}", kPassword,
     "certificate is not trusted"},
    {"service_down", "down", nullptr, "", kPassword, "Could not connect"},
    {"http_500_on_the_element_sets", "http500", nullptr, "", kPassword, "HTTP error 500"},
    {"curl_missing_from_PATH", "good", "PATH", "{empty}", kPassword, "curl is not installed"},
    {"catalogue_answer_not_a_list", "errorobject", nullptr, "", kPassword, "not a JSON list"},
    {"element_sets_cut_short", "truncated", nullptr, "", kPassword, "did not parse as JSON"},
    {"no_credentials", "good", nullptr, "", nullptr, "auth.json needs"},
    {"plain_http_address", "http", nullptr, "", kPassword, "must be an https:// address"},
    {"rate_limit_on_the_login", "ratelimit-login", nullptr, "", kPassword,
     "The service's rate limit was reached: wait a minute and try again."},
    {"rate_limit_on_the_catalogue_query", "ratelimit-satcat", nullptr, "", kPassword,
     "The service's rate limit was reached: wait a minute and try again."},
    {"empty_catalogue", "empty", nullptr, "", kPassword, "The catalogue answer holds no objects."},
    {"catalogue_without_a_kept_entry", "nokept", nullptr, "", kPassword, "The catalogue answer holds no objects."},
    // A transfer that stops: curl gives up after the (shortened) slow-transfer time.
    {"stalled_transfer", "stall", "LUMORA_STALL_SECONDS", "2", kPassword, kTooSlowReason},
    // A service that trickles 2 bytes a second is too slow too, and not waited on for ever.
    {"trickling_transfer", "trickle", "LUMORA_STALL_SECONDS", "2", kPassword, kTooSlowReason},
    {"auth_json_cut_short", "good", nullptr, "", kPassword, "auth.json is not valid JSON (line 3, column 15).",
     "{\n  \"email\": \"a@b.c\",\n  \"password\": \"x"},
    {"auth_json_with_a_stray_comma", "good", nullptr, "", kPassword, "auth.json is not valid JSON (line 1, column 20).",
     "{\"email\": \"a@b.c\", }"},
    {"auth_json_without_a_password", "good", nullptr, "", kPassword, "auth.json needs an \"email\" and a \"password\".",
     "{\"email\": \"a@b.c\"}"},
    {"auth_json_not_an_object", "good", nullptr, "", kPassword, "auth.json needs an \"email\" and a \"password\".",
     "[\"a@b.c\", \"secret\"]"},
    // On a reload an answer without element sets would take the orbits in use away.
    {"empty_element_set_answer", "empty-gp", nullptr, "", kPassword, "The element-set answer holds no element sets."},
    {"element_set_answer_without_an_element_set", "noelementsets", nullptr, "", kPassword,
     "The element-set answer holds no element sets."},
    {"redirect_in_place_of_the_catalogue", "redirect", nullptr, "", kPassword,
     "The service answered with a redirect (HTTP 302)."},
    // The refusal's text repeats the posted form, password and all: none of the service's words are shown.
    {"login_refusal_that_repeats_the_form", "echo-login", nullptr, "", kPassword, kRepeatedPasswordReason},
    // A refused login behind more headers than a first look reads is still a refused login.
    {"refused_login_behind_long_headers", "long-headers", nullptr, "", kPassword, "Login refused"},
    {"login_header_past_curls_limit", "huge-header", nullptr, "", kPassword, kHeaderTooLargeReason},
};

// Cases are named by their name in test output.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DownloadFailure : public DownloadService, public testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailure, KeepsThePreviousDataAndOffersTheDownloadAgain) {
    const FailureCase& c = GetParam();
    std::string url;
    if (std::string(c.service) == "down") url = "https://127.0.0.1:" + std::to_string(closedPort());
    else if (std::string(c.service) == "http") url = "http://127.0.0.1:" + std::to_string(service("good").port());
    else url = service(c.service).url();
    std::string envValue = c.envValue;
    if (envValue == "{other-ca}") envValue = dir_ + "/other_ca.pem";
    if (envValue == "{empty}") {
        envValue = dir_ + "/no-programs-here";
        mkdir(envValue.c_str(), 0755);
    }

    AppHarness h(AppHarness::Options::withoutData());
    writeCredentials(kEmail, kPassword);
    {
        ScopedEnv good("SPACETRACK_URL", service("good").url().c_str());
        ASSERT_TRUE(h.runDownload());
    }
    ASSERT_EQ(h->startScreen.downloadFailureReason, "");
    h->fillSatelliteRecords();
    const std::string satcatBefore = readFile(download::kSatcatFile);
    const std::string tleBefore = readFile(download::kTleFile);
    const std::vector<std::string> idsBefore = h->filter.levels[0].itemIds;

    // "RELOAD DATA", then a download that fails.
    h->startScreen.reset();
    if (c.authText) writeFile("auth.json", c.authText);
    else if (c.password) writeCredentials(kEmail, c.password);
    else std::remove("auth.json");
    ScopedEnv address("SPACETRACK_URL", url.c_str());
    ScopedEnv extra(c.envName ? c.envName : "LUMORA_UNUSED", c.envName ? envValue.c_str() : nullptr);
    h.out.clear();
    ASSERT_TRUE(h.runDownload());

    const std::string& reason = h->startScreen.downloadFailureReason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    EXPECT_EQ(h.out.countLine("Download failed: " + reason), 1) << h.out.text();
    // The offer is back: no download runs, none is requested, no new data is ready.
    EXPECT_FALSE(h->startScreen.isDownloadRequested);
    EXPECT_FALSE(h->startScreen.isDownloading);
    EXPECT_FALSE(h->startScreen.isDataReady);
    EXPECT_FALSE(h->resetupDownloadVarsOnce);
    EXPECT_FALSE(h->download.isRunning());
    // The last good files and records survive, and nothing of the failed download stays.
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    EXPECT_EQ(readFile(download::kSatcatFile), satcatBefore);
    EXPECT_EQ(readFile(download::kTleFile), tleBefore);
    EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
    EXPECT_TRUE(h->areVarsInitiated);
    EXPECT_TRUE(h->isSatDataAllocated);
    EXPECT_EQ(h->numResults_SATCAT, 3);
    ASSERT_EQ(h->sats.size(), 3u);
    EXPECT_EQ(h->sats[0].objID, "1958-002B");
    EXPECT_EQ(h->filter.levels[0].itemIds, idsBefore);
    for (const std::string& secret : {std::string(c.password ? c.password : kPassword),
                                      formEncode(c.password ? c.password : kPassword)}) {
        EXPECT_EQ(h.out.text().find(secret), std::string::npos) << secret;
        EXPECT_EQ(reason.find(secret), std::string::npos) << secret;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadService, AFailedFirstDownloadCanBeRetried) {
    AppHarness h(AppHarness::Options::withoutData());
    writeCredentials(kEmail, "wrong");
    {
        ScopedEnv url("SPACETRACK_URL", service("good").url().c_str());
        ASSERT_TRUE(h.runDownload());
    }
    EXPECT_NE(h->startScreen.downloadFailureReason.find("Login refused"), std::string::npos);
    EXPECT_FALSE(h->areVarsInitiated);
    EXPECT_FALSE(h->startScreen.isDataReady);
    EXPECT_FALSE(isThere(download::kSatcatFile));

    writeCredentials(kEmail, kPassword);
    ScopedEnv url("SPACETRACK_URL", service("good").url().c_str());
    ASSERT_TRUE(h.runDownload());
    EXPECT_EQ(h->startScreen.downloadFailureReason, "");
    EXPECT_TRUE(h->areVarsInitiated);
    EXPECT_TRUE(h->startScreen.isDataReady);
    EXPECT_EQ(h->numResults_SATCAT, 3);
}

// While the child runs, its command line holds neither the form nor the
// credentials, and the cookie jar is already owner-only.
TEST_F(DownloadService, CredentialsNeverReachTheCommandLine) {
    AppHarness h(AppHarness::Options::withoutData());
    ScopedEnv url("SPACETRACK_URL", service("slow").url().c_str());
    writeCredentials(kEmail, kPassword);
    h->startScreen.isDownloadRequested = true;
    ASSERT_TRUE(h.stepUntil([&] { return h->download.childPid() > 0; }, std::chrono::seconds(60)));
    const std::string cmdlinePath = "/proc/" + std::to_string(h->download.childPid()) + "/cmdline";
    std::string cmdline;
    waitUntil(   // until the child has become curl
        [&] {
            cmdline = readFile(cmdlinePath);
            return cmdline.rfind(std::string("curl\0", 5), 0) == 0;
        },
        std::chrono::seconds(30));
    ASSERT_EQ(cmdline.rfind(std::string("curl\0", 5), 0), 0u) << "the child never ran curl";
    EXPECT_NE(cmdline.find(std::string("@-\0", 3)), std::string::npos);
    for (const std::string& secret : {std::string(kPassword), formEncode(kPassword), std::string(kEmail),
                                      formEncode(kEmail), std::string("identity="), std::string("password=")})
        EXPECT_EQ(cmdline.find(secret), std::string::npos) << secret;
    struct stat jar;
    ASSERT_EQ(stat("cookies.txt", &jar), 0);
    EXPECT_EQ(jar.st_mode & 0777, 0600u);
    // So is the login reply, which a service may fill with the posted form; the frames
    // that would reap the child and remove it wait until it has been looked at.
    const std::string loginReply = downloadFileFor("spaceTrackQuery_SATCAT.json.login");
    waitUntil([&] { return isThere(loginReply); }, std::chrono::seconds(30));
    struct stat reply;
    ASSERT_EQ(stat(loginReply.c_str(), &reply), 0);
    EXPECT_EQ(reply.st_mode & 0777, 0600u);

    // The throttled element sets arrive over many frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int frames = 0;
    while (h->startScreen.isDownloadRequested && std::chrono::steady_clock::now() < deadline) {
        h.step();
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_EQ(h->startScreen.downloadFailureReason, "");
    EXPECT_TRUE(h->startScreen.isDataReady);
    EXPECT_GT(h->progressTable.progressHeaderBytes, 0);
    EXPECT_GT(frames, 1);
}

// Closing the program during a download ends its curl child and leaves neither the
// partial answer nor the login reply behind, removed before the exit returns.
TEST_F(DownloadService, ExitDuringADownloadEndsTheChild) {
    AppHarness h(AppHarness::Options::withoutData());
    // The catalogue answer stalls half way, so the child is still in the query at exit.
    ScopedEnv url("SPACETRACK_URL", service("stall").url().c_str());
    // The stand-in logs each answer it stalls.
    const std::string log = dir_ + "/stall.log";
    auto stalls = [&] {
        const std::string text = readFile(log);
        int n = 0;
        for (size_t at = text.find("fail-mode stall"); at != std::string::npos; at = text.find("fail-mode stall", at + 1))
            ++n;
        return n;
    };
    const int stallsBefore = stalls();
    writeCredentials(kEmail, kPassword);
    h->startScreen.isDownloadRequested = true;
    ASSERT_TRUE(h.stepUntil([&] { return h->download.childPid() > 0; }, std::chrono::seconds(60)));
    const pid_t child = h->download.childPid();
    // Until the stand-in has sent half the answer (its log says so): the child then waits in the query.
    waitUntil([&] { return stalls() != stallsBefore; }, std::chrono::seconds(30));
    ASSERT_GT(stalls(), stallsBefore);
    ASSERT_TRUE(isThere(downloadFileFor("spaceTrackQuery_SATCAT.json.login")));
    ASSERT_TRUE(isThere(downloadFileFor("spaceTrackQuery_SATCAT.json")));
    const auto exitStarted = std::chrono::steady_clock::now();
    h.exitApp();
    // Exit waits up to a second for the download's files to go: they are gone when it
    // returns, unless the disk took longer than that.
    const bool waitedItsSecond = std::chrono::steady_clock::now() - exitStarted >= std::chrono::milliseconds(990);
    EXPECT_TRUE(downloadFiles().empty() || waitedItsSecond) << describeFolder();
    EXPECT_EQ(h->download.childPid(), 0);
    // The download ends on its own thread: the child killed and reaped, its files gone.
    EXPECT_TRUE(waitUntil([&] { return kill(child, 0) == -1; }, std::chrono::seconds(30))) << "the child was not reaped";
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
}

// Two copies of the program on one data folder: while the other one downloads (it holds
// the folder's lock), this one's download is refused with a reason, starts no child and
// touches none of the other's files; its own data stays. With the lock free it runs.
TEST_F(DownloadService, AnotherCopyDownloadingIntoTheFolderIsLeftAlone) {
    AppHarness h(AppHarness::Options::withoutData());
    ScopedEnv url("SPACETRACK_URL", service("good").url().c_str());
    writeCredentials(kEmail, kPassword);
    ASSERT_TRUE(h.runDownload());
    h->fillSatelliteRecords();
    const std::string satcatBefore = readFile(download::kSatcatFile), tleBefore = readFile(download::kTleFile);

    OtherCopy other;
    ASSERT_TRUE(other.locked());
    const std::map<std::string, std::string> othersFiles = {{"spaceTrackQuery_SATCAT.json.part", "[{\"OBJECT_ID\":"},
                                                            {"spaceTrackQuery_SATCAT.json.login", ""}};
    for (const auto& f : othersFiles) writeFile(f.first, f.second);
    h->startScreen.reset();   // "RELOAD DATA"
    h.out.clear();
    ASSERT_TRUE(h.runDownload());
    EXPECT_EQ(h->startScreen.downloadFailureReason, kAnotherCopyReason);
    EXPECT_EQ(h.out.countLine(std::string("Download failed: ") + kAnotherCopyReason), 1) << h.out.text();
    EXPECT_FALSE(h.out.contains("Child process running"));
    EXPECT_FALSE(h->startScreen.isDownloadRequested);
    for (const auto& f : othersFiles) EXPECT_EQ(readFile(f.first), f.second) << f.first;
    EXPECT_EQ(readFile(download::kSatcatFile), satcatBefore);
    EXPECT_EQ(readFile(download::kTleFile), tleBefore);
    EXPECT_TRUE(h->areVarsInitiated);
    EXPECT_EQ(h->numResults_SATCAT, 3);

    other.finish();
    h->startScreen.reset();
    ASSERT_TRUE(h.runDownload());
    EXPECT_EQ(h->startScreen.downloadFailureReason, "");
    EXPECT_TRUE(h->startScreen.isDataReady);
    // Files this program did not make are never its to remove.
    for (const auto& f : othersFiles) EXPECT_EQ(readFile(f.first), f.second) << f.first;
}

// However the program ends (here SIGKILL, which no handler sees), its curl child does
// not outlive it to write into the data folder.
TEST_F(DownloadService, CurlDiesWithTheProgram) {
    ScopedEnv url("SPACETRACK_URL", service("stall").url().c_str());
    // Orphans are handed to this process, which can then wait for them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const auto noSubreaper = [] { prctl(PR_SET_CHILD_SUBREAPER, 0); };
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t program = fork();
    if (program == 0) {
        close(report[0]);
        // Its working folder, which the kill leaves, inside the suite's folder, which goes.
        setenv("TMPDIR", dir_.c_str(), 1);
        AppHarness h(AppHarness::Options::withoutData());
        writeCredentials(kEmail, kPassword);
        h->startScreen.isDownloadRequested = true;
        h.stepUntil([&] { return h->download.childPid() > 0; }, std::chrono::seconds(60));
        const pid_t curl = h->download.childPid();
        if (write(report[1], &curl, sizeof curl) != (ssize_t)sizeof curl) _exit(1);
        for (;;) pause();   // until killed
    }
    close(report[1]);
    pid_t curl = 0;
    const bool reported = read(report[0], &curl, sizeof curl) == (ssize_t)sizeof curl;
    close(report[0]);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    if (!reported || curl <= 0) {
        noSubreaper();
        FAIL() << "the program started no child";
    }
    // The stalled query would keep curl alive for a minute; it goes with the program.
    pid_t ended = 0;
    waitUntil([&] { return (ended = waitpid(curl, nullptr, WNOHANG)) != 0; }, std::chrono::seconds(30));
    if (ended == 0) {
        kill(curl, SIGKILL);
        waitpid(curl, nullptr, 0);
    }
    noSubreaper();
    EXPECT_EQ(ended, curl) << "curl outlived the program";
}

// What a run killed mid-download left (its temporary answer and reply, curl's temporary
// cookie jar) goes at the next start, unless another copy of the program is downloading:
// it is then that copy's own. Files of other shapes beside the documents are never touched.
TEST(DownloadLeftovers, AStartRemovesThemUnlessAnotherCopyIsDownloading) {
    const std::string curlTemporary = std::string(40, 'a') + ".tmp";
    const std::vector<std::string> foreign = {"spaceTrackQuery_SATCAT.json.part", "spaceTrackQuery_TLE.json.login",
                                              "download.replacing"};
    for (const bool anotherCopy : {false, true}) {
        SCOPED_TRACE(anotherCopy ? "another copy downloading" : "alone");
        AppHarness::Options o = AppHarness::Options::withoutData();
        o.runSetup = false;
        AppHarness h(o);
        writeStoredDocuments(kOldCatalogue, kOldElementSets);
        // A download killed while it wrote: its answer and login reply, and curl's temporary jar.
        const std::string killed = std::string(".") + download::kSatcatFile + ".00000000000000ff";
        writeFile(killed, "[{\"OBJECT_ID\":");
        writeFile(killed + download::kLoginReplySuffix, "");
        writeFile(curlTemporary, "session");
        for (const std::string& f : foreign) writeFile(f, "x");
        std::unique_ptr<OtherCopy> other;
        if (anotherCopy) {
            other = std::make_unique<OtherCopy>();
            ASSERT_TRUE(other->locked());
        }
        h.setup();
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_EQ(isThere(killed), anotherCopy);
        EXPECT_EQ(isThere(killed + download::kLoginReplySuffix), anotherCopy);
        EXPECT_EQ(isThere(curlTemporary), anotherCopy);
        for (const std::string& f : foreign) EXPECT_EQ(readFile(f), "x") << f;
        EXPECT_EQ(readFile(download::kSatcatFile), kOldCatalogue);
        EXPECT_EQ(readFile(download::kTleFile), kOldElementSets);
    }
}

// The meter reaches the table one byte a frame, in its own order, however much of it is
// waiting; what a child wrote and the frames did not show when it ended is dropped. The
// element-set child's meter, like the catalogue's, begins with its two header lines: they
// do not reach the table, which keeps showing the catalogue's last line meanwhile. A
// stand-in curl writes the catalogue's whole meter, waits until the test opens DIR/gate,
// then answers; the element-set child writes only its meter's header and waits.
TEST(DownloadChild, TheMeterReachesTheTableOneByteAFrame) {
    AppHarness h(AppHarness::Options::withoutData());
    const std::string bin = h.workDir() + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    const size_t headerBytes = kMeter.find('\r');
    // After the meter, more than the frames take before the child ends.
    writeFile(bin + "/meter", kMeter + std::string(20000, '~'));
    writeFile(bin + "/header", kMeter.substr(0, headerBytes));
    writeFile(bin + "/curl", "#!/bin/sh\nfor a; do last=\"$a\"; done\ncase \"$last\" in\n"
                             "*satcat*) cat '" + bin + "/meter' >&2; while [ ! -e '" + h.workDir() + "/gate' ]; do "
                             "sleep 0.05; done; printf '%s' '" + kCatalogue + "'; exit 0 ;;\n"
                             "*) cat '" + bin + "/header' >&2; exec tail -f /dev/null ;;\nesac\n");
    ASSERT_EQ(chmod((bin + "/curl").c_str(), 0755), 0);
    const std::string path = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ScopedEnv searchPath("PATH", path.c_str());
    ScopedEnv url("SPACETRACK_URL", "https://127.0.0.1:9");
    writeFile("auth.json", "{\"email\": \"a@b.c\", \"password\": \"secret\"}");
    chmod("auth.json", 0600);

    const ProgressTable& table = h->progressTable;
    h->startScreen.isDownloadRequested = true;
    // The whole meter waits in the child's pipe from the first frames on; the table shows
    // its last line only once a frame has passed for each of its bytes.
    int frames = 0;
    ASSERT_TRUE(h.stepUntil(
        [&] {
            ++frames;
            return table.loadingProgressTxt_rows[0].find(kLastMeterLine) != std::string::npos;
        },
        std::chrono::seconds(120)));
    EXPECT_GE(frames, (int)kMeter.size());
    EXPECT_EQ(table.progressHeaderBytes, (int)headerBytes);
    writeFile(h.workDir() + "/gate", "");
    ASSERT_TRUE(h.stepUntil([&] { return h->isJsonMade_satcat; }, std::chrono::seconds(60)));
    const std::string shown = table.loadingProgressTxt_rows[0];
    h.step();   // the element-set child is asked for
    ASSERT_TRUE(h.stepUntil([&] { return table.progressHeaderBytes == (int)headerBytes; }, std::chrono::seconds(60)));
    h.step(20);
    // The catalogue's unshown tail was dropped; the element sets' header is left out.
    EXPECT_EQ(table.loadingProgressTxt_rows[0], shown);
    EXPECT_TRUE(table.isShownInTable());
    h.clearRecords();
    h->drawDownloadStep();
    EXPECT_EQ(h.renderer().ofKind(ofDrawRecord::Rectangle).size(), 79u);
    h->cancelDownload();
}

// An auth.json that others may read still works, with one warning per download that
// names the file and the mode to set.
TEST_F(DownloadService, CredentialsOpenToOthersWarnOncePerDownload) {
    const std::string warning =
        "Warning: auth.json is readable by other users (mode 0%o); set its mode to 0600 (chmod 600 auth.json).";
    struct Case {
        mode_t mode;
        bool warns;
    };
    for (const Case& c : {Case{0644, true}, Case{0640, true}, Case{0604, true}, Case{0600, false}, Case{0400, false}}) {
        char line[160];
        std::snprintf(line, sizeof line, warning.c_str(), (unsigned)c.mode);
        SCOPED_TRACE(line);
        AppHarness h(AppHarness::Options::withoutData());
        ScopedEnv url("SPACETRACK_URL", service("good").url().c_str());
        writeCredentials(kEmail, kPassword);
        ASSERT_EQ(chmod("auth.json", c.mode), 0);
        ASSERT_TRUE(h.runDownload());
        EXPECT_EQ(h->startScreen.downloadFailureReason, "");
        EXPECT_TRUE(h->startScreen.isDataReady);
        EXPECT_EQ(h.out.countLine(line), c.warns ? 1 : 0) << h.out.text();
        EXPECT_EQ(h.out.contains("Warning: auth.json"), c.warns);
    }
}

// ---------------------------------------------------------------- leaving the start screen

// The endless curl first on the search path of the harness's program.
std::unique_ptr<ScopedEnv> installEndlessCurl(AppHarness& h) {
    const std::string bin = writeEndlessCurl(h.workDir());
    return std::make_unique<ScopedEnv>("PATH", (bin + ":" + std::getenv("PATH")).c_str());
}

void stepUntil(AppHarness& h, const std::function<bool()>& done, const char* what) {
    ASSERT_TRUE(h.stepUntil(done, std::chrono::seconds(60))) << "no " << what;
}

void releaseAt(AppHarness& h, const ofVec3f& p) {
    h.moveMouse((int)p.x, (int)p.y);
    h.release((int)p.x, (int)p.y);
}

// The start screen after RELOAD DATA with a catalogue loaded and the endless curl
// installed. All on the harness's clock.
class LeavingTheStartScreen : public testing::Test {
protected:
    void SetUp() override {
        path_ = installEndlessCurl(h);
        setUpDocuments(h.app(), kCatalogue, R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])");
        stepUntil([&] { return h->startScreen.isGoBtnLive(); }, "GO offered");
        releaseAt(ofVec3f(512, 384, 0));
        stepUntil([&] { return h->phase == Phase::MainView && h->isSatDataAllocated; }, "the main view");
        h.step();   // the frame after the record pass counts the selection
        before = snapshot();
        reloadData();
    }

    // What a return to the main view must keep as it was.
    struct Kept {
        std::vector<std::string> ids;
        std::vector<std::vector<std::string>> ringItems;
        int numResults = 0, selectionCount = 0;
        bool areVarsInitiated = false, isSatDataAllocated = false, isUnfiltered = false;
    };
    void expectKept() {
        const Kept now = snapshot();
        EXPECT_EQ(now.ids, before.ids);
        EXPECT_EQ(now.ringItems, before.ringItems);
        EXPECT_EQ(now.numResults, before.numResults);
        EXPECT_EQ(now.selectionCount, before.selectionCount);
        EXPECT_EQ(now.areVarsInitiated, before.areVarsInitiated);
        EXPECT_EQ(now.isSatDataAllocated, before.isSatDataAllocated);
        EXPECT_EQ(now.isUnfiltered, before.isUnfiltered);
    }
    Kept snapshot() {
        Kept k;
        for (const Satellite& s : h->sats) k.ids.push_back(s.objID);
        for (const auto& level : h->filter.levels) k.ringItems.push_back(level.itemIds);
        k.numResults = h->numResults_SATCAT;
        k.selectionCount = h->filter.selectionCount;
        k.areVarsInitiated = h->areVarsInitiated;
        k.isSatDataAllocated = h->isSatDataAllocated;
        k.isUnfiltered = h->filter.isUnfiltered;
        return k;
    }

    void stepUntil(const std::function<bool()>& done, const char* what) { ::stepUntil(h, done, what); }
    void releaseAt(const ofVec3f& p) { ::releaseAt(h, p); }
    // RELOAD DATA, then the offer typed out.
    void reloadData() {
        h->controlMenu.isReloadDataBtnReleased = true;
        h.step();
        ASSERT_EQ(h->phase, Phase::StartAgain);
        stepUntil([&] { return h->startScreen.isDownloadBtnLive(); }, "live download button");
    }
    ofVec3f downloadButton() { return h->startScreen.downloadBtnRect.getCenter(); }
    ofVec3f cancelButton() { return h->startScreen.cancelBtnRect.getCenter(); }
    // The download's child has ended and nothing of it is left in the data folder.
    void expectNoDownloadLeft(pid_t child) {
        EXPECT_EQ(h->download.childPid(), 0);
        // The child is ended and reaped, and the download's folder removed, off the frame thread.
        if (child > 0)
            EXPECT_TRUE(waitUntil([&] { return kill(child, 0) == -1; }, std::chrono::seconds(30))) << "the child still runs";
        EXPECT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
        EXPECT_FALSE(h->startScreen.isDownloadRequested);
        EXPECT_FALSE(h->startScreen.isDownloading);
        EXPECT_FALSE(h->resetupDownloadVarsOnce);
    }
    bool isCancelDrawn() {
        for (const auto* t : h.renderer().ofKind(ofDrawRecord::Text))
            if (t->text == "CANCEL & GO BACK") return true;
        return false;
    }

    AppHarness h;
    std::unique_ptr<ScopedEnv> path_;
    Kept before;
};

// A release on CANCEL & GO BACK fades the screen out; a release on DOWNLOAD NEW DATA
// within that fade starts nothing, the main view comes back with its data, and the
// next RELOAD DATA offers a live start screen whose download can be started and left.
TEST_F(LeavingTheStartScreen, DownloadReleasedWithinTheCancelsFadeStartsNothing) {
    for (const int gapMs : {50, 100, 150}) {
        SCOPED_TRACE(::testing::Message() << gapMs << " ms between the releases");
        h.out.clear();
        const ofVec3f download = downloadButton();
        releaseAt(cancelButton());
        for (int t = 0; t < gapMs; t += 17) h.step();
        releaseAt(download);
        stepUntil([&] { return h->phase == Phase::MainView; }, "main view");
        h.step();

        EXPECT_EQ(h.out.countLine("cancel button pressed"), 1);
        EXPECT_EQ(h.out.countLine("dl button pressed"), 0);
        EXPECT_FALSE(h.out.contains("Child process running"));
        expectNoDownloadLeft(0);
        expectKept();

        reloadData();
        EXPECT_FALSE(h->startScreen.isDownloading);
    }
    // The start screen after all that still downloads, and CANCEL & GO BACK still ends it.
    releaseAt(downloadButton());
    stepUntil([&] { return h->download.childPid() > 0; }, "curl child");
    const pid_t child = h->download.childPid();
    releaseAt(cancelButton());
    h.step();
    expectNoDownloadLeft(child);
}

// CANCEL & GO BACK stays live while a download started after RELOAD DATA runs: it ends
// the child, removes its partial files and returns to the data in use, nothing lost.
// On the first start there is nothing to go back to, and no such button.
TEST_F(LeavingTheStartScreen, CancelEndsARunningDownloadAndReturnsToTheDataInUse) {
    releaseAt(downloadButton());
    // The child logs in on its own time: frames run until its reply is there.
    h.stepUntil([&] { return h->download.childPid() > 0 && isThere(downloadFileFor("spaceTrackQuery_SATCAT.json.login")); },
                std::chrono::seconds(60));
    const pid_t child = h->download.childPid();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(h->startScreen.isDownloading);
    h.advanceMillis(190'000);   // minutes pass without a byte: the download still runs
    h.clearRecords();
    h.step();
    EXPECT_TRUE(isCancelDrawn());
    EXPECT_TRUE(h->startScreen.isCancelBtnLive());

    h.out.clear();
    releaseAt(cancelButton());
    h.step();
    EXPECT_EQ(h.out.countLine("cancel button pressed"), 1);
    EXPECT_EQ(h.out.countLine("Download cancelled."), 1);
    expectNoDownloadLeft(child);
    stepUntil([&] { return h->phase == Phase::MainView; }, "main view");
    h.step();
    expectKept();
    EXPECT_EQ(h->startScreen.downloadFailureReason, "");
    EXPECT_FALSE(h.out.contains("Download failed"));
}

TEST(FirstStart, TheDownloadHasNoCancel) {
    AppHarness h;
    const auto path = installEndlessCurl(h);
    stepUntil(h, [&] { return h->startScreen.isDownloadBtnLive(); }, "live download button");
    const ofRectangle d = h->startScreen.downloadBtnRect;
    releaseAt(h, d.getCenter());
    stepUntil(h, [&] { return h->download.childPid() > 0; }, "curl child");
    h.clearRecords();
    h.step();
    for (const auto* t : h.renderer().ofKind(ofDrawRecord::Text)) EXPECT_NE(t->text, "CANCEL & GO BACK");
    EXPECT_FALSE(h->startScreen.isCancelBtnLive());
    // Where the button stands on a later start: the release does nothing.
    releaseAt(h, ofVec3f(d.getMaxX() + 60, d.getCenter().y, 0));
    h.step();
    EXPECT_FALSE(h->startScreen.isCancelBtnReleased);
    EXPECT_GT(h->download.childPid(), 0);
    EXPECT_TRUE(h->startScreen.isDownloading);
}

}  // namespace
