/*
 * Keeps the two downloaded documents in pair folders ("pair-" plus 16 hex digits) inside the pairs
 * folder. There, the link "current" names the pair in use, and each document's name in the data
 * folder is a link through "current", so one rename of "current" switches both documents at once.
 * settlePairs runs at start: it reports what is in the way, removes curl's leftover cookie jars,
 * this program's leftover links and pair folders no longer in use, and relinks missing names.
 * storePair takes a folder made by makePairFolder, flushes it, turns plain-file documents into a
 * pair of their own, and makes the new pair current, moving the shared state from Running through
 * Committing to Committed. undoStore points "current" back at the pair storePair reported as
 * previous.
 */
#include "StoredPair.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ofScopedGuards.h"

namespace download {

namespace {

// The catalogue first, then the element sets; every loop over the documents keeps this order, so
// errors and links come in that order.
constexpr const char* kDocuments[] = {kSatcatFile, kTleFile};
// Made beside "current" and renamed over it, so that "current" is replaced in one step and never
// goes missing in between.
constexpr const char* kNextCurrentLink = "current.next";
constexpr const char* kDocumentLinkPrefix = "link.";   // a document's link, made in the pairs folder, then moved

std::string pairsPath(const std::string& name) { return std::string(kPairsFolder) + "/" + name; }

// Builds one line, e.g. failure("Cannot read", "x", ENOENT) gives "Cannot read x: No such file or
// directory.".
std::string failure(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error) + ".";
}
// Reads errno when called, so it must run before any call that may change errno; makeCurrent and
// linkDocumentName call it before their clean-up for that reason.
std::string storeFailure(const std::string& path) { return failure("Cannot store the downloads:", path, errno); }

// The entry's own type (a link is not followed); false with errno when there is none.
bool statAt(int folder, const char* name, struct stat& st) {
    return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The target of a link, "" when the entry is no link or cannot be read.
std::string linkTarget(int folder, const char* name) {
    char buffer[512];
    // readlinkat writes no terminating zero and cuts a long target short without saying so; a
    // result that fills the whole buffer may be cut, so it is treated like an error.
    const ssize_t n = readlinkat(folder, name, buffer, sizeof buffer);
    if (n <= 0 || (size_t)n >= sizeof buffer) return "";
    return std::string(buffer, (size_t)n);
}

// True for the two documents and their ".login" and ".head" names, e.g.
// "spaceTrackQuery_TLE.json.head"; removePairFolder removes a pair folder only when it holds
// nothing else.
bool isDocumentName(const std::string& name) {
    for (const char* doc : kDocuments)
        if (name == doc || name == std::string(doc) + kLoginReplySuffix || name == std::string(doc) + kHeadersSuffix)
            return true;
    return false;
}

// The names in a folder, "." and ".." left out; false when it cannot be listed.
bool namesIn(int folder, std::vector<std::string>& names) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // used and the caller's descriptor stays open.
    const int copy = dup(folder);
    if (copy < 0) return false;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return false;
    }
    // The duplicate shares its read position with the caller's descriptor, so an earlier listing
    // would otherwise leave it at the end.
    rewinddir(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return true;
}

// The pairs folder opened (made first when `make`); an empty guard with errno when it
// is not there, or is no folder (ENOTDIR).
UniqueFd openPairs(const DataFolder& folder, bool make) {
    struct stat st;
    if (!statAt(folder.root, kPairsFolder, st)) {
        if (errno != ENOENT || !make) return UniqueFd();
        // EEXIST is accepted for a folder made by someone else between the stat and here; the data
        // folder is flushed so the new entry is on disk before anything is put in it.
        if (folder.fs.makeFolder(folder.root, kPairsFolder, 0755) != 0 && errno != EEXIST) return UniqueFd();
        if (flushFolder(folder.fs, folder.root) != 0) return UniqueFd();
    } else if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return UniqueFd();
    }
    // An open that fails gives an empty guard, with errno left as open set it.
    return UniqueFd(folder.fs.open(folder.root, kPairsFolder, O_RDONLY | O_DIRECTORY));
}

