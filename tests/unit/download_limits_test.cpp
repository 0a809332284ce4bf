// The limit on an answer's size: curl refuses an answer that announces more, a child whose
// answer grows past it unannounced is stopped by its file size limit, and the document
// reader refuses a longer file unread. Either way the start screen says so, the old pair
// stays byte for byte and no partial answer is left. The end-to-end cases run against the
// stand-in of the web service with a small limit set for the test.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CatalogueDocuments.h"
#include "AnswerLimits.h"
#include "Credentials.h"
#include "FetchFailure.h"
#include "FolderLock.h"
#include "SecretRedaction.h"
#include "ServiceRequest.h"
#include "StoredDocuments.h"
#include "app_harness.h"
#include "scoped_env.h"
#include "standin_process.h"
#include "test_files.h"
#include "answer_fetcher.h"
#include "stored_files.h"
#include "wait_until.h"

namespace {

using namespace download;

const std::string kTooLarge = "The service's answer is larger than 1 GB and was not kept.";

TEST(AnswerLimit, BothWaysOfStoppingCurlSayTheLimit) {
    auto exited = [](int code) { return code << 8; };
    const std::string list = R"([{"OBJECT_ID":"2000-001A","APOGEE":"500"},)";
    // The file size limit's signal, and curl's own refusal of an announced length.
    for (const int status : {(int)SIGXFSZ, exited(kCurlExitTooLarge)}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(describeChildFailure(status, "curl: (63) Maximum file size exceeded\n"), kTooLarge);
        EXPECT_EQ(fetchFailureReason(status, "", "", list, false), kTooLarge);
        EXPECT_EQ(fetchFailureReason(status, "", "", list, true), kTooLarge);
    }
    // Other signals keep their own words.
    EXPECT_EQ(describeChildFailure(SIGKILL, ""), "The download process was ended by signal 9.");
}

TEST(AnswerLimit, TheSettingIsAWholeNumberOfBytesElseOneGigabyte) {
    const std::pair<const char*, uint64_t> settings[] = {
        {nullptr, 1ull << 30}, {"", 1ull << 30},        {"65536", 65536},      {"1", 1},
        {"0", 1ull << 30},     {"-5", 1ull << 30},      {"12kB", 1ull << 30},  {" 12", 1ull << 30},
        {"1125899906842624", 1ull << 50},               {"1125899906842625", 1ull << 30},
        {"99999999999999999999999", 1ull << 30},
    };
    for (const auto& s : settings) EXPECT_EQ(answerLimitFromSetting(s.first), s.second) << (s.first ? s.first : "(unset)");
    EXPECT_EQ(kLargestAnswerBytes, (uint64_t)catalogue::kLargestDocumentBytes);
    const std::pair<uint64_t, const char*> words[] = {
        {1ull << 30, "1 GB"}, {3ull << 30, "3 GB"}, {65536, "64 kB"}, {5ull << 20, "5 MB"}, {1000, "1000 bytes"}};
    for (const auto& w : words)
        EXPECT_EQ(answerTooLargeReason(w.first),
                  std::string("The service's answer is larger than ") + w.second + " and was not kept.");

    // Both transfers refuse an answer announced longer than the limit.
    const std::vector<std::string> args =
        curlArguments("https://h.example", kSatcatQueryPath, "c.txt", "r.login", 60, "", 65536);
    int refusals = 0;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--max-filesize") refusals += args[i + 1] == "65536" ? 1 : 100;
    EXPECT_EQ(refusals, 2);
}

// The reader looks at a file's size before it takes memory for it: a file one byte past
// the limit is refused as too large, one at the limit is read.
TEST(AnswerLimit, TheReaderRefusesALongerFileUnread) {
    AppHarness h(AppHarness::Options::withoutData());
    const std::string doc = R"([{"OBJECT_ID":"2000-001A","APOGEE":"500"}])";
    writeFile("doc.json", doc);
    catalogue::DocumentReader reader;
    CatalogueRecords out;
    reader.setLargestDocument(doc.size() - 1);
    EXPECT_FALSE(reader.readCatalogueFile("doc.json", out));
    EXPECT_TRUE(reader.lastFailedForSize());
    EXPECT_FALSE(reader.lastFailedForMemory());
    reader.setLargestDocument(doc.size());
    EXPECT_TRUE(reader.readCatalogueFile("doc.json", out)) << reader.lastError();
    EXPECT_FALSE(reader.lastFailedForSize());
    EXPECT_EQ(out.records.size(), 1u);
}

// With the program's own limit: a sparse answer of 8 TB is refused for its size, not
// for want of memory (reading it would ask for 8 TB), and the stored pair stays.
TEST(AnswerLimit, AnAnswerFilePastTheLimitKeepsTheStoredPair) {
    for (const bool catalogueTooLarge : {true, false}) {
        SCOPED_TRACE(catalogueTooLarge ? "catalogue" : "element sets");
        AppHarness h(AppHarness::Options::withoutData());
        const std::string oldSatcat = R"([{"OBJECT_ID":"1970-001A","APOGEE":"900","COMMENT":null}])";
        const std::string oldTle = R"([{"OBJECT_ID":"1970-001A"}])";
        ASSERT_TRUE(h.deliverDownload(oldSatcat, oldTle)) << h->startScreen.downloadFailureReason;
        // One answer arrives as a sparse file of 8 TB.
        const Fetch huge = catalogueTooLarge ? Fetch::Catalogue : Fetch::ElementSets;
        const Fetcher small = fetcherOfText(R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","COMMENT":null}])",
                                            R"([{"OBJECT_ID":"1998-067A"}])");
        requestDownloadWith(h.app(), [&](Fetch which, int output) -> std::string {
            if (which != huge) return small(which, output);
            return ftruncate(output, (off_t)1 << 43) == 0 ? "" : std::strerror(errno);
        });
        ASSERT_TRUE(runDownloadSteps(h.app()));
        EXPECT_EQ(h->startScreen.downloadFailureReason, kTooLarge);
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_EQ(readFile(kSatcatFile), oldSatcat);
        EXPECT_EQ(readFile(kTleFile), oldTle);
        EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
        EXPECT_EQ(h->sats.size(), 1u);
    }
}

// ---------------------------------------------------------------- against the stand-in

class AnswerLimitService : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempFolder>();
        dir_ = folder_->path();
        const std::string make = "bash " + std::string(LUMORA_SOURCE_DIR) + "/tools/make_test_ca.sh " + dir_ +
                                 " >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << "tools/make_test_ca.sh failed";
        writeFile(dir_ + "/credentials.json", R"({"email": "a@b.c", "password": "secret"})");
        writeFile(dir_ + "/satcat.json", kSatcat);
        writeFile(dir_ + "/gp.json", kTle);
    }
    static void TearDownTestSuite() {
        services_.clear();
        folder_.reset();
    }

    // A stand-in whose catalogue query misbehaves as `mode` says; its address ("" when it
    // did not start).
    static std::string service(const std::string& mode) {
        std::vector<std::string> options = {"--cert", dir_ + "/server.pem", "--key", dir_ + "/server.key",
                                            "--credentials", dir_ + "/credentials.json", "--satcat",
                                            dir_ + "/satcat.json", "--gp", dir_ + "/gp.json", "--rate-per-minute",
                                            "100000", "--log", dir_ + "/" + mode + ".log"};
        if (mode != "good") options.insert(options.end(), {"--fail-mode", mode, "--fail-on", "satcat"});
        services_.push_back(std::make_unique<StandInProcess>(options, dir_ + "/" + mode + ".port"));
        return services_.back()->port() ? services_.back()->url() : "";
    }

    static constexpr const char* kSatcat = R"([{"OBJECT_ID":"1998-067A","APOGEE":"422","COMMENT":null}])";
    static constexpr const char* kTle = R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])";
    static std::unique_ptr<TempFolder> folder_;
    static std::string dir_;
    static std::vector<std::unique_ptr<StandInProcess>> services_;
};
std::unique_ptr<TempFolder> AnswerLimitService::folder_;
std::string AnswerLimitService::dir_;
std::vector<std::unique_ptr<StandInProcess>> AnswerLimitService::services_;

