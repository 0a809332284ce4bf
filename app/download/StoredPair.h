#pragma once
// The stored pair: the two documents of the last good download, kept so that no crash,
// user or other program can leave them half replaced, and found again without guessing.
//
// In the data folder:
//   spaceTrackQuery_SATCAT.json -> spaceTrackQuery_pairs/current/spaceTrackQuery_SATCAT.json
//   spaceTrackQuery_TLE.json    -> spaceTrackQuery_pairs/current/spaceTrackQuery_TLE.json
//   spaceTrackQuery_pairs/current -> pair-<16 hex digits>
//   spaceTrackQuery_pairs/pair-<16 hex digits>/   one folder a pair, written once
// A download writes its pair into a fresh folder of its own, and one rename of "current"
// makes it the pair in use: both names change at once. Clean-up removes only folders of
// the pair shape that "current" provably does not lead to, and only when they hold
// nothing but the files a download writes; anything else stays where it is, and is named.
// Documents that an earlier version kept as plain files under the two names are taken
// over (linked or copied into a pair folder) before their names become links, so each
// name reads the same bytes throughout. No call here follows a link.
#include <atomic>
#include <string>
#include <vector>

#include "FileSystem.h"

namespace download {

constexpr const char* kSatcatFile = "spaceTrackQuery_SATCAT.json";
constexpr const char* kTleFile = "spaceTrackQuery_TLE.json";
constexpr const char* kPairsFolder = "spaceTrackQuery_pairs";
constexpr const char* kCurrentLink = "current";
// Beside each document in its pair folder while its fetch runs: the login's reply and
// the query's answer headers, read back and removed when the child has ended.
constexpr const char* kLoginReplySuffix = ".login";
constexpr const char* kHeadersSuffix = ".head";

// The data folder, open, and the calls that change it.
struct DataFolder {
    FileSystem& fs;
    int root;
};

// A name of the pair-folder shape: "pair-" and 16 lower-case hex digits.
bool isPairFolderName(const std::string& name);
// The link each document's name is: "spaceTrackQuery_pairs/current/<document>".
std::string documentLinkTarget(const char* document);

// What stands where the pair must go, as one line that names it and says what to do; ""
// when nothing does. A document's name may be missing, a plain file, or this program's
// link; the pairs folder a folder; "current" this program's link.
std::string pairProblem(const DataFolder& folder);

// The pair folder "current" leads to ("" when there is none, or it is not this program's).
std::string currentPair(const DataFolder& folder);

// Under the folder's lock, with no download writing: pair folders "current" provably does
// not lead to are removed (keep: one that stays all the same), so are the links a store
// that was cut short left, and curl's temporary cookie jars; a document's name a store
// was cut short before linking is linked. `notes` names what was left where it is.
struct Settled {
    std::string problem;              // what is in the way of a download (pairProblem)
    std::vector<std::string> notes;   // what was left as it is, and why
};
Settled settlePairs(const DataFolder& folder, const std::string& keep = "");

// A fresh folder of its own for a new pair (the pairs folder made first when missing):
// its name, or "" with `problem` set.
std::string makePairFolder(const DataFolder& folder, std::string* problem);

// The states of a store that a cancel reads and sets: a stop is taken only while the
// store runs; from Committing on, the new pair is (or is about to be) the pair in use.
enum class StoreState { Running, Committing, Committed, Stopped };

struct Stored {
    bool ok = false;          // the new pair is the pair in use
    bool stopped = false;     // a stop was taken before the new pair was made current
    std::string error;        // why not, naming the file
    std::string previous;     // the pair folder in use before ("" for none), for an undo
};
// Makes the pair in folder `pair` (both documents in it, whole) the pair in use: the
// documents and the folder are flushed, documents kept as plain files are taken over,
// then one rename of "current". `state` goes from Running to Committing just before
// that rename, unless a stop (Stopped) came first.
Stored storePair(const DataFolder& folder, const std::string& pair, std::atomic<StoreState>& state);

// Leads the names back to `previous` (its pair folder; "" for none: the names go);
// "" when done, else why not, naming the file.
std::string undoStore(const DataFolder& folder, const std::string& previous);

// The element-set document of the pair in use holds an entry (false when there is none,
// or it is an empty list).
bool storedElementSetsHoldEntries(const DataFolder& folder);

// The name curl gives the temporary file it writes a cookie jar to ("<40 hex>.tmp"): a
// curl killed while writing leaves it, holding the session cookie.
bool isCurlTemporaryName(const std::string& name);
// Removes the regular files of the data folder with curl's temporary names (no link,
// nothing else); how many went. Run under the download lock, with no curl running.
int removeCurlTemporaryFiles(const DataFolder& folder);

}  // namespace download