// "current" as it stands: none, a link to a pair folder (its name), or something this
// program did not make.
enum class Current { None, Pair, Foreign };
Current readCurrent(int pairs, std::string& name) {
    name.clear();
    struct stat st;
    // A stat failure other than ENOENT is reported as Foreign rather than None, so a "current"
    // that cannot be read is never taken as missing.
    if (!statAt(pairs, kCurrentLink, st)) return errno == ENOENT ? Current::None : Current::Foreign;
    if (!S_ISLNK(st.st_mode)) return Current::Foreign;
    const std::string target = linkTarget(pairs, kCurrentLink);
    struct stat pair;
    // The target must be a bare pair name that is itself a folder (not a link to one); a target
    // such as "../x" or an absolute path counts as Foreign.
    if (!isPairFolderName(target) || !statAt(pairs, target.c_str(), pair) || !S_ISDIR(pair.st_mode))
        return Current::Foreign;
    name = target;
    return Current::Pair;
}

// Points "current" at the pair folder `name` with one rename; false with errno.
bool makeCurrent(const DataFolder& folder, int pairs, const std::string& name, std::string& error) {
    struct stat st;
    // Only a link to a pair name is removed; anything else at "current.next" stops the store, so
    // nothing this program did not make is deleted.
    if (statAt(pairs, kNextCurrentLink, st)) {
        // A link a cut-short store left: this program's own, so it may go.
        if (!S_ISLNK(st.st_mode) || !isPairFolderName(linkTarget(pairs, kNextCurrentLink))) {
            error = "Cannot store the downloads: " + pairsPath(kNextCurrentLink) +
                    " was not made by this program; remove it.";
            return false;
        }
        if (folder.fs.remove(pairs, kNextCurrentLink, false) != 0 && errno != ENOENT) {
            error = storeFailure(pairsPath(kNextCurrentLink));
            return false;
        }
    }
    // The link holds the bare pair name, read relative to the pairs folder, which is the only form
    // readCurrent accepts.
    if (folder.fs.makeLink(name.c_str(), pairs, kNextCurrentLink) != 0) {
        error = storeFailure(pairsPath(kNextCurrentLink));
        return false;
    }
    // The rename replaces "current" in place, so a reader finds the old pair or the new one. On
    // failure the new link is removed, and errno is restored for the caller.
    if (folder.fs.rename(pairs, kNextCurrentLink, pairs, kCurrentLink) != 0) {
        error = storeFailure(pairsPath(kCurrentLink));
        const int saved = errno;
        folder.fs.remove(pairs, kNextCurrentLink, false);
        errno = saved;
        return false;
    }
    // Without this flush the rename might not be on disk after a crash, and "current" could come
    // back naming the old pair.
    if (flushFolder(folder.fs, pairs) != 0) {
        error = storeFailure(kPairsFolder);
        return false;
    }
    return true;
}

// The document's name becomes this program's link, in one rename over what is there.
bool linkDocumentName(const DataFolder& folder, int pairs, const char* doc, std::string& error) {
    const std::string temporary = std::string(kDocumentLinkPrefix) + doc;
    // A "link.<doc>" left by a cut-short call is removed first, because makeLink would fail on an
    // existing name; a failure here is ignored.
    folder.fs.remove(pairs, temporary.c_str(), false);
    // The target "spaceTrackQuery_pairs/current/<doc>" is relative to the data folder, where the
    // link ends up. It does not resolve while in the pairs folder, and the rename moves it over
    // whatever stands at the name, a plain file included.
    if (folder.fs.makeLink(documentLinkTarget(doc).c_str(), pairs, temporary.c_str()) != 0 ||
        folder.fs.rename(pairs, temporary.c_str(), folder.root, doc) != 0) {
        error = storeFailure(doc);
        const int saved = errno;
        folder.fs.remove(pairs, temporary.c_str(), false);
        errno = saved;
        return false;
    }
    return true;
}

// A second name for a document in another folder: a hard link, or where the file system
// has none, a flushed copy.
bool keepBytes(const DataFolder& folder, int fromFolder, const char* name, int toFolder, const std::string& what,
               std::string& error) {
    // A hard link shares the bytes without copying. Any failure of it, not only a file system
    // without hard links, falls back to the copy below.
    if (folder.fs.hardLink(fromFolder, name, toFolder, name) == 0) return true;
    const UniqueFd from(folder.fs.open(fromFolder, name, O_RDONLY));
    // O_EXCL makes the copy fail rather than write into a file already at that name.
    const UniqueFd to(folder.fs.open(toFolder, name, O_WRONLY | O_CREAT | O_EXCL, 0644));
    if (!from || !to) {
        error = storeFailure(what);
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(from.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = storeFailure(what);
            return false;
        }
        if (n == 0) break;
        // write may take fewer bytes than asked, so each chunk is written until done; a signal
        // interrupting read or write is retried.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(to.get(), buffer + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = storeFailure(what);
                return false;
            }
            done += w;
        }
    }
    // Only the copy is flushed here; a hard-linked name is made durable when storePair flushes the
    // folder afterwards.
    if (folder.fs.flush(to.get()) != 0) {
        error = storeFailure(what);
        return false;
    }
    return true;
}