// A reload whose catalogue answer is past the (test's) limit of 64 kB: announced, curl
// refuses it at its headers; unannounced and endless, the file size limit stops curl
// once 64 kB are written. The old pair stays, byte for byte, and nothing partial is left.
TEST_F(AnswerLimitService, AnAnswerPastTheLimitIsRefusedWhileItArrives) {
    const std::string good = service("good");
    ASSERT_FALSE(good.empty());
    ScopedEnv ca("CURL_CA_BUNDLE", (dir_ + "/ca.pem").c_str());
    for (const char* mode : {"oversized", "endless"}) {
        SCOPED_TRACE(mode);
        const std::string url = service(mode);
        ASSERT_FALSE(url.empty());
        AppHarness h(AppHarness::Options::withoutData());
        writeFile("auth.json", R"({"email": "a@b.c", "password": "secret"})");
        chmod("auth.json", 0600);
        {
            ScopedEnv address("SPACETRACK_URL", good.c_str());
            ASSERT_TRUE(h.runDownload());
        }
        ASSERT_EQ(h->startScreen.downloadFailureReason, "");
        const std::string satcatBefore = readFile(kSatcatFile), tleBefore = readFile(kTleFile);
        ASSERT_EQ(satcatBefore, kSatcat);

        h->startScreen.reset();   // "RELOAD DATA"
        ScopedEnv address("SPACETRACK_URL", url.c_str());
        ScopedEnv limit(kAnswerLimitSetting, "65536");
        h.out.clear();
        // The answer's file never holds more than the limit while it arrives: without the
        // child's limits curl would write on (up to 8 GB) and only the reader would refuse it.
        h->startScreen.isDownloadRequested = true;
        off_t largest = 0;
        ASSERT_TRUE(h.stepUntil(
            [&] {
                struct stat st;
                const std::string answer = downloadFileFor(kSatcatFile);
                if (!answer.empty() && stat(answer.c_str(), &st) == 0) largest = std::max(largest, st.st_size);
                if (largest > 65536) h->cancelDownload();
                return !h->startScreen.isDownloadRequested;
            },
            std::chrono::seconds(120)));
        EXPECT_LE(largest, 65536);
        EXPECT_EQ(h->startScreen.downloadFailureReason,
                  "The service's answer is larger than 64 kB and was not kept.");
        EXPECT_EQ(h.out.countLine("Download failed: " + h->startScreen.downloadFailureReason), 1) << h.out.text();
        EXPECT_EQ(readFile(kSatcatFile), satcatBefore);
        EXPECT_EQ(readFile(kTleFile), tleBefore);
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
        EXPECT_FALSE(isThere("core"));
        // An announced size is refused at the headers: not one byte of the answer is written.
        if (std::string(mode) == "oversized") EXPECT_EQ(largest, 0);
        EXPECT_TRUE(h->areVarsInitiated);
        EXPECT_EQ(h->numResults_SATCAT, 1);
    }
}

