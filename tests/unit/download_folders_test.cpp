// The download where users keep their data: a folder on a file system that keeps no
// permissions and makes no links (a FAT or exFAT stick, some FUSE drivers), and a strict
// umask under a user other than root. A stand-in curl writes every file real curl writes
// (the login reply, the answer's headers, the cookie jar, the answer), so a file the
// program made without the mode curl needs fails the fetch as it would for real.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "Download.h"
#include "StoredDocuments.h"
#include "answer_fetcher.h"
#include "app_harness.h"
#include "scoped_env.h"
#include "stored_files.h"
#include "test_files.h"
#include "wait_until.h"

namespace {

using namespace download;

const std::string kSatcat = R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","COMMENT":null}])";
const std::string kTle = R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])";
const std::string kNoModesLine =
    "This data folder's file system keeps no permissions, so cookies.txt, which holds the login session, can be "
    "read by whoever can read the folder.";

// A curl on the search path of `bin` that writes what real curl writes: the login's reply
// (-o), the answer's headers (-D), the cookie jar (-c, through a temporary file renamed
// over it, as curl 7.88 does) and the answer on standard output; any write it cannot make
// fails it.
void writeStandInCurl(const std::string& bin) {
    mkdir(bin.c_str(), 0755);
    writeFile(bin + "/curl",
              "#!/bin/sh\nset -e\ncat >/dev/null\n"
              "while [ $# -gt 0 ]; do case \"$1\" in\n"
              "  -o) printf 'HTTP/1.1 200 OK\\r\\n\\r\\n\"\"' > \"$2\"; shift ;;\n"
              "  -D) printf 'HTTP/1.1 200 OK\\r\\n\\r\\n' > \"$2\"; shift ;;\n"
              // curl writes the jar to a new file of mode (0600 | the jar's) under the umask.
              "  -c) o=$(stat -c %a \"$2\" 2>/dev/null || echo 0); "
              "printf 'example.org\\tFALSE\\t/\\tTRUE\\t0\\tchocolatechip\\tx\\n' > \"$2.tmp\"; "
              "chmod $(printf '%o' $(( (0600 | 0$o) & ~0$(umask) & 0777 ))) \"$2.tmp\"; "
              "mv \"$2.tmp\" \"$2\"; shift ;;\n"
              "  *satcat*) answer='" + kSatcat + "' ;;\n"
              "  https://*) answer='" + kTle + "' ;;\n"
              "esac; shift; done\nprintf '%s' \"$answer\"\n");
    chmod((bin + "/curl").c_str(), 0755);
}

// Runs one whole download with the Download object alone; "" when both documents were
// stored, else what went wrong.
std::string downloadInto(const std::string& folder, const std::shared_ptr<FileSystem>& fs = nullptr,
                         std::vector<std::string>* lines = nullptr) {
    Download download;
    if (fs) download.setFileSystem(fs);
    DownloadSettings settings;
    settings.folder = folder;
    settings.serviceSetting = "https://127.0.0.1:9";
    const DownloadReport report = runWholeDownload(download, settings);
    if (lines) lines->insert(lines->end(), report.lines.begin(), report.lines.end());
    if (!report.loaded) return report.failure;
    download.finish();
    if (!waitUntil([&] { return !download.isBusy(); }, std::chrono::seconds(60))) return "the download did not end";
    return report.loaded->isStored ? "" : "not stored";
}

// A file system that keeps no permission bits and makes no links, as vfat answers: a mode
// cannot be set (EPERM), a link cannot be made (EPERM); and, as some FUSE drivers, a
// flush is not supported (ENOSYS).
struct FatLikeFileSystem : FileSystem {
    int setMode(int, mode_t) override {
        errno = EPERM;
        return -1;
    }
    int makeLink(const char*, int, const char*) override {
        errno = EPERM;
        return -1;
    }
    int hardLink(int, const char*, int, const char*) override {
        errno = EPERM;
        return -1;
    }
    int flush(int) override {
        errno = ENOSYS;
        return -1;
    }
};

