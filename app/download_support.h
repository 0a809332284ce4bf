#pragma once
// Pieces of the download that need no application object: the service address
// setting, the login form, curl's argument list, the reading of a finished child,
// and the SIGCHLD handler with its installation.
#include <string>
#include <vector>

namespace download {

constexpr const char* kDefaultServiceUrl = "https://www.space-track.org";
constexpr const char* kLoginPath = "/ajaxauth/login";
constexpr const char* kSatcatQueryPath =
    "/basicspacedata/query/class/satcat/DECAY/null-val/CURRENT/Y/orderby/OBJECT_ID";
constexpr const char* kTleQueryPath =
    "/basicspacedata/query/class/gp/EPOCH/%3Enow-30/orderby/OBJECT_ID/format/json";
constexpr const char* kSatcatFile = "spaceTrackQuery_SATCAT.json";
constexpr const char* kTleFile = "spaceTrackQuery_TLE.json";
constexpr const char* kCookieJar = "cookies.txt";
constexpr const char* kCredentialsFile = "auth.json";
// Suffixes of the files a fetch writes beside its output: the body while it
// downloads (renamed over the output only when the whole download succeeded),
// and the reply to the login post (read back, then removed).
constexpr const char* kPartSuffix = ".part";
constexpr const char* kLoginReplySuffix = ".login";

// Exit statuses of the child itself, above curl's own range.
constexpr int kExitCannotCreateOutput = 125;
constexpr int kExitCurlNotStarted = 127;

// The service address from the SPACETRACK_URL setting (nullptr or "" for the
// default): an https:// address with a host, without a trailing slash.
struct ServiceAddress {
    bool ok = false;
    std::string base;    // "https://host[:port][/prefix]"
    std::string error;   // one line, when not ok
};
ServiceAddress serviceAddressFromSetting(const char* setting);

// Form encoding of one value: letters, digits and "-._~" stay, every other byte
// becomes %XX, so "&", "=", "+" and "%" reach the service intact.
std::string formEncode(const std::string& value);
// "identity=<e-mail>&password=<password>", both encoded, neither shortened.
std::string loginFormBody(const std::string& email, const std::string& password);

// curl's arguments (argv[0] "curl" first): the login post with the body read from
// standard input, its reply into loginReplyPath, then --next the query with the
// session cookie, its body on standard output. The body never appears here, and
// nothing here turns certificate verification off.
std::vector<std::string> curlArguments(const std::string& base, const std::string& queryPath,
                                       const std::string& cookieJar, const std::string& loginReplyPath);

// The login reply says the credentials were refused ({"Login":"Failed"}).
bool isRefusedLogin(const std::string& loginReply);
// The first byte that is not white space is "[" (a JSON array starts here).
bool looksLikeJsonArray(const std::string& head);
// One line on why a child that ended with this wait status did not fetch its
// document; "" for a clean exit. stderrTail is the end of what curl wrote to its
// standard error (its meter and error line), used for the HTTP status.
std::string describeChildFailure(int waitStatus, const std::string& stderrTail);

// The SIGCHLD handler: marks the catalogue fetch finished at the first child
// exit of a download and the element-set fetch at the next one; nothing else.
void sigchldHandler(int signalNumber);
// Installs the handler once (sigaction, SA_NOCLDSTOP | SA_RESTART); false on failure.
bool installSigchldHandler();

}  // namespace download

using download::sigchldHandler;
