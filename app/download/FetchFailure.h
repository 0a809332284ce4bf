#pragma once
// Why a fetch failed, in the words the start screen shows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace download {

constexpr const char* kLoginRefusedReason = "Login refused: check auth.json.";
constexpr const char* kRateLimitReason = "The service's rate limit was reached: wait a minute and try again.";
// Said when the login's answer shares a run of 4 characters with the password in some
// spelling. That is no proof of an echo (ordinary words such as "again" may be in a
// password too), but its words are withheld all the same.
constexpr const char* kRepeatedPasswordReason =
    "The service refused the login, and its answer may hold part of the password, so it is not shown.";
// Names the transfer, not the service: the user's own link may be the slow part.
constexpr const char* kTooSlowReason =
    "The transfer moved less than 1 kB a second for a minute: too slow to go on.";
// Said when curl found the service's certificate expired or not yet valid: at a wrong
// clock (a computer set to 2001 or 2040) every certificate looks so.
constexpr const char* kCertificateTimeReason =
    "The service's certificate is not valid at this computer's time: the computer's clock may be wrong.";
constexpr const char* kHeaderTooLargeReason = "The service answered with a header larger than curl accepts.";
constexpr const char* kNoObjectsReason = "The catalogue answer holds no objects.";
constexpr const char* kNoElementSetsReason = "The element-set answer holds no element sets.";
// Said when an element-set answer is empty and the catalogue is shown all the same; and
// when the element sets stored before are kept on disk for it.
constexpr const char* kNoElementSetsShownLine =
    "The element-set answer holds no element sets: the catalogue is shown without orbits.";
constexpr const char* kStoredElementSetsKeptLine =
    "The new catalogue is not stored, so that the element sets stored before stay on disk.";
constexpr const char* kAnotherCopyReason = "Another copy of the program is downloading into this data folder.";
// Exit statuses of the child itself, above curl's own range.
constexpr int kExitCurlNotStarted = 127;
// Said of a child that could not be reaped by its pid.
constexpr int kExitChildLost = 126;

// The login reply says the credentials were refused ({"Login":"Failed"}).
bool isRefusedLogin(const std::string& loginReply);
// The text is the service's answer to a request over its rate limit.
bool mentionsRateLimit(const std::string& text);
// What a login reply other than a good one says, as one short printable line: the
// text of a plain-text reply, of a JSON string, or of an object's "error" or
// "message" member; "" for an empty reply, an HTML page or anything else. No part of
// the secret (the password) appears in it: a reply that shares a run of 4 characters with
// the secret in any spelling (SecretRedaction.h) gives "", and sets *withheld when asked.
std::string loginReplyText(const std::string& loginReply, const std::string& secret = "",
                           bool* withheld = nullptr);
// The first byte that is not white space is "[" (a JSON array starts here).
bool looksLikeJsonArray(const std::string& head);
// The proxy curl 7.88 takes from its environment for an https:// address: the first of
// https_proxy, HTTPS_PROXY, all_proxy and ALL_PROXY that is set and not empty.
struct ProxySetting {
    std::string variable;   // that variable's name; "" when none is set
    std::string address;    // host[:port] as written, without scheme, user name, password or path
    std::string host;       // the host as curl names it (an IPv6 address without its brackets)
    int port = 0;           // the port curl connects to: as written, else 443 for https://, else 1080
};
ProxySetting proxySettingFrom(const std::function<const char*(const char*)>& lookup);
ProxySetting proxySettingFromEnvironment();
// What the curl child ran under, as far as a reason names it.
struct ChildSettings {
    uint64_t answerLimit = 0;     // the largest answer kept (0: answerLimit(), the one in force)
    // The child's file size limit, which curl's --max-filesize repeats (0: the answer
    // limit); lower than the answer limit when ulimit -f had set a lower one.
    uint64_t fileSizeLimit = 0;
    // The proxy in its environment: a proxy that cannot be reached is named, not the service.
    ProxySetting proxy;
};
// One line on why a child that ended with this wait status did not fetch its
// document; "" for a clean exit. stderrTail is the end of what curl wrote to its
// standard error (its meter and error line), used for the HTTP status.
std::string describeChildFailure(int waitStatus, const std::string& stderrTail, const ChildSettings& child = {});
// One line on why a fetch failed, "" when its answer can be used: the login reply's
// verdict first (rate limit, refused credentials), then a redirected login, then a
// rate-limit answer to the query, then how the child ended (with the login reply's own
// words when it ended on an HTTP error, as a refusal, or as a failure of the service's
// when loginStatus is a server error (5xx); kRepeatedPasswordReason, or its words for a
// failure, in their place when they may hold part of the secret), then a redirect
// (answerStatus, the HTTP status of the query's answer, 0 when unknown), then whether
// the answer (its first bytes, answerHead) is a JSON list.
std::string fetchFailureReason(int waitStatus, const std::string& stderrTail, const std::string& loginReply,
                               const std::string& answerHead, bool isTleQuery, const std::string& secret = "",
                               int answerStatus = 0, int loginStatus = 0, const ChildSettings& child = {});
// A reply that curl wrote with its headers (-i): the body, and in `status` the status
// of the last response (interim 1xx ones skipped). A reply without headers is all body,
// status 0.
std::string httpReplyBody(const std::string& reply, int* status);
// curl's exit status for a header past its own limit (100 kB), as for want of memory.
constexpr int kCurlExitOutOfMemory = 27;
// A reply (or header dump) that curl wrote with its headers, ending before they did: curl
// stopped in the headers.
bool areHeadersCutShort(const std::string& reply);
// The status of the last response in a header dump ("HTTP/1.1 302 Found" gives 302), or 0.
int httpStatusOfHeaders(const std::string& headers);
// "<what>: <the system's words for errno>."
std::string systemError(const std::string& what);

}  // namespace download
