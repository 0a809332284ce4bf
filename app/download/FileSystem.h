#pragma once
// The file-system calls a download makes that change the data folder, each relative to
// an open folder and never through a link. A download is given one of these; tests give
// it their own, to refuse a call, to hold it, or to end the process between two calls.
// Each call returns what the system call does (-1 with errno on failure).
#include <sys/types.h>

#include <memory>

namespace download {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // openat with O_NOFOLLOW, O_NONBLOCK, O_NOCTTY and O_CLOEXEC added: no link is
    // followed and no FIFO holds the caller. The descriptor, or -1.
    virtual int open(int folder, const char* name, int flags, mode_t mode = 0);
    virtual int makeFolder(int folder, const char* name, mode_t mode);
    virtual int rename(int fromFolder, const char* from, int toFolder, const char* to);
    virtual int remove(int folder, const char* name, bool isFolder);
    virtual int makeLink(const char* target, int folder, const char* name);
    virtual int hardLink(int fromFolder, const char* from, int toFolder, const char* to);
    virtual int flush(int fd);
    // fchmod: the mode a file the program opens again needs, set whatever the umask.
    virtual int setMode(int fd, mode_t mode);
    // An exclusive flock without waiting.
    virtual int lock(int fd);
};

// The system's own calls.
std::shared_ptr<FileSystem> systemFileSystem();

// A folder's names on disk. File systems that cannot flush a folder (CIFS before Linux
// 4.17, some FUSE file systems) answer EINVAL, ENOTSUP, EOPNOTSUPP, EBADF or ENOSYS:
// their names are as safe as they get, and the store goes on, as databases do.
int flushFolder(FileSystem& fs, int folderFd);
// A file's bytes on disk; a file system that cannot flush files (a FUSE driver without
// fsync answers ENOSYS) is taken as flushing them as well as it can.
int flushFile(FileSystem& fs, int fd);
// A mode the file system cannot keep (FAT and exFAT keep none: EPERM), as opposed to a
// failure of the call itself.
bool keepsNoModes(int error);

}  // namespace download
