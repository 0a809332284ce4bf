#include "StoredDocuments.h"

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

constexpr size_t kTagDigits = 16;
// The earlier build's own names in its pairs folder.
constexpr const char* kNextCurrentLink = "current.next";
constexpr const char* kDocumentLinkPrefix = "link.";

bool isLowerHex(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string pairsPath(const std::string& name) { return std::string(kPairsFolder) + "/" + name; }

std::string failure(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error) + ".";
}

// The entry's own type (a link is not followed); false with errno when there is none.
bool statAt(int folder, const char* name, struct stat& st) { return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0; }

bool isRegularAt(int folder, const char* name) {
    struct stat st;
    return statAt(folder, name, st) && S_ISREG(st.st_mode);
}

// The target of a link, "" when the entry is no link or cannot be read.
std::string linkTarget(int folder, const char* name) {
    char buffer[512];
    const ssize_t n = readlinkat(folder, name, buffer, sizeof buffer);
    if (n <= 0 || (size_t)n >= sizeof buffer) return "";
    return std::string(buffer, (size_t)n);
}

// The names in a folder, "." and ".." left out; false when it cannot be listed.
bool namesIn(int folder, std::vector<std::string>& names) {
    const int copy = dup(folder);
    if (copy < 0) return false;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return false;
    }
    rewinddir(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return true;
}

// ---- the earlier build's layout

// What each document's name was in that build: a link to "spaceTrackQuery_pairs/current/<document>".
std::string earlierDocumentLink(const char* document) { return pairsPath(kCurrentLink) + "/" + document; }

bool isEarlierPairFolderName(const std::string& name) {
    return name.size() == 5 + kTagDigits && name.compare(0, 5, "pair-") == 0 && isLowerHex(name.substr(5));
}

bool isEarlierDocumentLink(int root, const char* doc) {
    struct stat st;
    return statAt(root, doc, st) && S_ISLNK(st.st_mode) && linkTarget(root, doc) == earlierDocumentLink(doc);
}

// The pair folder "current" leads to, when it is that build's own link to such a folder.
std::string earlierCurrentPair(int pairs) {
    struct stat st;
    if (!statAt(pairs, kCurrentLink, st) || !S_ISLNK(st.st_mode)) return "";
    const std::string target = linkTarget(pairs, kCurrentLink);
    struct stat pair;
    if (!isEarlierPairFolderName(target) || !statAt(pairs, target.c_str(), pair) || !S_ISDIR(pair.st_mode)) return "";
    return target;
}