// One catalogue fetch from `url` into `folder` by the Download object alone, in a child
// process whose file size limit is `limit` (soft and hard, as ulimit -f sets it); why it
// failed, as the child reports it through a pipe. The test's own process keeps its limit.
std::string fetchCatalogueUnderFileSizeLimit(const std::string& folder, const std::string& url, rlim_t limit) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(fds[0]);
        std::string reason = "the file size limit could not be set";
        const struct rlimit lowered {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &lowered) == 0) {
            Download download;
            DownloadSettings settings;
            settings.folder = folder;
            settings.serviceSetting = url;
            download.start(settings);
            download.startFetch(Fetch::Catalogue);
            reason = "the catalogue did not end";
            waitUntil(
                [&] {
                    const DownloadReport report = download.step();
                    if (!report.failure.empty()) reason = report.failure;
                    return report.ended[0] || !report.failure.empty();
                },
                std::chrono::seconds(60));
            download.cancel();
            download.waitUntilIdle(std::chrono::seconds(60));   // its files go from the folder
        }
        const ssize_t written = write(fds[1], reason.data(), reason.size());
        _exit(written == (ssize_t)reason.size() ? 0 : 1);
    }
    close(fds[1]);
    std::string reason;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        reason.append(buffer, (size_t)n);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return reason;
}

// With a file size limit lower than the answer limit already in force (ulimit -f 64), an
// answer past it is refused, and the start screen names that limit rather than the 1 GB
// answer limit: announced, curl refuses it at its headers (its --max-filesize is that
// limit too); unannounced and endless, the limit stops curl once 64 kB are written.
TEST_F(AnswerLimitService, ALowerFileSizeLimitInForceIsTheOneNamed) {
    ScopedEnv ca("CURL_CA_BUNDLE", (dir_ + "/ca.pem").c_str());
    ScopedEnv limit(kAnswerLimitSetting, nullptr);
    for (const char* mode : {"oversized", "endless"}) {
        SCOPED_TRACE(mode);
        const std::string url = service(mode);
        ASSERT_FALSE(url.empty());
        const TempFolder folder;
        writeFile(folder.path() + "/auth.json", R"({"email": "a@b.c", "password": "secret"})");
        chmod((folder.path() + "/auth.json").c_str(), 0600);
        EXPECT_EQ(fetchCatalogueUnderFileSizeLimit(folder.path(), url, 64 * 1024),
                  "The answer reached this program's file size limit (64 kB, set by ulimit -f) and was not kept.");
    }
}

}  // namespace
