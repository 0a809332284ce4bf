// The limit on the entries of a document's list: a list at the limit is read, a longer
// one is refused with its own flag and words and leaves nothing, and the refusal comes
// before any record or index entry is made (the bytes asked of operator new are counted).
// A file is counted as it is read, so a flood of entries is refused before the parser
// indexes it (the peak resident memory of a child process that reads one is measured).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "CatalogueDocuments.h"
#include "ofScopedGuards.h"
#include "test_files.h"

namespace {

// Bytes asked of operator new while `counting` is set.
std::atomic<bool> counting{false};
std::atomic<size_t> allocatedBytes{0};

void* allocate(size_t n) noexcept {
    if (counting.load(std::memory_order_relaxed)) allocatedBytes.fetch_add(n, std::memory_order_relaxed);
    return std::malloc(n != 0 ? n : 1);
}

}  // namespace

void* operator new(size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
// Not inlined: GCC takes an inlined free() of what operator new gave for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using catalogue::DocumentReader;

// A list of n entries that the reader keeps, each a record (or an index entry) of its own.
// The name is longer than a string keeps in place, so that a made record asks for memory.
std::string listOf(size_t n, bool isElementSets) {
    std::string json = "[";
    for (size_t i = 0; i < n; ++i) {
        char entry[160];
        std::snprintf(entry, sizeof entry,
                      isElementSets ? R"({"OBJECT_ID":"2000-%03zuA-A-LONGER-NAME","INCLINATION":"51.6"})"
                                    : R"({"OBJECT_ID":"2000-%03zuA","OBJECT_NAME":"A NAME LONGER THAN FIFTEEN","APOGEE":"500"})",
                      i);
        json += (i ? "," : "") + std::string(entry);
    }
    return json + "]";
}

// Both documents' results, so that a read can be checked against what the one before left.
struct Lists {
    CatalogueRecords catalogue;
    ElementSetRecords sets;

    bool read(DocumentReader& reader, bool isElementSets, const std::string& json) {
        return isElementSets ? reader.readElementSets(json, sets) : reader.readCatalogue(json, catalogue);
    }
    // The same from a file, which the reader counts as it reads.
    bool readFile(DocumentReader& reader, bool isElementSets, const std::string& json, const std::string& path) {
        writeFile(path, json);
        return isElementSets ? reader.readElementSetFile(path, sets) : reader.readCatalogueFile(path, catalogue);
    }
    size_t entries(bool isElementSets) const { return isElementSets ? sets.entryCount : catalogue.entryCount; }
    size_t kept(bool isElementSets) const { return isElementSets ? sets.index.size() : catalogue.records.size(); }
};

const char* nameOf(bool isElementSets) { return isElementSets ? "element sets" : "catalogue"; }

struct LimitCase {
    const char* what;
    std::string json;   // empty: a list of `entries` kept entries
    size_t limit;
    size_t entries;
    bool taken;
};

TEST(EntryLimit, ListsUpToTheLimitAreReadAndLongerOnesRefused) {
    const LimitCase cases[] = {
        {"at the limit", "", 5, 5, true},
        {"one past the limit", "", 5, 6, false},
        {"one past, though no entry would be kept", R"([1,{},null,"x",[],{"A":1}])", 5, 6, false},
        {"an empty list at a limit of none", "[]", 0, 0, true},
        {"one entry at a limit of none", "[{}]", 0, 1, false},
        {"entries of nested lists are not the document's", R"([[1,2,3,4,5,6],{"A":[1,2,3]}])", 2, 2, true},
        {"commas, brackets and quotes in strings are text", R"(["a,b],c,[d", "e\",f,g", "h\\", {"i":",]"}])", 4, 4, true},
        {"the same one past the limit", R"(["a,b],c,[d", "e\",f,g", "h\\", {"i":",]"}])", 3, 4, false},
    };
    const TempFolder folder;
    for (const bool fromFile : {false, true})
    for (const bool isElementSets : {false, true}) {
        for (LimitCase c : cases) {
            SCOPED_TRACE(std::string(nameOf(isElementSets)) + ": " + c.what + (fromFile ? ", from a file" : ""));
            const bool isKeptList = c.json.empty();
            if (isKeptList) c.json = listOf(c.entries, isElementSets);
            const bool taken = c.taken;
            DocumentReader reader;
            Lists out;
            // A good read first: a refused list must leave nothing of it.
            ASSERT_TRUE(out.read(reader, isElementSets, listOf(1, isElementSets))) << reader.lastError();
            ASSERT_EQ(out.kept(isElementSets), 1u);

            reader.setLargestEntryCount(c.limit);
            const bool read = fromFile ? out.readFile(reader, isElementSets, c.json, folder.path() + "/list.json")
                                       : out.read(reader, isElementSets, c.json);
            EXPECT_EQ(read, taken) << reader.lastError();
            EXPECT_EQ(reader.lastFailedForEntries(), !taken);
            EXPECT_FALSE(reader.lastFailedForSize());
            EXPECT_FALSE(reader.lastFailedForMemory());
            EXPECT_EQ(out.entries(isElementSets), taken ? c.entries : 0u);
            if (taken) {
                EXPECT_EQ(reader.lastError(), "");
                if (isKeptList) EXPECT_EQ(out.kept(isElementSets), c.entries);
            } else {
                EXPECT_EQ(reader.lastError(), "the document holds more than " + std::to_string(c.limit) + " entries");
                EXPECT_EQ(out.kept(isElementSets), 0u);
            }

            // The flag goes with the next read.
            reader.setLargestEntryCount(1);
            EXPECT_TRUE(out.read(reader, isElementSets, listOf(1, isElementSets))) << reader.lastError();
            EXPECT_FALSE(reader.lastFailedForEntries());
        }
    }
}