// Removes a pair folder that holds only what a download writes; a note when it holds more.
void removePairFolder(const DataFolder& folder, int pairs, const std::string& name, std::vector<std::string>& notes) {
    const UniqueFd pair(folder.fs.open(pairs, name.c_str(), O_RDONLY | O_DIRECTORY));
    std::vector<std::string> names;
    // A pair folder that cannot be opened or listed is left as it is, with no note.
    if (!pair || !namesIn(pair.get(), names)) return;
    for (const std::string& entry : names) {
        struct stat st;
        // Every entry is checked before any is removed, so a folder holding a foreign entry or a
        // link is left whole, with one note naming the first such entry.
        if (!isDocumentName(entry) || !statAt(pair.get(), entry.c_str(), st) || !S_ISREG(st.st_mode)) {
            notes.push_back("Left as it is: " + pairsPath(name) + ", which holds " + entry +
                            ", a file this program did not write.");
            return;
        }
    }
    for (const std::string& entry : names)
        if (folder.fs.remove(pair.get(), entry.c_str(), false) != 0 && errno != ENOENT) return;
    folder.fs.remove(pairs, name.c_str(), true);
}

}  // namespace

bool isPairFolderName(const std::string& name) {
    constexpr size_t kHexDigits = 16;
    // Exactly 21 characters: "pair-" and 16 lower-case hex digits, the shape makePairFolder
    // writes. "pair-" followed by upper-case digits does not match.
    if (name.size() != 5 + kHexDigits || name.compare(0, 5, "pair-") != 0) return false;
    return std::all_of(name.begin() + 5, name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string documentLinkTarget(const char* document) {
    // E.g. for the element sets: "spaceTrackQuery_pairs/current/spaceTrackQuery_TLE.json".
    return std::string(kPairsFolder) + "/" + kCurrentLink + "/" + document;
}

std::string pairProblem(const DataFolder& folder) {
    const std::string remove = ": remove it or move it aside.";
    // Gives the first problem found. A missing name, a regular file, or a link with exactly this
    // program's target is fine; any other link, a folder or a device is reported.
    for (const char* doc : kDocuments) {
        struct stat st;
        if (!statAt(folder.root, doc, st)) {
            if (errno == ENOENT) continue;
            return failure("Cannot read", doc, errno);
        }
        if (S_ISREG(st.st_mode)) continue;
        if (S_ISLNK(st.st_mode)) {
            if (linkTarget(folder.root, doc) == documentLinkTarget(doc)) continue;
            return std::string(doc) + " is a link this program did not make" + remove;
        }
        if (S_ISDIR(st.st_mode)) return std::string(doc) + " is a folder, not a document" + remove;
        return std::string(doc) + " is not a regular file" + remove;
    }
    struct stat st;
    if (statAt(folder.root, kPairsFolder, st) && !S_ISDIR(st.st_mode))
        return std::string(kPairsFolder) + " is not a folder" + remove;
    // A missing pairs folder is no problem; only a "current" this program cannot account for is.
    const UniqueFd pairs = openPairs(folder, false);
    std::string name;
    if (pairs && readCurrent(pairs.get(), name) == Current::Foreign)
        return pairsPath(kCurrentLink) + " does not lead to a pair this program stored" + remove;
    return "";
}

// "" when there is no pairs folder, no "current", or a "current" that is Foreign.
std::string currentPair(const DataFolder& folder) {
    const UniqueFd pairs = openPairs(folder, false);
    std::string name;
    if (pairs) readCurrent(pairs.get(), name);
    return name;
}

Settled settlePairs(const DataFolder& folder, const std::string& keep) {
    Settled settled;
    // The problem is judged before anything is changed here, so it describes the folder as the
    // start found it.
    settled.problem = pairProblem(folder);
    removeCurlTemporaryFiles(folder);
    const UniqueFd pairs = openPairs(folder, false);
    if (!pairs) return settled;
    std::string current;
    const Current state = readCurrent(pairs.get(), current);
    std::vector<std::string> names;
    namesIn(pairs.get(), names);
    // Sorted so that notes come in name order, whatever order the directory gives.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st;
        // "current" is never touched here, and an entry gone since the listing is skipped.
        if (name == kCurrentLink || !statAt(pairs.get(), name.c_str(), st)) continue;
        if (isPairFolderName(name) && S_ISDIR(st.st_mode)) {
            // Only while "current" is this program's (or missing) is it known which pair is in use.
            if (state != Current::Foreign && name != current && name != keep)
                removePairFolder(folder, pairs.get(), name, settled.notes);
            continue;
        }
        // Leftovers of makeCurrent ("current.next") and of linkDocumentName ("link.<doc>"),
        // removed only when they are links whose target is a pair name or starts with the pairs
        // folder's name.
        const bool isOwnLink = name == kNextCurrentLink || name.compare(0, std::strlen(kDocumentLinkPrefix),
                                                                        kDocumentLinkPrefix) == 0;
        if (isOwnLink && S_ISLNK(st.st_mode)) {
            const std::string target = linkTarget(pairs.get(), name.c_str());
            if (isPairFolderName(target) || target.compare(0, std::strlen(kPairsFolder), kPairsFolder) == 0) {
                folder.fs.remove(pairs.get(), name.c_str(), false);
                continue;
            }
        }
        // Any other entry, including a "pair-" name that is not a folder, stays and is noted.
        settled.notes.push_back("Left as it is: " + pairsPath(name) + ", which this program did not make.");
    }
    // A store cut short between making its pair current and linking a document's name
    // that was missing before: the name now leads to it.
    if (state == Current::Pair && settled.problem.empty()) {
        bool linked = false;
        for (const char* doc : kDocuments) {
            struct stat st;
            // A name that exists, or cannot be checked for a reason other than ENOENT, is left
            // alone; a name is linked only when the current pair holds that document as a regular
            // file.
            if (statAt(folder.root, doc, st) || errno != ENOENT) continue;
            std::string error;
            struct stat inPair;
            const std::string inCurrent = current + "/" + doc;
            if (statAt(pairs.get(), inCurrent.c_str(), inPair) && S_ISREG(inPair.st_mode))
                linked = linkDocumentName(folder, pairs.get(), doc, error) || linked;
        }
        if (linked) flushFolder(folder.fs, folder.root);
    }
    return settled;
}

std::string makePairFolder(const DataFolder& folder, std::string* problem) {
    const UniqueFd pairs = openPairs(folder, true);
    if (!pairs) {
        *problem = errno == ENOTDIR ? std::string(kPairsFolder) + " is not a folder: remove it or move it aside."
                                    : failure("Cannot make", kPairsFolder, errno);
        return "";
    }
    // Up to 16 random names; only EEXIST leads to another try. E.g. bytes 0a 1b … give
    // "pair-0a1b…".
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char bytes[8];
        // With no flags getrandom waits for the system's random pool; a short result is treated as
        // a failure.
        if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes) {
            *problem = failure("Cannot name a folder in", kPairsFolder, errno);
            return "";
        }
        char name[32];
        std::snprintf(name, sizeof name, "pair-%02x%02x%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2],
                      bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
        // The folder is made empty; the caller writes the documents into it before calling
        // storePair.
        if (folder.fs.makeFolder(pairs.get(), name, 0755) == 0) return name;
        if (errno != EEXIST) {
            *problem = failure("Cannot make", pairsPath(name), errno);
            return "";
        }
    }
    *problem = failure("Cannot make a folder in", kPairsFolder, EEXIST);
    return "";
}

