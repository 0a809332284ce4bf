#pragma once
// The data folder's download lock: an flock on "download.lock", held for the length of a
// download and of every clean-up, so two copies of the program on one data folder never
// write the same files.
#include <string>

#include "FileSystem.h"
#include "ofScopedGuards.h"

namespace download {

constexpr const char* kDownloadLockFile = "download.lock";

struct FolderLock {
    UniqueFd fd;                  // held while this lives; empty when not taken
    bool isHeldElsewhere = false; // another holder has it (another copy, or this program's last download)
    std::string problem;          // why it could not be taken otherwise, naming the file
};
// Opened without following a link or blocking, and taken only when it is a regular file.
FolderLock lockDataFolder(FileSystem& fs, int root);

// The same for the folder at a path, with the system's calls: an empty guard when the
// lock is held elsewhere (errno EWOULDBLOCK) or cannot be taken.
UniqueFd lockFolderAt(const std::string& folder);

}  // namespace download