// A copy of `name` in `fromFolder` at `to` in the root: a hard link, or where the file
// system has none, a flushed copy. False with errno.
bool copyInto(const DataFolder& folder, int fromFolder, const char* name, const std::string& to) {
    if (folder.fs.hardLink(fromFolder, name, folder.root, to.c_str()) == 0) return true;
    const UniqueFd from(folder.fs.open(fromFolder, name, O_RDONLY));
    if (!from || !isRegularAt(fromFolder, name)) return false;
    const UniqueFd out(folder.fs.open(folder.root, to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    if (!out) return false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(from.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out.get(), buffer + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return false;
            done += w;
        }
    }
    return flushFile(folder.fs, out.get()) == 0;
}

// Removes a pair folder that holds only documents (and a download's replies) as regular
// files; a note when it holds more.
void removeEarlierPairFolder(const DataFolder& folder, int pairs, const std::string& name,
                             std::vector<std::string>& notes) {
    const UniqueFd pair(folder.fs.open(pairs, name.c_str(), O_RDONLY | O_DIRECTORY));
    std::vector<std::string> names;
    if (!pair || !namesIn(pair.get(), names)) return;
    auto isOwn = [](const std::string& entry) {
        for (const char* doc : kDocuments)
            if (entry == doc || entry == std::string(doc) + kLoginReplySuffix ||
                entry == std::string(doc) + kHeadersSuffix)
                return true;
        return false;
    };
    for (const std::string& entry : names) {
        if (!isOwn(entry) || !isRegularAt(pair.get(), entry.c_str())) {
            notes.push_back("Left as it is: " + pairsPath(name) + ", which holds " + entry +
                            ", a file this program did not write.");
            return;
        }
    }
    for (const std::string& entry : names)
        if (folder.fs.remove(pair.get(), entry.c_str(), false) != 0 && errno != ENOENT) return;
    folder.fs.remove(pairs, name.c_str(), true);
}

// The earlier build's links become plain files holding what they led to; once no name
// leads into its pairs folder any more, its pair folders and links there go, and the
// folder itself when nothing else is left in it.
void convertEarlierLayout(const DataFolder& folder, std::vector<std::string>& notes) {
    struct stat st;
    if (!statAt(folder.root, kPairsFolder, st) || !S_ISDIR(st.st_mode)) return;
    const UniqueFd pairs(folder.fs.open(folder.root, kPairsFolder, O_RDONLY | O_DIRECTORY));
    if (!pairs) return;
    const std::string current = earlierCurrentPair(pairs.get());
    bool isLinkLeft = false, converted = false;
    for (const char* doc : kDocuments) {
        if (!isEarlierDocumentLink(folder.root, doc)) continue;
        const UniqueFd pair(current.empty() ? -1
                                            : folder.fs.open(pairs.get(), current.c_str(), O_RDONLY | O_DIRECTORY));
        DownloadNames names;
        if (!pair || !isRegularAt(pair.get(), doc)) {
            notes.push_back("Left as it is: " + std::string(doc) + ", a link into " + kPairsFolder +
                            " that leads to no stored document.");
            isLinkLeft = true;
            continue;
        }
        const std::string temporary = makeDownloadNames(names) ? names.answer(doc) : "";
        if (temporary.empty() || !copyInto(folder, pair.get(), doc, temporary) ||
            folder.fs.rename(folder.root, temporary.c_str(), folder.root, doc) != 0) {
            notes.push_back(failure("Cannot turn the link into a plain file:", doc, errno));
            if (!temporary.empty()) folder.fs.remove(folder.root, temporary.c_str(), false);
            isLinkLeft = true;
            continue;
        }
        converted = true;
    }
    if (converted) flushFolder(folder.fs, folder.root);
    if (isLinkLeft) return;

    std::vector<std::string> names;
    namesIn(pairs.get(), names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!statAt(pairs.get(), name.c_str(), st)) continue;
        if (isEarlierPairFolderName(name) && S_ISDIR(st.st_mode)) {
            removeEarlierPairFolder(folder, pairs.get(), name, notes);
            continue;
        }
        const bool isOwnLinkName = name == kCurrentLink || name == kNextCurrentLink ||
                                   name.compare(0, std::strlen(kDocumentLinkPrefix), kDocumentLinkPrefix) == 0;
        if (isOwnLinkName && S_ISLNK(st.st_mode)) {
            const std::string target = linkTarget(pairs.get(), name.c_str());
            if (isEarlierPairFolderName(target) || target.compare(0, std::strlen(kPairsFolder), kPairsFolder) == 0) {
                folder.fs.remove(pairs.get(), name.c_str(), false);
                continue;
            }
        }
        notes.push_back("Left as it is: " + pairsPath(name) + ", which this program did not make.");
    }
    names.clear();
    if (namesIn(pairs.get(), names) && names.empty()) folder.fs.remove(folder.root, kPairsFolder, true);
}

// Removes the regular files of the root whose names `isOwn` takes (never a link, a
// folder or a device).
template <class IsOwn>
void removeOwnFiles(const DataFolder& folder, IsOwn isOwn) {
    std::vector<std::string> names;
    if (!namesIn(folder.root, names)) return;
    for (const std::string& name : names)
        if (isOwn(name) && isRegularAt(folder.root, name.c_str())) folder.fs.remove(folder.root, name.c_str(), false);
}

}  // namespace

bool makeDownloadNames(DownloadNames& names) {
    unsigned char bytes[kTagDigits / 2];
    if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes) return false;
    char tag[kTagDigits + 1];
    for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(tag + 2 * i, 3, "%02x", bytes[i]);
    names.tag = tag;
    return true;
}

bool isDownloadTemporaryName(const std::string& name) {
    for (const char* doc : kDocuments) {
        const std::string head = std::string(".") + doc + ".";
        if (name.compare(0, head.size(), head) != 0) continue;
        std::string rest = name.substr(head.size());
        for (const char* suffix : {kLoginReplySuffix, kHeadersSuffix}) {
            const size_t n = std::strlen(suffix);
            if (rest.size() > n && rest.compare(rest.size() - n, n, suffix) == 0) {
                rest.resize(rest.size() - n);
                break;
            }
        }
        return rest.size() == kTagDigits && isLowerHex(rest);
    }
    return false;
}