Stored storePair(const DataFolder& folder, const std::string& pair, std::atomic<StoreState>& state) {
    Stored stored;
    // Only reads the state; a stop is honoured at the checks between steps, never in the middle of
    // one.
    auto stopped = [&state, &stored] {
        if (state.load() != StoreState::Stopped) return false;
        stored.stopped = true;
        stored.error = "The store was stopped.";
        return true;
    };
    const UniqueFd pairs = openPairs(folder, false);
    const UniqueFd pairFd = pairs ? UniqueFd(folder.fs.open(pairs.get(), pair.c_str(), O_RDONLY | O_DIRECTORY))
                                  : UniqueFd();
    if (!pairs || !pairFd) {
        stored.error = storeFailure(pairsPath(pair));
        return stored;
    }
    // The new documents on disk before any name leads to them.
    for (const char* doc : kDocuments) {
        if (stopped()) return stored;
        const UniqueFd fd(folder.fs.open(pairFd.get(), doc, O_RDONLY));
        if (!fd || folder.fs.flush(fd.get()) != 0) {
            stored.error = storeFailure(pairsPath(pair) + "/" + doc);
            return stored;
        }
    }
    if (flushFolder(folder.fs, pairFd.get()) != 0) {
        stored.error = storeFailure(pairsPath(pair));
        return stored;
    }
    if (stopped()) return stored;
    // Checked again because the folder may have changed since settlePairs looked at it.
    stored.error = pairProblem(folder);
    if (!stored.error.empty()) {
        stored.error = "Cannot store the downloads: " + stored.error;
        return stored;
    }
    // The pair in use before this store, or "", returned so the caller can undo.
    readCurrent(pairs.get(), stored.previous);

    // Documents kept as plain files under their names (by an earlier version) become a
    // pair folder of their own first, so that each name reads the same bytes throughout.
    std::vector<const char*> plain;
    for (const char* doc : kDocuments) {
        struct stat st;
        if (statAt(folder.root, doc, st) && S_ISREG(st.st_mode)) plain.push_back(doc);
    }
    // Plain-file names would read one download while a link through "current" read another. A pair
    // holding the plain files' bytes, and the previous pair's copy of any other document, is made
    // current first, and only then are the plain names replaced by links, so each name keeps
    // reading the same bytes.
    if (!plain.empty()) {
        std::string problem;
        const std::string taken = makePairFolder(folder, &problem);
        if (taken.empty()) {
            stored.error = "Cannot store the downloads: " + problem;
            return stored;
        }
        const UniqueFd takenFd(folder.fs.open(pairs.get(), taken.c_str(), O_RDONLY | O_DIRECTORY));
        const UniqueFd previousFd(stored.previous.empty()
                                      ? -1
                                      : folder.fs.open(pairs.get(), stored.previous.c_str(), O_RDONLY | O_DIRECTORY));
        if (!takenFd) {
            stored.error = storeFailure(pairsPath(taken));
            return stored;
        }
        for (const char* doc : kDocuments) {
            struct stat st;
            const bool isPlain = std::find(plain.begin(), plain.end(), doc) != plain.end();
            const int from = isPlain ? folder.root : previousFd.get();
            // A document missing both as a plain file and in the previous pair is left out of the
            // new pair.
            if (from < 0 || !statAt(from, doc, st)) continue;
            if (!keepBytes(folder, from, doc, takenFd.get(), isPlain ? doc : pairsPath(stored.previous) + "/" + doc,
                           stored.error))
                return stored;
        }
        if (flushFolder(folder.fs, takenFd.get()) != 0) {
            stored.error = storeFailure(pairsPath(taken));
            return stored;
        }
        if (!makeCurrent(folder, pairs.get(), taken, stored.error)) return stored;
        // The undo point becomes the converted pair, since the earlier plain files are gone.
        stored.previous = taken;
        for (const char* doc : plain)
            if (!linkDocumentName(folder, pairs.get(), doc, stored.error)) return stored;
        if (flushFolder(folder.fs, folder.root) != 0) {
            stored.error = storeFailure("the data folder");
            return stored;
        }
    }

    // From here on a stop is not taken: the caller undoes a store it no longer wants.
    StoreState running = StoreState::Running;
    // Only Running becomes Committing; when a cancel has already set Stopped, stopped() records
    // the stop and nothing is made current.
    if (!state.compare_exchange_strong(running, StoreState::Committing)) {
        stopped();
        return stored;
    }
    if (!makeCurrent(folder, pairs.get(), pair, stored.error)) {
        // The rename failed, so "current" still names the earlier pair and the store can still be
        // stopped.
        state.store(StoreState::Running);
        return stored;
    }
    state.store(StoreState::Committed);
    // Success is decided by the rename; names linked below may fail without changing it, and
    // settlePairs links them at the next start.
    stored.ok = true;
    // Names that were missing (a first download) lead to the new pair now.
    bool linked = false;
    for (const char* doc : kDocuments) {
        struct stat st;
        // Only missing names are linked; a name already leading through "current" reads the new
        // pair already.
        if (statAt(folder.root, doc, st) || errno != ENOENT) continue;
        std::string error;
        linked = linkDocumentName(folder, pairs.get(), doc, error) || linked;
    }
    if (linked) flushFolder(folder.fs, folder.root);
    return stored;
}

