#pragma once
// Pieces of the download that need no application object: the service address
// setting, the login form, curl's argument list, the reading of a finished child,
// the SIGCHLD handler with its installation, and small file and pipe helpers.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ofScopedGuards.h"

// The catalogue child, and the element-set child, of this download has ended: set when
// the program reaps that child by its pid, read and cleared by ofApp.
extern std::atomic<bool> isJsonMade_satcat;
extern std::atomic<bool> isJsonMade_tle;
static_assert(std::atomic<bool>::is_always_lock_free, "the child-exit flags must be lock-free");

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
// The headers of the query's answer, read back for its HTTP status, then removed.
constexpr const char* kHeadersSuffix = ".head";
// Held (flock) for the length of a download, so two copies of the program on one data
// folder never write the same files.
constexpr const char* kDownloadLockFile = "download.lock";
// An auth.json longer than this is not a credentials file.
constexpr long kLargestCredentialsFile = 64 * 1024;

// Why a download failed, in the words the start screen shows.
constexpr const char* kLoginRefusedReason = "Login refused: check auth.json.";
constexpr const char* kRateLimitReason = "The service's rate limit was reached: wait a minute and try again.";
constexpr const char* kStalledReason = "The download stalled.";
constexpr const char* kNoObjectsReason = "The catalogue answer holds no objects.";
constexpr const char* kNoElementSetsReason = "The element-set answer holds no element sets.";
// Said when a first download's element-set answer is empty and its catalogue is kept.
constexpr const char* kNoElementSetsShownLine =
    "The element-set answer holds no element sets: the catalogue is shown without orbits.";
constexpr const char* kAnotherCopyReason = "Another copy of the program is downloading into this data folder.";

// curl ends a transfer that moves less than 1 byte a second for this many seconds.
// LUMORA_STALL_SECONDS shortens it (a whole number from 1 to 3600), for tests only.
constexpr const char* kStallSecondsSetting = "LUMORA_STALL_SECONDS";
constexpr int kDefaultStallSeconds = 60;
int stallSecondsFromSetting(const char* setting);

// The largest answer kept, 1 GB: about 50 times the largest real answer. curl refuses an
// answer that announces more (--max-filesize, exit 63), and the child's file size limit
// stops curl (SIGXFSZ) when one grows past it unannounced; the document reader refuses a
// longer file unread. LUMORA_ANSWER_LIMIT_BYTES sets another limit (a whole number of
// bytes from 1 to 2^50), for tests only.
constexpr uint64_t kLargestAnswerBytes = uint64_t(1) << 30;
constexpr const char* kAnswerLimitSetting = "LUMORA_ANSWER_LIMIT_BYTES";
constexpr int kCurlExitTooLarge = 63;
uint64_t answerLimitFromSetting(const char* setting);
// The limit in force (the setting from the environment).
uint64_t answerLimit();
// "The service's answer is larger than 1 GB and was not kept.", with the limit in words.
std::string answerTooLargeReason(uint64_t limit = answerLimit());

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
// The text with every spelling of the secret that a service, proxy or captive page could
// echo replaced by "***": as it is, percent-encoded (either case of hex, "+" or %20 for a
// space), HTML-escaped (named, decimal and hex entities) and JSON-escaped (\" \\ \/ \uXXXX),
// each character in any of them. An empty secret changes nothing.
std::string redactSecret(std::string text, const std::string& secret);

// curl's arguments (argv[0] "curl" first): the login post with the body read from
// standard input, its reply into loginReplyPath, then --next the query with the
// session cookie, its body on standard output. An HTTP error on either ends curl
// (exit 22) with the answer's body kept, so its text can be read; a transfer slower
// than 1 byte/s for stallSeconds ends it too (exit 28). The body never appears here,
// and nothing here turns certificate verification off.
// With headersPath, the query's answer headers are written there (-D) for its status.
// An answer that announces more than largestAnswer bytes ends curl (exit 63).
std::vector<std::string> curlArguments(const std::string& base, const std::string& queryPath,
                                       const std::string& cookieJar, const std::string& loginReplyPath,
                                       int stallSeconds = kDefaultStallSeconds, const std::string& headersPath = "",
                                       uint64_t largestAnswer = kLargestAnswerBytes);

// The credentials file, read for one child. `problem` is the one line that stops the
// download ("" when email and password are there); `warning` is set when the file is
// readable by group or others, which still works.
struct Credentials {
    std::string email, password;
    std::string problem;
    std::string warning;
    void scrub();   // overwrites the secrets before they are released
};
Credentials readCredentials(const std::string& path);

// The login reply says the credentials were refused ({"Login":"Failed"}).
bool isRefusedLogin(const std::string& loginReply);
// The text is the service's answer to a request over its rate limit.
bool mentionsRateLimit(const std::string& text);
// What a login reply other than a good one says, as one short printable line: the
// text of a plain-text reply, of a JSON string, or of an object's "error" or
// "message" member; "" for an empty reply, an HTML page or anything else. The
// secret (the password) never appears in it (redactSecret).
std::string loginReplyText(const std::string& loginReply, const std::string& secret = "");
// The first byte that is not white space is "[" (a JSON array starts here).
bool looksLikeJsonArray(const std::string& head);
// One line on why a child that ended with this wait status did not fetch its
// document; "" for a clean exit. stderrTail is the end of what curl wrote to its
// standard error (its meter and error line), used for the HTTP status.
std::string describeChildFailure(int waitStatus, const std::string& stderrTail);
// One line on why a fetch failed, "" when its answer can be used: the login reply's
// verdict first (rate limit, refused credentials), then a rate-limit answer to the
// query, then how the child ended (with the login reply's own words, the secret
// hidden, when it ended on an HTTP error), then a redirect (answerStatus, the HTTP
// status of the query's answer, 0 when unknown), then whether the answer (its first
// bytes, answerHead) is a JSON list. A login answered with a redirect (loginStatus)
// is named before how the child ended: the query failed only for want of a session.
std::string fetchFailureReason(int waitStatus, const std::string& stderrTail, const std::string& loginReply,
                               const std::string& answerHead, bool isTleQuery, const std::string& secret = "",
                               int answerStatus = 0, int loginStatus = 0);
