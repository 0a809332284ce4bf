#pragma once
// The two stored documents: plain files at their names in the data folder, each replaced
// whole. A download writes each answer under a temporary name of its own (made without
// following a link); once both answers have arrived and passed their checks, each is
// flushed and renamed over its name, the catalogue first, then the element sets. A rename
// is atomic, so each name always reads one whole document; the two need not be of one
// download (the program downloads at every start and never reads them back).
//
// Temporary names: "." + document + "." + 16 lower-case hex digits, and the same with
// ".login" or ".head" for the login's reply and the answer's headers. Clean-up removes
// regular files of exactly that shape (and curl's temporary cookie jars), nothing else.
//
// An earlier build kept the documents as links into "spaceTrackQuery_pairs/"; a start
// turns such links back into plain files and then removes the pair folders of that
// build's own shape. No call here follows a link.
#include <atomic>
#include <string>
#include <vector>

#include "FileSystem.h"

namespace download {

constexpr const char* kSatcatFile = "spaceTrackQuery_SATCAT.json";
constexpr const char* kTleFile = "spaceTrackQuery_TLE.json";
constexpr const char* kDocuments[] = {kSatcatFile, kTleFile};
// Beside each answer while its fetch runs: the login's reply and the answer's headers,
// read back and removed when the child has ended.
constexpr const char* kLoginReplySuffix = ".login";
constexpr const char* kHeadersSuffix = ".head";

// The earlier build's layout, converted at start.
constexpr const char* kPairsFolder = "spaceTrackQuery_pairs";
constexpr const char* kCurrentLink = "current";

// The data folder, open, and the calls that change it.
struct DataFolder {
    FileSystem& fs;
    int root;
};

// The temporary names of one download, all sharing one random tag.
struct DownloadNames {
    std::string tag;   // 16 lower-case hex digits
    std::string answer(const char* document) const { return std::string(".") + document + "." + tag; }
    std::string loginReply(const char* document) const { return answer(document) + kLoginReplySuffix; }
    std::string headers(const char* document) const { return answer(document) + kHeadersSuffix; }
};
// A fresh tag; false with errno when the system gives no random bytes.
bool makeDownloadNames(DownloadNames& names);
// A name of the temporary shape above.
bool isDownloadTemporaryName(const std::string& name);

// What stands where a document must go, as one line that names it and says what to do;
// "" when nothing does. A document's name may be missing or a regular file.
std::string documentProblem(const DataFolder& folder);

// Under the folder's lock, with no download writing: the earlier build's links become
// plain files and its pair folders go; temporary names of this program's shape and
// curl's temporary cookie jars go. `notes` names what was left where it is, and why.
struct Settled {
    std::string problem;              // what is in the way of a download (documentProblem)
    std::vector<std::string> notes;   // what was left as it is, and why
};
Settled settleDataFolder(const DataFolder& folder);

// The states of a store that a cancel reads and sets: a stop is taken only before the
// first rename; from Renaming on, the documents are being (or have been) replaced.
enum class StoreState { Running, Renaming, Stored, Stopped };

struct StoreOutcome {
    bool stopped = false;              // a stop was taken before any rename
    bool stored[2] = {false, false};   // the catalogue, the element sets: renamed into place
    std::vector<std::string> errors;   // one line for each document that was not stored
    bool isWhole() const { return stored[0] && stored[1]; }
};
// Flushes the answers (open as `answers`, named as `names` gives) and renames each over
// its document's name, the catalogue first; then flushes the folder. `state` goes from
// Running to Renaming just before the first rename, unless a stop came first, and to
// Stored after the last.
StoreOutcome storeDocuments(const DataFolder& folder, const DownloadNames& names, const int answers[2],
                            std::atomic<StoreState>& state);

// Removes this download's temporary files (regular files only); run under the lock.
void removeDownloadFiles(const DataFolder& folder, const DownloadNames& names);

// The stored element-set document holds an entry (false when there is none, or it is an
// empty list).
bool storedElementSetsHoldEntries(const DataFolder& folder);

// The name curl gives the temporary file it writes a cookie jar to ("<40 hex>.tmp"): a
// curl killed while writing leaves it, holding the session cookie.
bool isCurlTemporaryName(const std::string& name);

}  // namespace download