// Reading a list asks for a record (or an index entry) per entry; refusing one asks for
// nothing but its own words. The reader is sized for the document first, so the parser's
// memory is not in the count.
TEST(EntryLimit, AListPastTheLimitIsRefusedBeforeRecordsAreMade) {
    constexpr size_t kLimit = 1000;
    for (const bool isElementSets : {false, true}) {
        SCOPED_TRACE(nameOf(isElementSets));
        const size_t perEntry = isElementSets ? sizeof(ElementSet) : sizeof(Satellite);
        for (const size_t n : {kLimit, kLimit + 1}) {
            SCOPED_TRACE(n);
            const std::string json = listOf(n, isElementSets);
            DocumentReader reader;
            reader.setLargestEntryCount(kLimit);
            reader.reserve(json.size());
            Lists out;
            allocatedBytes = 0;
            counting = true;
            const bool taken = out.read(reader, isElementSets, json);
            counting = false;
            EXPECT_EQ(taken, n <= kLimit) << reader.lastError();
            if (taken) EXPECT_GE(allocatedBytes.load(), kLimit * perEntry);
            else EXPECT_LT(allocatedBytes.load(), 1024u);
        }
    }
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1.
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return -1;
}

// Starts the count of peak resident memory afresh from what is resident now; false where
// the system does not let it be.
bool resetPeak() {
    const UniqueFd fd(open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC));
    return fd && write(fd.get(), "5", 1) == 1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// What a child process saw of one read of a file.
struct ChildRead {
    bool reported = false;    // the child got as far as saying how it went
    bool taken = false;
    bool forEntries = false;
    bool forSize = false;
    bool peakReset = false;   // the peak was counted afresh once the reader was sized
    long grownKb = -1;        // the peak resident memory of the read, less what was resident before
};