// A reply that curl wrote with its headers (-i): the body, and in `status` the status
// of the last response (interim 1xx ones skipped). A reply without headers is all body,
// status 0.
std::string httpReplyBody(const std::string& reply, int* status);
// The status of the last response in a header dump ("HTTP/1.1 302 Found" gives 302), or 0.
int httpStatusOfHeaders(const std::string& headers);

// The SIGCHLD handler, kept installed so the signal is caught (calls it interrupts
// resume); it marks nothing, as the signal cannot say which child ended.
void sigchldHandler(int signalNumber);
// Installs the handler once (sigaction, SA_NOCLDSTOP | SA_RESTART); false on failure.
bool installSigchldHandler();

// Creates (or empties) a file that only the owner may read, before curl writes it
// (curl keeps the mode of a file that exists); false when it cannot.
bool createOwnerOnlyFile(const std::string& path, bool truncate);
// An exclusive flock on the lock file (created when missing), held while the guard
// lives; an empty guard when another process holds it (errno EWOULDBLOCK) or the
// file cannot be opened.
UniqueFd lockExclusively(const std::string& lockPath);
// The two documents of a download as the data folder keeps them. A new pair is written
// beside the old as "<document>.part"; while it replaces the old pair, each old document
// is kept as "<document>.old" and the marker file says a replacement is under way.
struct StoredPair {
    std::string first, second;   // paths of the two documents in use
    std::string folder() const;
    std::string marker() const;  // "<folder>/download.replacing"
};
constexpr const char* kOldSuffix = ".old";
constexpr const char* kReplacingMarker = "download.replacing";

// The file-system calls that storing and settling a pair make, one at a time, each
// returning 0 or -1 with errno; tests put their own in to refuse a call, hold it, or end
// the process between two of them.
struct PairSteps {
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*createMarker)(const char* path);   // a new empty file; fails when one is there
    int (*syncFile)(const char* path);       // a file's bytes on disk
    int (*syncFolder)(const char* path);     // a folder's names on disk
};
const PairSteps& systemPairSteps();
const PairSteps& pairSteps();
// nullptr puts the system's calls back.
void setPairSteps(const PairSteps* steps);

// Puts the new pair ("*.part", read and found sound) in place of the old one, as a pair
// on any file system: the new documents are flushed to disk, the marker is written, each
// old document is kept as "*.old" (a hard link, else renamed aside), the new ones are
// renamed into place, and the marker goes last. On any failure, or when `stop` is set
// between two steps, the old pair is put back (undoPairReplacement). False, with errno
// (ECANCELED when stopped), when the new pair is not in place.
bool replacePair(const StoredPair& pair, const std::atomic<bool>* stop = nullptr);
// Brings a replacement that did not end (a crash, or a put-back that failed) back to the
// old pair, then removes the marker; nothing when no marker is there. False when a step
// failed: the files then stay as they are, for the next try.
bool undoPairReplacement(const StoredPair& pair);
// What a download leaves beside the pair goes, under the folder's lock (at start and at
// the end of each download): a replacement that did not end is undone first; then the
// "*.part" and "*.old" files are removed. Nothing is removed while the undo fails.
bool settlePair(const StoredPair& pair);

// replacePair on a thread of its own, so that no frame waits for the disk. Destroying it
// asks the store to stop (the old pair stays unless the new one is already whole) and
// waits for its thread.
class PairStore {
public:
    explicit PairStore(StoredPair pair);
    ~PairStore();
    PairStore(const PairStore&) = delete;
    PairStore& operator=(const PairStore&) = delete;
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    void wait();
    void requestStop() { stop_.store(true); }
    int error() const { return error_; }   // once done: 0 when the new pair is in place, else errno

private:
    std::atomic<bool> stop_{false}, done_{false};
    int error_ = 0;
    std::thread thread_;
};
// The name curl gives the temporary file it writes a cookie jar to ("<40 hex>.tmp"): a
// curl killed while writing leaves it, holding the session cookie.
bool isCurlTemporaryName(const std::string& name);
// Removes the regular files of the folder whose names are curl's temporary names (no
// link, nothing else); how many went. Run under the download lock, with no curl running.
int removeCurlTemporaryFiles(const std::string& folder);
// Up to `limit` bytes from the start of a file ("" when it cannot be read).
std::string fileHead(const std::string& path, size_t limit);
// "<what>: <the system's words for errno>."
std::string systemError(const std::string& what);
// Writes over a string's bytes before it is released (the form body holds the password).
void scrub(std::string& s);
// Both ends of a new pipe (O_CLOEXEC), each in its own guard; false when no pipe was made.
bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd);

}  // namespace download

using download::sigchldHandler;