// On such a folder the first download and a reload store both documents as plain files;
// the log says once that the cookie jar cannot be made private there.
TEST(DownloadFolders, AFolderThatKeepsNoPermissionsOrLinksStores) {
    const TempFolder folder;
    writeStandInCurl(folder.path() + "/bin");
    const std::string path = folder.path() + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ScopedEnv searchPath("PATH", path.c_str());
    writeFile(folder.path() + "/auth.json", R"({"email": "a@b.c", "password": "secret"})");
    chmod((folder.path() + "/auth.json").c_str(), 0600);
    Download download;
    auto fs = std::make_shared<FatLikeFileSystem>();
    std::vector<std::string> lines;
    for (const char* which : {"the first download", "a reload"}) {
        SCOPED_TRACE(which);
        EXPECT_EQ(downloadInto(folder.path(), fs, &lines), "");
        EXPECT_EQ(readFile(folder.path() + "/" + kSatcatFile), kSatcat);
        EXPECT_EQ(readFile(folder.path() + "/" + kTleFile), kTle);
        EXPECT_TRUE(holdsOnlyTheStoredDocuments(folder.path())) << describeFolder(folder.path());
    }
    int said = 0;
    for (const std::string& line : lines) said += line == kNoModesLine;
    EXPECT_GE(said, 1);
    EXPECT_LE(said, 2);   // once for each Download object (each run of the program)
}

// Under umask 0277, as a user other than root, a download works: the lock (also one left
// with no permissions at all), the cookie jar and the reply files get the modes they need
// however the umask made them; and later downloads under umask 022 work too.
TEST(DownloadFolders, AStrictUmaskAsAnotherUserStillDownloads) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    const TempFolder folder;
    writeStandInCurl(folder.path() + "/bin");
    writeFile(folder.path() + "/auth.json", R"({"email": "a@b.c", "password": "secret"})");
    // A lock file an earlier run left that its user cannot even read (umask 0777).
    writeFile(folder.path() + "/download.lock", "");
    chmod((folder.path() + "/download.lock").c_str(), 0);
    const uid_t nobody = 65534;
    for (const std::string& name : {std::string(""), std::string("/bin"), std::string("/bin/curl"), std::string("/auth.json"),
                                    std::string("/download.lock")})
        ASSERT_EQ(chown((folder.path() + name).c_str(), nobody, nobody), 0) << name;
    chmod((folder.path() + "/auth.json").c_str(), 0600);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        std::string said;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) said = "cannot become nobody";
        setenv("PATH", (folder.path() + "/bin:/usr/bin:/bin").c_str(), 1);
        for (const mode_t mask : {(mode_t)0277, (mode_t)022}) {
            if (!said.empty()) break;
            umask(mask);
            const std::string failure = downloadInto(folder.path());
            if (!failure.empty()) said = "umask " + std::to_string(mask) + ": " + failure;
        }
        if (write(out[1], said.data(), said.size()) < 0) {}
        _exit(said.empty() ? 0 : 1);
    }
    close(out[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, (size_t)n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_EQ(readFile(folder.path() + "/" + kTleFile), kTle);
    for (const char* name : {"download.lock", "cookies.txt"}) {
        struct stat st;
        ASSERT_EQ(lstat((folder.path() + "/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

}  // namespace

namespace {

// A catalogue whose one object holds a member nested `depth` lists deep.
std::string deeplyNestedCatalogue(int depth) {
    return R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","COMMENT":null,"EXTRA":)" + std::string((size_t)depth, '[') +
           std::string((size_t)depth, ']') + "}]";
}

}  // namespace

// The side of the test below that runs in a program started under `ulimit -s 128`.
TEST(DownloadStack, ReadsDeepNestingInTheSmallStacksProgram) {
    // The folder is the parent's, which removes it however this program ends.
    const char* folder = std::getenv("LUMORA_SMALL_STACK_CHILD");
    if (!folder) GTEST_SKIP() << "run by DeepNestingIsReadUnderASmallStackLimit";
    Download download;
    download.setFetcher(fetcherOfText(deeplyNestedCatalogue(900), kTle));
    DownloadSettings settings;
    settings.folder = folder;
    const DownloadReport report = runWholeDownload(download, settings);
    ASSERT_TRUE(report.loaded) << report.failure;
    EXPECT_EQ(report.loaded->catalogue.records.size(), 1u);
    download.finish();
    ASSERT_TRUE(waitUntil([&] { return !download.isBusy(); }, std::chrono::seconds(60)));
}

// An answer nested 900 lists deep (within the reader's limit of 1024) is read by the
// download's thread also when the program runs under a small stack limit (ulimit -s 128):
// the thread's stack is the program's own choice.
TEST(DownloadStack, DeepNestingIsReadUnderASmallStackLimit) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    const TempFolder folder;
    const std::string command = "ulimit -s 128 && LUMORA_SMALL_STACK_CHILD='" + folder.path() + "' exec '" +
                                std::string(self) +
                                "' --gtest_filter=DownloadStack.ReadsDeepNestingInTheSmallStacksProgram >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
