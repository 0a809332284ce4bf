/*
 * Implements FileSystem by handing each call to its system call, relative to an open folder, and
 * shares one instance of it. flushFolder and flushFile count the errors of file systems that
 * cannot flush as success, so a store goes on there. keepsNoModes tells a mode the file system
 * cannot keep from a failed call.
 */
#include "FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace download {

int FileSystem::open(int folder, const char* name, int flags, mode_t mode) {
    // The caller's flags are kept; a link as the last name fails the open (ELOOP) rather than
    // being followed.
    return ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
}
int FileSystem::makeFolder(int folder, const char* name, mode_t mode) { return ::mkdirat(folder, name, mode); }
int FileSystem::rename(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::renameat(fromFolder, from, toFolder, to);
}
int FileSystem::remove(int folder, const char* name, bool isFolder) {
    return ::unlinkat(folder, name, isFolder ? AT_REMOVEDIR : 0);
}
int FileSystem::makeLink(const char* target, int folder, const char* name) { return ::symlinkat(target, folder, name); }
int FileSystem::hardLink(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::linkat(fromFolder, from, toFolder, to, 0);
}
int FileSystem::flush(int fd) { return ::fsync(fd); }
int FileSystem::setMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::lock(int fd) {
    int result;
    // Retried only on EINTR; a lock held elsewhere returns -1 at once with EWOULDBLOCK.
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    return result;
}

std::shared_ptr<FileSystem> systemFileSystem() {
    // Made once, on the first call, and the same pointer is returned to every caller.
    static const std::shared_ptr<FileSystem> fs = std::make_shared<FileSystem>();
    return fs;
}

int flushFolder(FileSystem& fs, int folderFd) {
    if (fs.flush(folderFd) == 0) return 0;
    // Any other errno stays set for the caller, with -1.
    if (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EBADF || errno == ENOSYS) return 0;
    return -1;
}

int flushFile(FileSystem& fs, int fd) {
    if (fs.flush(fd) == 0) return 0;
    if (errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP) return 0;
    return -1;
}

bool keepsNoModes(int error) { return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace download
