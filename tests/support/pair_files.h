#pragma once
// The stored pair as the tests look at it in the working folder (the data folder): the
// pair folders, the one a download is writing, and whether only the stored pair is left.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "StoredPair.h"

// The names in a folder ("." and ".." left out; none when it cannot be listed).
inline std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// The entry is there, whatever it is (a dangling link too).
inline bool isThere(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The pair folders of the data folder `root`.
inline std::set<std::string> pairFolders(const std::string& root = ".") {
    std::set<std::string> pairs;
    for (const std::string& name : namesIn(root + "/" + download::kPairsFolder))
        if (download::isPairFolderName(name)) pairs.insert(name);
    return pairs;
}

// The path of `name` in the pair folder a download is writing (one that is not current),
// "" when there is none.
inline std::string inDownloadFolder(const std::string& name, const std::string& root = ".") {
    char target[256] = {};
    const std::string pairs = root + "/" + download::kPairsFolder;
    const ssize_t n = readlink((pairs + "/" + download::kCurrentLink).c_str(), target, sizeof target - 1);
    const std::string current = n > 0 ? std::string(target, (size_t)n) : "";
    for (const std::string& pair : pairFolders(root))
        if (pair != current) return pairs + "/" + pair + "/" + name;
    return "";
}

// Nothing but the stored pair of a download is left in the data folder: of the names a
// download makes, the documents' names (or neither), curl's cookie jar but none of its
// temporary ones, and the pairs folder with "current" and the one pair folder it leads to,
// holding the two documents alone. Other names (fonts, images, the user's) are not looked at.
inline bool holdsOnlyTheStoredPair(const std::string& root = ".") {
    for (const std::string& name : namesIn(root)) {
        if (download::isCurlTemporaryName(name)) return false;
        if (name.rfind("spaceTrackQuery", 0) == 0 && name != download::kSatcatFile && name != download::kTleFile &&
            name != download::kPairsFolder)
            return false;
    }
    const std::string pairs = root + "/" + download::kPairsFolder;
    const std::set<std::string> inPairs = namesIn(pairs);
    if (inPairs.empty()) {
        // No pair of this program's: the names are missing, or plain files of an earlier version.
        for (const char* doc : {download::kSatcatFile, download::kTleFile}) {
            struct stat st;
            if (lstat((root + "/" + doc).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
        }
        return true;
    }
    if (inPairs.size() != 2 || !inPairs.count(download::kCurrentLink) || pairFolders(root).size() != 1) return false;
    return namesIn(pairs + "/" + *pairFolders(root).begin()) ==
           std::set<std::string>{download::kSatcatFile, download::kTleFile};
}

// What the data folder holds, for a failure message: its names, and those of the pairs
// folder and each pair folder.
inline std::string describeFolder(const std::string& root = ".") {
    std::string text = "the data folder holds:";
    for (const std::string& name : namesIn(root)) text += " " + name;
    const std::string pairs = root + "/" + download::kPairsFolder;
    for (const std::string& name : namesIn(pairs)) {
        text += "; " + std::string(download::kPairsFolder) + "/" + name;
        if (download::isPairFolderName(name)) {
            text += " [";
            for (const std::string& inside : namesIn(pairs + "/" + name)) text += " " + inside;
            text += " ]";
        }
    }
    return text;
}

// A pair stored as the program stores one, in pair folder `pair`, made by hand in the data
// folder `root`: the state a run of the program leaves.
inline void writeStoredPair(const std::string& satcat, const std::string& tle,
                            const std::string& pair = "pair-0000000000000001", const std::string& root = ".") {
    const std::string pairs = root + "/" + download::kPairsFolder;
    mkdir(pairs.c_str(), 0755);
    mkdir((pairs + "/" + pair).c_str(), 0755);
    std::ofstream(pairs + "/" + pair + "/" + download::kSatcatFile, std::ios::binary) << satcat;
    std::ofstream(pairs + "/" + pair + "/" + download::kTleFile, std::ios::binary) << tle;
    unlink((pairs + "/" + download::kCurrentLink).c_str());
    if (symlink(pair.c_str(), (pairs + "/" + download::kCurrentLink).c_str()) != 0)
        throw std::runtime_error("cannot link the current pair");
    for (const char* doc : {download::kSatcatFile, download::kTleFile}) {
        unlink((root + "/" + doc).c_str());
        if (symlink(download::documentLinkTarget(doc).c_str(), (root + "/" + doc).c_str()) != 0)
            throw std::runtime_error("cannot link a document");
    }
}