// Reads `path` in a child process of its own, with the reader's limits lowered to
// `largestEntries` and `largestDocument`, so that its peak resident memory is this read's
// alone. The reader is sized for the file first, and the peak counted afresh after that:
// the address sanitizer writes the shadow of the parser's new buffers (5 times the file)
// and gives it back at once, which has nothing to do with the read (11 MB of the peak for
// a file of 64 MB). What sizing leaves resident is still counted.
ChildRead readInChild(const std::string& path, bool isElementSets, size_t largestEntries, size_t largestDocument) {
    ChildRead result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        ChildRead r;
        const long before = statusKb("VmRSS:");
        DocumentReader reader;
        reader.setLargestEntryCount(largestEntries);
        reader.setLargestDocument(largestDocument);
        reader.reserve(largestDocument);
        r.peakReset = resetPeak();
        Lists out;
        r.taken = isElementSets ? reader.readElementSetFile(path, out.sets) : reader.readCatalogueFile(path, out.catalogue);
        r.forEntries = reader.lastFailedForEntries();
        r.forSize = reader.lastFailedForSize();
        const long peak = statusKb("VmHWM:");
        r.grownKb = before >= 0 && peak >= 0 ? peak - before : -1;
        r.reported = true;
        const bool written = write(fds[1], &r, sizeof r) == (ssize_t)sizeof r;
        _exit(written ? 0 : 1);   // no exit handlers: the child leaves the parent's state alone
    }
    close(fds[1]);
    if (child > 0) {
        ssize_t got;
        do got = read(fds[0], &result, sizeof result);
        while (got < 0 && errno == EINTR);
        if (got != (ssize_t)sizeof result) result = ChildRead();
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }
    close(fds[0]);
    return result;
}

// A file of 64 MB whose list holds 32 million one-character entries, far more than the
// limit, is refused for its entries having taken memory for no more than the first 16 MB
// piece read (a peak 19 MB above what was resident, 23 MB with the address sanitizer).
// Were the entries counted only over the parser's index, the whole text would be read and
// then indexed at 4 bytes a character before the list were refused (330 MB, 370 MB with
// the sanitizer); were the whole buffer faulted in before the first piece is read, the
// read would take the file's 64 MB and more (68 MB, 72 MB). The bound lies between.
TEST(EntryLimit, AFloodOfEntriesInAFileIsRefusedWhileItIsRead) {
    constexpr size_t kMb = (size_t)1 << 20;
    constexpr size_t kFileMb = 64;
    constexpr size_t kLimit = 1000;
    constexpr long kBoundKb = 40 * 1024;
    const TempFolder folder;
    const std::string path = folder.path() + "/flood.json";
    {
        std::string ones;
        for (size_t i = 0; i < kMb / 2; ++i) ones += "1,";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "[";
        for (size_t i = 0; i < kFileMb; ++i) file << ones;
        file << "1]";
        ASSERT_TRUE(file.flush()) << "cannot write " << path;
    }
    const size_t size = catalogue::fileSize(path);
    ASSERT_GT(size, kFileMb * kMb);
    for (const bool isElementSets : {false, true}) {
        SCOPED_TRACE(nameOf(isElementSets));
        const ChildRead r = readInChild(path, isElementSets, kLimit, size);
        ASSERT_TRUE(r.reported) << "the child did not say how the read went";
        EXPECT_FALSE(r.taken);
        EXPECT_TRUE(r.forEntries);
        EXPECT_FALSE(r.forSize);
        ASSERT_GE(r.grownKb, 0);
        // Without a fresh peak the sanitizer's passing shadow would be counted with the read.
        if (kAddressSanitizer && !r.peakReset) continue;
        EXPECT_LT(r.grownKb, kBoundKb) << "the peak resident memory grew by " << r.grownKb << " kB";
    }
}

TEST(EntryLimit, TheReasonNamesTheAnswerAndTheLimit) {
    EXPECT_EQ(catalogue::tooManyEntriesReason(false),
              "The catalogue answer holds more than 1,000,000 entries and was not kept.");
    EXPECT_EQ(catalogue::tooManyEntriesReason(true),
              "The element-set answer holds more than 1,000,000 entries and was not kept.");
    const std::pair<size_t, const char*> limits[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"},
    };
    for (const auto& l : limits)
        EXPECT_EQ(catalogue::tooManyEntriesReason(false, l.first),
                  std::string("The catalogue answer holds more than ") + l.second + " entries and was not kept.");
}

}  // namespace
