#include "FolderLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace download {

FolderLock lockDataFolder(FileSystem& fs, int root) {
    FolderLock lock;
    // Read-only is enough for the lock: a lock file made under a strict umask (0400)
    // still opens. One of this user's own that cannot be read at all gets its mode back.
    lock.fd = UniqueFd(fs.open(root, kDownloadLockFile, O_RDONLY | O_CREAT, 0600));
    struct stat st;
    if (!lock.fd && errno == EACCES && fstatat(root, kDownloadLockFile, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        fchmodat(root, kDownloadLockFile, 0600, AT_SYMLINK_NOFOLLOW) == 0)
        lock.fd = UniqueFd(fs.open(root, kDownloadLockFile, O_RDONLY | O_CREAT, 0600));
    if (!lock.fd) {
        const int error = errno;
        if (error == ELOOP || error == ENXIO || error == EISDIR || error == EWOULDBLOCK)
            lock.problem = std::string(kDownloadLockFile) + " is not a regular file: remove it.";
        else
            lock.problem = std::string("Cannot open ") + kDownloadLockFile + ": " + std::strerror(error) + ".";
        return lock;
    }
    if (fstat(lock.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        lock.fd.reset();
        lock.problem = std::string(kDownloadLockFile) + " is not a regular file: remove it.";
        return lock;
    }
    // The mode it needs to be opened again, whatever the umask was when it was made.
    if (st.st_uid == geteuid() && (st.st_mode & 0600) != 0600) fs.setMode(lock.fd.get(), 0600);
    if (fs.lock(lock.fd.get()) != 0) {
        const int error = errno;
        lock.fd.reset();
        if (error == EWOULDBLOCK) lock.isHeldElsewhere = true;
        else lock.problem = std::string("Cannot lock ") + kDownloadLockFile + ": " + std::strerror(error) + ".";
    }
    return lock;
}

UniqueFd lockFolderAt(const std::string& folder) {
    const UniqueFd root(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) return UniqueFd();
    FolderLock lock = lockDataFolder(*systemFileSystem(), root.get());
    if (lock.isHeldElsewhere) errno = EWOULDBLOCK;
    return std::move(lock.fd);
}

}  // namespace download