std::string documentProblem(const DataFolder& folder) {
    const std::string remove = ": remove it or move it aside.";
    for (const char* doc : kDocuments) {
        struct stat st;
        if (!statAt(folder.root, doc, st)) {
            if (errno == ENOENT) continue;
            return failure("Cannot read", doc, errno);
        }
        if (S_ISREG(st.st_mode)) continue;
        if (S_ISLNK(st.st_mode)) return std::string(doc) + " is a link, not a document" + remove;
        if (S_ISDIR(st.st_mode)) return std::string(doc) + " is a folder, not a document" + remove;
        return std::string(doc) + " is not a regular file" + remove;
    }
    return "";
}

Settled settleDataFolder(const DataFolder& folder) {
    Settled settled;
    convertEarlierLayout(folder, settled.notes);
    removeOwnFiles(folder, [](const std::string& name) { return isDownloadTemporaryName(name) || isCurlTemporaryName(name); });
    settled.problem = documentProblem(folder);
    return settled;
}

StoreOutcome storeDocuments(const DataFolder& folder, const DownloadNames& names, const int answers[2],
                            std::atomic<StoreState>& state) {
    StoreOutcome outcome;
    auto notStored = [&](const char* doc, const std::string& step) {
        outcome.errors.push_back(std::string(doc) + " was not stored: " + step + ": " + std::strerror(errno) + ".");
    };
    // Each answer on disk before its name leads to it.
    bool flushed[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        if (state.load() == StoreState::Stopped) break;
        flushed[i] = flushFile(folder.fs, answers[i]) == 0;
        if (!flushed[i]) notStored(kDocuments[i], "cannot write it to disk");
    }
    StoreState running = StoreState::Running;
    if (!state.compare_exchange_strong(running, StoreState::Renaming)) {
        outcome.stopped = true;
        outcome.errors.clear();
        return outcome;
    }
    for (int i = 0; i < 2; ++i) {
        if (!flushed[i]) continue;
        // The name is renamed, not the open file: it must still be the file that was read.
        const std::string answer = names.answer(kDocuments[i]);
        struct stat named, read;
        if (!statAt(folder.root, answer.c_str(), named) || fstat(answers[i], &read) != 0 ||
            named.st_dev != read.st_dev || named.st_ino != read.st_ino) {
            outcome.errors.push_back(std::string(kDocuments[i]) + " was not stored: " + answer +
                                     " was replaced while the download wrote it.");
            continue;
        }
        if (folder.fs.rename(folder.root, answer.c_str(), folder.root, kDocuments[i]) == 0)
            outcome.stored[i] = true;
        else
            notStored(kDocuments[i], "cannot put it in place");
    }
    if ((outcome.stored[0] || outcome.stored[1]) && flushFolder(folder.fs, folder.root) != 0) {
        const int error = errno;
        outcome.errors.push_back(std::string("The data folder's names may not be on disk yet: ") + std::strerror(error) +
                                 ".");
    }
    state.store(StoreState::Stored);
    return outcome;
}

void removeDownloadFiles(const DataFolder& folder, const DownloadNames& names) {
    if (names.tag.empty()) return;
    for (const char* doc : kDocuments)
        for (const std::string& name : {names.answer(doc), names.loginReply(doc), names.headers(doc)})
            if (isRegularAt(folder.root, name.c_str())) folder.fs.remove(folder.root, name.c_str(), false);
}

bool storedElementSetsHoldEntries(const DataFolder& folder) {
    const UniqueFd fd(folder.fs.open(folder.root, kTleFile, O_RDONLY));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char head[256];
    const ssize_t n = pread(fd.get(), head, sizeof head, 0);
    if (n <= 0) return false;
    size_t i = 0;
    if (n >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) i = 3;
    auto skipBlank = [&] {
        while (i < (size_t)n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\n' || head[i] == '\r')) ++i;
    };
    skipBlank();
    if (i >= (size_t)n || head[i] != '[') return true;   // not a list: not known to be empty
    ++i;
    skipBlank();
    return i >= (size_t)n || head[i] != ']';
}

bool isCurlTemporaryName(const std::string& name) {
    // curl 7.88 writes its cookie jar to "<40 lower-case hex digits>.tmp" beside the jar
    // and renames it over the jar.
    constexpr size_t kHexDigits = 40;
    if (name.size() != kHexDigits + 4 || name.compare(kHexDigits, 4, ".tmp") != 0) return false;
    return isLowerHex(name.substr(0, kHexDigits));
}

}  // namespace download