std::string undoStore(const DataFolder& folder, const std::string& previous) {
    const UniqueFd pairs = openPairs(folder, false);
    if (!pairs) return failure("Cannot put the earlier data back:", kPairsFolder, errno);
    std::string error;
    if (!previous.empty()) {
        // One rename back to the earlier pair; the new pair folder stays until settlePairs removes
        // it as unused.
        if (!makeCurrent(folder, pairs.get(), previous, error)) return error;
        return "";
    }
    // No pair was in use before: the names and "current" go, if they are this program's.
    for (const char* doc : kDocuments)
        if (linkTarget(folder.root, doc) == documentLinkTarget(doc) && folder.fs.remove(folder.root, doc, false) != 0 &&
            errno != ENOENT)
            return failure("Cannot put the earlier data back:", doc, errno);
    if (folder.fs.remove(pairs.get(), kCurrentLink, false) != 0 && errno != ENOENT)
        return failure("Cannot put the earlier data back:", pairsPath(kCurrentLink), errno);
    // Flush results are ignored: the undo has already taken effect in the folders.
    flushFolder(folder.fs, pairs.get());
    flushFolder(folder.fs, folder.root);
    return "";
}

bool storedElementSetsHoldEntries(const DataFolder& folder) {
    UniqueFd fd;
    const UniqueFd pairs = openPairs(folder, false);
    std::string current;
    // With a current pair the document is read through it. Otherwise, with no "current" or a
    // Foreign one, the plain file at the name is read.
    if (pairs && readCurrent(pairs.get(), current) == Current::Pair) {
        const UniqueFd pair(folder.fs.open(pairs.get(), current.c_str(), O_RDONLY | O_DIRECTORY));
        if (pair) fd = UniqueFd(folder.fs.open(pair.get(), kTleFile, O_RDONLY));
    } else {
        fd = UniqueFd(folder.fs.open(folder.root, kTleFile, O_RDONLY));   // a plain file of an earlier version
    }
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char head[256];
    // Only the first 256 bytes are looked at. An empty file or a read error gives false.
    const ssize_t n = pread(fd.get(), head, sizeof head, 0);
    if (n <= 0) return false;
    size_t i = 0;
    // A UTF-8 byte-order mark at the start is skipped before the blanks.
    if (n >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) i = 3;
    auto skipBlank = [&] {
        while (i < (size_t)n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\n' || head[i] == '\r')) ++i;
    };
    skipBlank();
    // E.g. "[]" or " [ \n ]" give false; "[{" and "{}" give true. A "[" whose "]" lies beyond the
    // bytes read also gives true.
    if (i >= (size_t)n || head[i] != '[') return true;   // not a list: not known to be empty
    ++i;
    skipBlank();
    return i >= (size_t)n || head[i] != ']';
}

bool isCurlTemporaryName(const std::string& name) {
    // curl 7.88 writes its cookie jar to "<40 lower-case hex digits>.tmp" beside the jar
    // and renames it over the jar.
    constexpr size_t kHexDigits = 40;
    // 44 characters: 40 lower-case hex digits then ".tmp".
    if (name.size() != kHexDigits + 4 || name.compare(kHexDigits, 4, ".tmp") != 0) return false;
    return std::all_of(name.begin(), name.begin() + kHexDigits,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

int removeCurlTemporaryFiles(const DataFolder& folder) {
    std::vector<std::string> names;
    // A data folder that cannot be listed removes nothing and counts 0.
    if (!namesIn(folder.root, names)) return 0;
    int removed = 0;
    for (const std::string& name : names) {
        struct stat st;
        // Only a regular file: never a link (or what it points to), a folder or a device.
        if (isCurlTemporaryName(name) && statAt(folder.root, name.c_str(), st) && S_ISREG(st.st_mode) &&
            folder.fs.remove(folder.root, name.c_str(), false) == 0)
            ++removed;
    }
    return removed;
}

}  // namespace download
