#pragma once
// The stored documents as the tests look at them in a data folder: the temporary files a
// download writes, whether only the documents are left, and the earlier build's layout.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "StoredDocuments.h"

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

inline bool isRegularFile(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path of the temporary file a running download writes for `name` (a document's name,
// or it with ".login" or ".head"), "" when there is none.
inline std::string downloadFileFor(const std::string& name, const std::string& root = ".") {
    for (const std::string& entry : namesIn(root)) {
        if (!download::isDownloadTemporaryName(entry)) continue;
        // "." + document + "." + tag + suffix
        for (const char* doc : download::kDocuments) {
            const std::string head = std::string(".") + doc + ".";
            if (entry.compare(0, head.size(), head) != 0) continue;
            const std::string suffix = entry.substr(head.size() + 16);
            if (std::string(doc) + suffix == name) return root + "/" + entry;
        }
    }
    return "";
}

// The temporary files of downloads in the data folder.
inline std::set<std::string> downloadFiles(const std::string& root = ".") {
    std::set<std::string> found;
    for (const std::string& name : namesIn(root))
        if (download::isDownloadTemporaryName(name)) found.insert(name);
    return found;
}

// Nothing but the stored documents of a download is left in the data folder: of the names
// a download makes, the documents' names (as regular files, or missing) and curl's cookie
// jar, but no temporary file of a download or of curl's, and no folder of the earlier
// build's pairs. Other names (fonts, images, the user's) are not looked at.
inline bool holdsOnlyTheStoredDocuments(const std::string& root = ".") {
    for (const std::string& name : namesIn(root)) {
        if (download::isCurlTemporaryName(name) || download::isDownloadTemporaryName(name)) return false;
        if (name.rfind("spaceTrackQuery", 0) == 0 && name != download::kSatcatFile && name != download::kTleFile)
            return false;
    }
    for (const char* doc : download::kDocuments)
        if (isThere(root + "/" + doc) && !isRegularFile(root + "/" + doc)) return false;
    return true;
}

// What the data folder holds, for a failure message.
inline std::string describeFolder(const std::string& root = ".") {
    std::string text = "the data folder holds:";
    for (const std::string& name : namesIn(root)) text += " " + name;
    return text;
}

// The documents stored as the program stores them: plain files at their names.
inline void writeStoredDocuments(const std::string& satcat, const std::string& tle, const std::string& root = ".") {
    for (const char* doc : download::kDocuments) unlink((root + "/" + doc).c_str());
    std::ofstream(root + "/" + download::kSatcatFile, std::ios::binary) << satcat;
    std::ofstream(root + "/" + download::kTleFile, std::ios::binary) << tle;
}

// The documents as an earlier build stored them: each name a link to
// "spaceTrackQuery_pairs/current/<document>", "current" a link to the pair folder `pair`.
inline void writeEarlierPair(const std::string& satcat, const std::string& tle,
                             const std::string& pair = "pair-0000000000000001", const std::string& root = ".") {
    const std::string pairs = root + "/" + download::kPairsFolder;
    mkdir(pairs.c_str(), 0755);
    mkdir((pairs + "/" + pair).c_str(), 0755);
    std::ofstream(pairs + "/" + pair + "/" + download::kSatcatFile, std::ios::binary) << satcat;
    std::ofstream(pairs + "/" + pair + "/" + download::kTleFile, std::ios::binary) << tle;
    unlink((pairs + "/" + download::kCurrentLink).c_str());
    if (symlink(pair.c_str(), (pairs + "/" + download::kCurrentLink).c_str()) != 0)
        throw std::runtime_error("cannot link the current pair");
    for (const char* doc : download::kDocuments) {
        unlink((root + "/" + doc).c_str());
        const std::string target = std::string(download::kPairsFolder) + "/" + download::kCurrentLink + "/" + doc;
        if (symlink(target.c_str(), (root + "/" + doc).c_str()) != 0) throw std::runtime_error("cannot link a document");
    }
}
