// The catalogue load and the record pass: the keep test, malformed documents, the
// angles of the records, the decade ring and its end id.
#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "answer_fetcher.h"
#include "app_harness.h"
#include "stored_files.h"
#include "scoped_env.h"
#include "test_files.h"
#include "wait_until.h"
#include "CatalogueRules.h"
#include "AnswerLimits.h"
#include "FetchFailure.h"
#include "StoredDocuments.h"

namespace {

TEST(CatalogueKeepTest, CommentAndApogeeDecide) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"COMMENT":null,"APOGEE":"420"})", true},
        {R"({"COMMENT":"","APOGEE":"420"})", true},
        {R"({"APOGEE":"420"})", true},                                  // no comment member
        {R"({"COMMENT":"DOCKED TO ISS","APOGEE":"420"})", true},
        {R"({"COMMENT":"DOCKED TO","APOGEE":"420"})", true},
        {R"({"COMMENT":"DOCKED T","APOGEE":"420"})", false},            // shorter than the nine characters
        {R"({"COMMENT":"docked to ISS","APOGEE":"420"})", false},
        {R"({"COMMENT":"ATTACHED TO ISS","APOGEE":"420"})", false},
        {R"({"COMMENT":null,"APOGEE":"0"})", false},
        {R"({"COMMENT":null,"APOGEE":"-3"})", false},
        {R"({"COMMENT":null,"APOGEE":null})", false},
        {R"({"COMMENT":null,"APOGEE":"n/a"})", false},                  // not a number reads as 0
        {R"({"COMMENT":null,"APOGEE":"0.5"})", true},
        {R"({"COMMENT":null,"APOGEE":35786})", true},                   // a number, not a string
        {R"({"COMMENT":null,"APOGEE":["420"]})", false},                // an array reads as no text
        {R"({"COMMENT":{"x":1},"APOGEE":"420"})", true},                // an object comment reads as empty
        {R"(["COMMENT","APOGEE"])", false},                             // an entry that is not an object
        {R"("1998-067A")", false},
        {R"(null)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(catalogueRecordsOf(std::string("[") + c.first + "]").records.size(), c.second ? 1u : 0u);
    }
}

TEST(CatalogueEndId, YearAfterTheLastRecordWithItsCarry) {
    const std::pair<const char*, const char*> cases[] = {
        {"2016-050A", "2017-001AAA"},
        {"2019-123ABC", "2020-001AAA"},   // a year ending in 9 gives the next decade
        {"1999-001A", "2000-001AAA"},
        {"2025-315B", "2026-001AAA"},
        {"19", "0020-001AAA"},            // a short id reads what it has
        {"", "0001-001AAA"},
        {"ABCD-001A", "0001-001AAA"},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue::endIdAfter(c.first), c.second) << c.first;
}

// Everything a load leaves behind that a rejected download must not touch.
struct LoadedState {
    bool varsInitiated = false, satDataAllocated = false;
    int entries = 0, kept = 0, elementSets = 0;
    size_t indexed = 0;
    std::vector<std::string> ids, decadeIds;
    std::string satcatFile, tleFile;   // the stored documents, byte for byte ("" when absent)

    static LoadedState of(AppHarness& h) {
        LoadedState s;
        s.varsInitiated = h->areVarsInitiated;
        s.satDataAllocated = h->isSatDataAllocated;
        s.entries = h->numEntries_SATCAT;
        s.kept = h->numResults_SATCAT;
        s.elementSets = h->numResults_TLE;
        s.indexed = h->elementSets.size();
        for (const Satellite& sat : h->sats) s.ids.push_back(sat.objID);
        s.decadeIds = h->filter.levels[0].itemIds;
        s.satcatFile = readFile(download::kSatcatFile);
        s.tleFile = readFile(download::kTleFile);
        return s;
    }
    bool operator==(const LoadedState& o) const {
        return varsInitiated == o.varsInitiated && satDataAllocated == o.satDataAllocated && entries == o.entries &&
               kept == o.kept && elementSets == o.elementSets && indexed == o.indexed && ids == o.ids && decadeIds == o.decadeIds &&
               satcatFile == o.satcatFile && tleFile == o.tleFile;
    }
};

// The answers of a download go through the program's own last step: a pair that does not
// parse as two JSON lists is rejected with its reason and an error-log line, and leaves
// the stored files and the records of the last good load as they were (or none, on the
// first download); a sound pair replaces the files and is set up. Each case runs as the
// first download of a run and as a download after a good one.
TEST(CatalogueLoad, ADownloadedPairIsCheckedBeforeItReplacesTheData) {
    const std::string goodTle = R"([{"OBJECT_ID":"1998-067A","ECCENTRICITY":"0.0004"}])";
    const std::string oneKept = R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","PERIGEE":"415","COMMENT":null}])";
    const std::string previousSatcat =
        R"([{"OBJECT_ID":"1970-001A","APOGEE":"900","COMMENT":null},{"OBJECT_ID":"1985-010B","APOGEE":"700"}])";
    const std::string previousTle = R"([{"OBJECT_ID":"1970-001A"},{"OBJECT_ID":"1985-010B"},{"OBJECT_ID":"X"}])";
    const char* kSatcatLine = "Failed to parse JSON in SATCAT file.";
    const char* kTleLine = "Failed to parse JSON in TLE file.";
    struct Case {
        const char* name;
        const char* satcat;   // nullptr: the child left no file
        const char* tle;
        const char* reason;   // nullptr: the pair is taken
        bool satcatError, tleError;
        int entries, kept, elementSets;   // of a taken pair
        bool isTakenAsAFirstDownload = false;   // refused only where an earlier pair would go
    };
    const Case cases[] = {
        {"html page", "<!DOCTYPE html><html><body>Service unavailable</body></html>", goodTle.c_str(),
         "The catalogue did not parse as JSON.", true, false, 0, 0, 0},
        {"empty file", "", goodTle.c_str(), "The catalogue did not parse as JSON.", true, false, 0, 0, 0},
        {"root is an error object", R"({"error":"Query failed"})", goodTle.c_str(),
         "The catalogue did not parse as JSON.", true, false, 0, 0, 0},
        {"single-command text", "Single command deprecated. See API help for cookie use.", goodTle.c_str(),
         "The catalogue did not parse as JSON.", true, false, 0, 0, 0},
        {"truncated catalogue",
         R"([{"OBJECT_ID":"1990-001A","APOGEE":"500","COMMENT":""},{"OBJECT_ID":"1991-0)", goodTle.c_str(),
         "The catalogue did not parse as JSON.", true, false, 0, 0, 0},
        {"element sets not a list", oneKept.c_str(), R"({"error":"no"})", "The element sets did not parse as JSON.",
         false, true, 0, 0, 0},
        {"element sets truncated", oneKept.c_str(), R"([{"OBJECT_ID":"1998-)",
         "The element sets did not parse as JSON.", false, true, 0, 0, 0},
        {"both broken", "<html>", "[", "The catalogue did not parse as JSON.", true, true, 0, 0, 0},
        {"no files at all", nullptr, nullptr, "The catalogue did not parse as JSON.", true, true, 0, 0, 0},
        {"no element-set file", oneKept.c_str(), nullptr, "The element sets did not parse as JSON.", false, true,
         0, 0, 0},
        {"entries of every type", R"([1, "x", null, true, [], {}, {"OBJECT_ID":"1999-001A","APOGEE":"400"}])",
         goodTle.c_str(), nullptr, false, false, 7, 1, 1},
        {"a byte-order mark and blank lines", "\xEF\xBB\xBF\n\n[{\"OBJECT_ID\":\"2001-001A\",\"APOGEE\":\"1\"}]\n",
         "\n[{\"OBJECT_ID\":\"2001-001A\"}]\n", nullptr, false, false, 1, 1, 1},
        // Sound lists, but no element set to draw an orbit from: the pair in use stays; with
        // none in use the catalogue is shown without orbits.
        {"no element sets", oneKept.c_str(), "[]", "The element-set answer holds no element sets.", false, false, 1,
         1, 0, true},
        {"element sets without a designator as text", oneKept.c_str(),
         R"([1, "x", null, {}, {"OBJECT_ID":25544,"INCLINATION":"51.6"}, {"OBJECT_NAME":"ISS"}])",
         "The element-set answer holds no element sets.", false, false, 1, 1, 6, true},
        {"a sound pair", previousSatcat.c_str(), goodTle.c_str(), nullptr, false, false, 2, 2, 1},
    };
    for (const bool afterAGoodLoad : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (afterAGoodLoad ? ", after a good load" : ", first download"));
            AppHarness h(AppHarness::Options::withoutData());
            if (afterAGoodLoad) {
                ASSERT_TRUE(h.deliverDownload(previousSatcat, previousTle)) << h->startScreen.downloadFailureReason;
                h->fillSatelliteRecords();   // the first main-view frame
            }
            const LoadedState before = LoadedState::of(h);
            const std::string satcat = c.satcat ? c.satcat : "", tle = c.tle ? c.tle : "";
            h.out.clear();

            testing::internal::CaptureStderr();
            const bool taken = h.deliverDownload(c.satcat ? &satcat : nullptr, c.tle ? &tle : nullptr);
            const std::string errors = testing::internal::GetCapturedStderr();
            const char* reason = c.isTakenAsAFirstDownload && !afterAGoodLoad ? nullptr : c.reason;
            EXPECT_EQ(taken, reason == nullptr);
            EXPECT_EQ(errors.find(kSatcatLine) != std::string::npos, c.satcatError) << errors;
            // The element sets are read whatever became of the catalogue.
            EXPECT_EQ(errors.find(kTleLine) != std::string::npos, c.tleError) << errors;
            if (c.satcatError || c.tleError) EXPECT_NE(errors.find("ofApp::setup"), std::string::npos) << errors;
            // Nothing is left in the working directory but the stored pair.
            ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
            EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
            // The download has ended either way; the start screen no longer shows it running.
            EXPECT_FALSE(h->startScreen.isDownloadRequested);
            EXPECT_FALSE(h->startScreen.isDownloading);
            EXPECT_FALSE(h->resetupDownloadVarsOnce);

            if (reason) {
                EXPECT_EQ(h->startScreen.downloadFailureReason, reason);
                EXPECT_EQ(h.out.countLine(std::string("Download failed: ") + reason), 1) << h.out.text();
                EXPECT_FALSE(h.out.contains("Data retrieval finished."));
                EXPECT_TRUE(LoadedState::of(h) == before) << "the last good files and records changed";
                EXPECT_EQ(h->areVarsInitiated, afterAGoodLoad);
                continue;
            }
            EXPECT_EQ(h->startScreen.downloadFailureReason, "");
            EXPECT_TRUE(h.out.contains("Data retrieval finished. \n"));
            EXPECT_EQ(h.out.countLine(download::kNoElementSetsShownLine), c.isTakenAsAFirstDownload ? 1 : 0);
            EXPECT_EQ(readFile(download::kSatcatFile), satcat);
            EXPECT_EQ(readFile(download::kTleFile), tle);
            EXPECT_EQ(h->numEntries_SATCAT, c.entries);
            EXPECT_EQ(h->numResults_SATCAT, c.kept);
            EXPECT_EQ(h->numResults_TLE, c.elementSets);
            EXPECT_EQ(h->sats.size(), (size_t)c.kept);
            EXPECT_DOUBLE_EQ(h->filter.angleIncrementation, TWO_PI / (c.kept + 1));
            EXPECT_TRUE(h->areVarsInitiated);
            EXPECT_TRUE(h->startScreen.isDataReady);
            EXPECT_EQ(h->timeDataFetched_date.size(), 10u);
            EXPECT_EQ(h->timeDataFetched_time.size(), 8u);
            // The new records replace the old ones: the record pass starts afresh.
            EXPECT_FALSE(h->isSatDataAllocated);
            h->fillSatelliteRecords();
            EXPECT_TRUE(h->isSatDataAllocated);
            ASSERT_FALSE(h->filter.levels[0].itemIds.empty());
            EXPECT_EQ(h->filter.levels[0].itemIds.back(), catalogue::endIdAfter(h->sats.back().objID));
            if (c.isTakenAsAFirstDownload) {
                // A selected object shows its card, its orbit's elements 0.
                h->lookUpElementSet(0);
                ASSERT_EQ(h->satInfo.size(), 1u);
                EXPECT_EQ(h->sats[0].semimajorAxis, 0);
                EXPECT_EQ(h->sats[0].inclination, 0);
            }
        }
    }
}

// A catalogue of `perYear` records for each year, in order, all kept.
std::string catalogueOf(const std::vector<std::pair<int, int>>& perYear);

// The frames of a download say its steps in order, each in its own frame: the request's
// reset, then the catalogue child's end; the element-set child is asked for only in the
// frame after that, its end said in a later frame, and the load's lines come together in
// that same frame, which sets the pair up.
TEST(CatalogueLoad, EachStepOfADownloadIsSaidInItsFrameAndOrder) {
    AppHarness h(AppHarness::Options::withoutData());
    h->startScreen.isDownloadRequested = true;
    h->download.setFetcher(fetcherOfText(R"([{"OBJECT_ID":"1998-067A","APOGEE":"422","COMMENT":null}])",
                                         R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])"));
    std::map<std::string, int> frameOf;   // each line of interest, and the frame that said it
    const std::vector<std::string> watched = {
        "resetupDownloadVarsOnce = 1", "SIGCHLD received, isJsonMade_satcat = 1",
        "SIGCHLD received, isJsonMade_tle = 1", "Data retrieval finished. ", "setting up json vars... "};
    int frame = 0, tleAskedIn = -1;
    ASSERT_TRUE(h.stepUntil(
        [&] {
            for (const std::string& line : h.out.lines())
                if (std::find(watched.begin(), watched.end(), line) != watched.end() && !frameOf.count(line))
                    frameOf[line] = frame;
            if (tleAskedIn < 0 && h->isTleChildStarted) tleAskedIn = frame;
            ++frame;
            return h->areVarsInitiated;
        },
        std::chrono::seconds(60)));
    for (const std::string& line : watched) ASSERT_TRUE(frameOf.count(line)) << line << "\n" << h.out.text();
    const int satcat = frameOf["SIGCHLD received, isJsonMade_satcat = 1"];
    const int tle = frameOf["SIGCHLD received, isJsonMade_tle = 1"];
    const int load = frameOf["Data retrieval finished. "];
    EXPECT_LT(frameOf["resetupDownloadVarsOnce = 1"], satcat);
    EXPECT_EQ(tleAskedIn, satcat + 1);
    EXPECT_GT(tle, satcat);
    EXPECT_EQ(load, tle);
    EXPECT_EQ(frameOf["setting up json vars... "], load);
    EXPECT_EQ(h.out.countLine("SIGCHLD received, isJsonMade_satcat = 1"), 1);
    EXPECT_EQ(h.out.countLine("SIGCHLD received, isJsonMade_tle = 1"), 1);
}

// The documents of a finished download are read off the frame thread: the frame that
// first sees both answers only starts the read, the frames after it go on drawing the
// start screen, and a later frame takes the pair. The test waits for the program's own
// log line, not for a time.
TEST(CatalogueLoad, FramesGoOnWhileTheDocumentsAreRead) {
    AppHarness h(AppHarness::Options::withoutData());
    const std::string satcat = catalogueOf({{1990, 15000}, {1991, 15000}});
    const std::string tle = R"([{"OBJECT_ID":"1990-001A","INCLINATION":"51.6"}])";
    h.downloadArrives(&satcat, &tle);
    h.out.clear();

    h.step();   // sees both answers: starts the read and returns
    EXPECT_FALSE(h->areVarsInitiated);
    EXPECT_FALSE(h.out.contains("Data retrieval finished."));
    EXPECT_TRUE(h->startScreen.isDownloading);   // the start screen still shows the download running

    int frames = 1;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!h.out.contains("Data retrieval finished. \n") && std::chrono::steady_clock::now() < giveUp) {
        h.step();
        ++frames;
    }
    ASSERT_TRUE(h.out.contains("Data retrieval finished. \n")) << "no load after " << frames << " frames";
    EXPECT_GE(frames, 2);
    EXPECT_FALSE(h->download.isRunning());
    EXPECT_TRUE(h->areVarsInitiated);
    EXPECT_TRUE(h->startScreen.isDataReady);
    EXPECT_FALSE(h->startScreen.isDownloading);
    EXPECT_EQ(h->numResults_SATCAT, 30000);
    EXPECT_EQ(h->sats.size(), 30000u);
    EXPECT_EQ(h->sats[29999].objID, "1991-15000A");
    ASSERT_NE(h->elementSets.find("1990-001A"), nullptr);
    EXPECT_EQ(h->elementSets.find("1990-001A")->inclination, 51.6);
}

// Ending the program, or a new download, while the element sets arrive or the answers
// are read or stored stops the download off the frame thread: nothing of it is taken
// into the program, its temporary files go once it has ended, each document's name holds
// a whole document (none, or the new one where its store had begun), and the program
// ends cleanly.
TEST(CatalogueLoad, AReadStillRunningStopsCleanly) {
    for (const bool byExit : {true, false}) {
        SCOPED_TRACE(byExit ? "exit" : "a new download");
        AppHarness h(AppHarness::Options::withoutData());
        const std::string satcat = catalogueOf({{2000, 20000}});
        const std::string tle = "[]";
        h.downloadArrives(&satcat, &tle);
        // The catalogue is in, and the element sets are asked for.
        ASSERT_TRUE(h.stepUntil([&] { return h->isTleChildStarted; }, std::chrono::seconds(60)));
        if (byExit) {
            h.exitApp();
            EXPECT_TRUE(h.out.contains("\nExiting."));
        } else {
            h->resetDownloadVars();
            h->cancelDownload();   // the new download too, so that the folder is settled
        }
        EXPECT_FALSE(h->download.isRunning());
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_FALSE(h->areVarsInitiated);
        EXPECT_TRUE(h->sats.empty());
        EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
        if (isThere(download::kSatcatFile)) EXPECT_EQ(readFile(download::kSatcatFile), satcat);
        if (isThere(download::kTleFile)) EXPECT_EQ(readFile(download::kTleFile), tle);
    }
}

// What stands in the way of the pair (here a folder where the element sets' name should
// be) is named, and left as it is: the download fails before it fetches, and the pair in
// use and its records stay.
TEST(CatalogueLoad, WhatStandsInThePairsWayIsNamedAndLeftAlone) {
    AppHarness h(AppHarness::Options::withoutData());
    const std::string oldSatcat = R"([{"OBJECT_ID":"1970-001A","APOGEE":"900","COMMENT":null}])";
    const std::string oldTle = R"([{"OBJECT_ID":"1970-001A"}])";
    ASSERT_TRUE(h.deliverDownload(oldSatcat, oldTle)) << h->startScreen.downloadFailureReason;
    h->fillSatelliteRecords();
    ASSERT_EQ(std::remove(download::kTleFile), 0);
    ASSERT_EQ(mkdir(download::kTleFile, 0700), 0);
    writeFile(std::string(download::kTleFile) + "/in-the-way", "x");
    const std::string newSatcat = R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","COMMENT":null}])";
    const std::string newTle = R"([{"OBJECT_ID":"1998-067A"}])";
    EXPECT_FALSE(h.deliverDownload(newSatcat, newTle));
    EXPECT_EQ(h->startScreen.downloadFailureReason,
              "Cannot download: spaceTrackQuery_TLE.json is a folder, not a document: remove it or move it aside.");
    ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
    EXPECT_EQ(readFile(download::kSatcatFile), oldSatcat);
    EXPECT_EQ(readFile(std::string(download::kTleFile) + "/in-the-way"), "x");
    EXPECT_TRUE(downloadFiles().empty()) << describeFolder();
    ASSERT_EQ(h->sats.size(), 1u);
    EXPECT_EQ(h->sats[0].objID, "1970-001A");
    EXPECT_TRUE(h->areVarsInitiated);
}

// An answer without element sets is refused only where it would take the orbits of the
// data in use away (a reload). Otherwise the catalogue is shown without orbits, and the
// element sets stored before, when they hold entries, stay on disk with their catalogue:
// the new pair is then not stored. Stored element sets that are an empty list keep
// nothing worth keeping, and the new pair is stored.
TEST(CatalogueLoad, AnAnswerWithoutElementSetsIsRefusedOnlyOnAReload) {
    const std::string oldSatcat = R"([{"OBJECT_ID":"1970-001A","APOGEE":"900","COMMENT":null}])";
    const std::string oldTle = R"([{"OBJECT_ID":"1970-001A","INCLINATION":"51.6"}])";
    const std::string newSatcat = R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","COMMENT":null}])";
    enum class Before { Nothing, StoredPair, PlainFiles, StoredEmptyElementSets, DataInUse };
    struct Case {
        const char* name;
        Before before;
        bool refused, storesNew;
    };
    const Case cases[] = {
        {"a first download", Before::Nothing, false, true},
        {"a new start beside a stored pair", Before::StoredPair, false, false},
        {"a new start beside documents of an earlier version", Before::PlainFiles, false, false},
        {"a new start beside stored empty element sets", Before::StoredEmptyElementSets, false, true},
        {"a reload", Before::DataInUse, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h(AppHarness::Options::withoutData());
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        if (c.before == Before::StoredPair) writeStoredDocuments(oldSatcat, oldTle);
        if (c.before == Before::StoredEmptyElementSets) writeStoredDocuments(oldSatcat, "[]");
        if (c.before == Before::PlainFiles) {
            writeFile(download::kSatcatFile, oldSatcat);
            writeFile(download::kTleFile, oldTle);
        }
        if (c.before == Before::DataInUse) ASSERT_TRUE(h.deliverDownload(oldSatcat, oldTle));
        const std::string tleBefore = readFile(download::kTleFile);
        h.out.clear();
        EXPECT_EQ(h.deliverDownload(newSatcat, "[]"), !c.refused) << h->startScreen.downloadFailureReason;
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        if (c.refused) {
            EXPECT_EQ(h->startScreen.downloadFailureReason, download::kNoElementSetsReason);
            EXPECT_EQ(h.out.countLine(download::kNoElementSetsShownLine), 0);
            ASSERT_EQ(h->sats.size(), 1u);
            EXPECT_EQ(h->sats[0].objID, "1970-001A");
        } else {
            EXPECT_EQ(h.out.countLine(download::kNoElementSetsShownLine), 1) << h.out.text();
            EXPECT_EQ(h.out.countLine(download::kStoredElementSetsKeptLine), c.storesNew ? 0 : 1) << h.out.text();
            EXPECT_TRUE(h->areVarsInitiated);
            ASSERT_EQ(h->sats.size(), 1u);
            EXPECT_EQ(h->sats[0].objID, "1998-067A");
            EXPECT_TRUE(h->elementSets.empty());
        }
        if (c.storesNew) {
            EXPECT_EQ(readFile(download::kSatcatFile), newSatcat);
            EXPECT_EQ(readFile(download::kTleFile), "[]");
        } else {
            EXPECT_EQ(readFile(download::kSatcatFile), oldSatcat);
            EXPECT_EQ(readFile(download::kTleFile), tleBefore);
        }
    }
}

// A flood of tiny entries (a list of a million and one) is refused before its records
// are made, and the data in use and the stored pair stay: the memory a download takes is
// bounded by the number of its entries, not only by its size on disk.
TEST(CatalogueLoad, AFloodOfEntriesIsRefusedAndTheDataInUseKept) {
    const std::string oldSatcat = R"([{"OBJECT_ID":"1970-001A","APOGEE":"900","COMMENT":null}])";
    const std::string oldTle = R"([{"OBJECT_ID":"1970-001A","INCLINATION":"51.6"}])";
    std::string flood = "[";
    flood.reserve(16 * (catalogue::kLargestEntryCount + 1));
    for (size_t i = 0; i <= catalogue::kLargestEntryCount; ++i) flood += i ? R"(,{"APOGEE":"1"})" : R"({"APOGEE":"1"})";
    flood += "]";
    for (const bool isElementSets : {false, true}) {
        SCOPED_TRACE(isElementSets ? "element sets" : "catalogue");
        AppHarness h(AppHarness::Options::withoutData());
        ASSERT_TRUE(h.deliverDownload(oldSatcat, oldTle)) << h->startScreen.downloadFailureReason;
        EXPECT_FALSE(h.deliverDownload(isElementSets ? oldSatcat : flood, isElementSets ? flood : oldTle));
        EXPECT_EQ(h->startScreen.downloadFailureReason, catalogue::tooManyEntriesReason(isElementSets));
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_EQ(readFile(download::kSatcatFile), oldSatcat);
        EXPECT_EQ(readFile(download::kTleFile), oldTle);
        ASSERT_EQ(h->sats.size(), 1u);
        EXPECT_EQ(h->sats[0].objID, "1970-001A");
    }
}

// A document too large for the memory there is is not called malformed: the reason
// says what happened. (A sparse file of 8 TB asks for more than the machine has, once
// the limit on an answer's size is raised past it.)
TEST(CatalogueLoad, RunningOutOfMemoryIsSaidAsSuch) {
    if (std::ifstream("/proc/sys/vm/overcommit_memory").get() == '1')
        GTEST_SKIP() << "memory is overcommitted without limit here";
    const ScopedEnv raised(download::kAnswerLimitSetting, std::to_string(uint64_t(1) << 44));
    struct Case {
        const char* name;
        bool catalogueTooLarge;
        const char* reason;
    };
    for (const Case& c : {Case{"catalogue", true, "Not enough memory to read the catalogue."},
                          Case{"element sets", false, "Not enough memory to read the element sets."}}) {
        SCOPED_TRACE(c.name);
        AppHarness h(AppHarness::Options::withoutData());
        const std::string satcat = R"([{"OBJECT_ID":"1998-067A","APOGEE":"420","COMMENT":null}])";
        const std::string tle = R"([{"OBJECT_ID":"1998-067A"}])";
        // One answer arrives as a sparse file of 8 TB.
        const download::Fetch huge = c.catalogueTooLarge ? download::Fetch::Catalogue : download::Fetch::ElementSets;
        const download::Fetcher small = fetcherOfText(satcat, tle);
        requestDownloadWith(h.app(), [&](download::Fetch which, int output) -> std::string {
            if (which != huge) return small(which, output);
            return ftruncate(output, (off_t)1 << 43) == 0 ? "" : std::strerror(errno);
        });
        ASSERT_TRUE(runDownloadSteps(h.app()));
        EXPECT_EQ(h->startScreen.downloadFailureReason, c.reason);
        ASSERT_TRUE(waitUntil([&] { return !h->download.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(holdsOnlyTheStoredDocuments()) << describeFolder();
    }
}

TEST(CatalogueLoad, MembersOfEveryTypeFillTheRecordAsText) {
    AppHarness h(AppHarness::Options::withoutData());
    setUpDocuments(h.app(), R"([{"OBJECT_ID":["1999-001A"],"APOGEE":700,"PERIGEE":null,"COMMENT":{"a":1},
        "OBJECT_NAME":123,"COUNTRY":true,"SITE":[1],"LAUNCH":null,"OBJECT_TYPE":"PAYLOAD"},
        {"OBJECT_ID":"2001-002AB","APOGEE":"35790.5","PERIGEE":"35780","COMMENT":"DOCKED TO X",
        "OBJECT_NAME":"SAT","COUNTRY":"US","SITE":"AFETR","LAUNCH":"2001-01-02","OBJECT_TYPE":"DEBRIS"}])");
    h->fillSatelliteRecords();
    ASSERT_EQ(h->sats.size(), 2u);
    const Satellite& odd = h->sats[0];
    EXPECT_EQ(odd.apogee, 700);
    EXPECT_EQ(odd.perigee, 0);
    EXPECT_EQ(odd.objID, "");
    EXPECT_EQ(odd.objName, "123");
    EXPECT_EQ(odd.country, "true");
    EXPECT_EQ(odd.launchSite, "");
    EXPECT_EQ(odd.launchDate, "");
    EXPECT_EQ(odd.objType, "PAYLOAD");
    EXPECT_EQ(odd.launchYear, 0);
    const Satellite& s = h->sats[1];
    EXPECT_EQ(s.apogee, 35790.5);
    EXPECT_EQ(s.perigee, 35780);
    EXPECT_EQ(s.objID, "2001-002AB");
    EXPECT_EQ(s.objName, "SAT");
    EXPECT_EQ(s.country, "US");
    EXPECT_EQ(s.launchSite, "AFETR");
    EXPECT_EQ(s.launchDate, "2001-01-02");
    EXPECT_EQ(s.objType, "DEBRIS");
    // The keys are parsed once, here.
    EXPECT_EQ(s.launchYear, 2001);
    EXPECT_EQ(s.launchNumber, 2);
    EXPECT_EQ(s.pieceLetters[0], 'A');
    EXPECT_EQ(s.pieceLetters[1], 'B');
    // The end id comes from the last kept record.
    EXPECT_EQ(h->filter.levels[0].itemIds.back(), "2002-001AAA");
}

// A catalogue of `perYear` records for each year, in order, all kept.
std::string catalogueOf(const std::vector<std::pair<int, int>>& perYear) {
    std::string doc = "[";
    for (const auto& [year, count] : perYear) {
        for (int n = 1; n <= count; ++n) {
            char entry[128];
            std::snprintf(entry, sizeof entry,
                          "%s{\"OBJECT_ID\":\"%04d-%03dA\",\"APOGEE\":\"500\",\"PERIGEE\":\"400\",\"COMMENT\":null}",
                          doc.size() > 1 ? "," : "", year, n);
            doc += entry;
        }
    }
    return doc + "]";
}

TEST(CatalogueLoad, AnglesOfTwentyThousandRecords) {
    AppHarness h(AppHarness::Options::withoutData());
    setUpDocuments(h.app(), catalogueOf({{1990, 10000}, {1991, 10000}}));
    ASSERT_EQ(h->numResults_SATCAT, 20000);
    const double inc = TWO_PI / 20001;
    EXPECT_DOUBLE_EQ(h->filter.angleIncrementation, inc);
    ASSERT_EQ(h->filter.satAngles.size(), 20000u);
    EXPECT_DOUBLE_EQ(h->filter.satAngles[0], 3 * HALF_PI);   // record 0 at the top
    for (size_t i : {1u, 4999u, 5000u, 5001u, 12345u, 19999u}) {
        double expected = 3 * HALF_PI + i * inc;
        if (expected >= TWO_PI) expected -= TWO_PI;
        EXPECT_NEAR(h->filter.satAngles[i], expected, 1e-12) << i;
    }
    for (double a : h->filter.satAngles) ASSERT_TRUE(a >= 0 && a < TWO_PI) << a;
    // Record 19999, the last, lies one free step before the top.
    EXPECT_NEAR(h->filter.satAngles[19999], 3 * HALF_PI - 2 * inc, 1e-9);
    EXPECT_TRUE(h.out.contains("numResults_SATCAT = 20000\n"));
    EXPECT_TRUE(h.out.contains("angleIncrementation = 0.000314144\n"));
}

struct DecadeCase {
    const char* name;
    std::vector<std::pair<int, int>> perYear;
    std::vector<std::string> ids;   // expected first ids of the items, then the end id
    bool sixthItem;                 // a sixth item opens: "isLastYear true?: 1", then "... false?: 0"
    bool firstAtItsRecord = false;  // item 1 starts at the first record, not 6 degrees past it
};

TEST(CatalogueDecades, OneItemPerDecadeOfTheDataAndAnEndSlot) {
    std::vector<std::pair<int, int>> today = {{1958, 3}, {1959, 5}};
    for (int y = 1960; y <= 2019; ++y) today.push_back({y, 40});
    for (int y = 2020; y <= 2025; ++y) today.push_back({y, 260});
    const DecadeCase cases[] = {
        // The few 1950s objects lie inside the first item's lead and open the 1960s item;
        // the 2020s get their own item instead of overwriting the 2010s.
        {"today's catalogue", today,
         {"1958-001A", "1970-001A", "1980-001A", "1990-001A", "2000-001A", "2010-001A", "2020-001A", "2026-001AAA"},
         true},
        {"a 1950s decade wider than the lead: the 1960s still open no item",
         {{1957, 100}, {1958, 100}, {1960, 50}, {1970, 50}}, {"1957-001A", "1970-001A", "1971-001AAA"}, false},
        {"starting in 1960", {{1960, 50}, {1965, 50}, {1970, 50}}, {"1960-001A", "1970-001A", "1971-001AAA"},
         false, true},
        {"starting at a decade's first year", {{1980, 50}, {1985, 50}, {1990, 50}, {2000, 50}},
         {"1980-001A", "1990-001A", "2000-001A", "2001-001AAA"}, false, true},
        {"starting in 1961", {{1961, 50}, {1969, 50}, {1970, 50}, {1979, 50}},
         {"1961-001A", "1970-001A", "1980-001AAA"}, false},
        {"a missing decade", {{1975, 100}, {1999, 100}, {2001, 100}},
         {"1975-001A", "1999-001A", "2001-001A", "2002-001AAA"}, false},
        {"one decade", {{2011, 30}, {2019, 30}}, {"2011-001A", "2020-001AAA"}, false},
        {"six decades exactly", {{1965, 5}, {1975, 5}, {1985, 5}, {1995, 5}, {2005, 5}, {2015, 5}},
         {"1965-001A", "1975-001A", "1985-001A", "1995-001A", "2005-001A", "2015-001A", "2016-001AAA"}, true},
    };
    for (const DecadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h(AppHarness::Options::withoutData());
        setUpDocuments(h.app(), catalogueOf(c.perYear));
        h->fillSatelliteRecords();
        EXPECT_EQ(h->filter.levels[0].itemIds, c.ids);
        ASSERT_EQ(h->filter.levels[0].boundaryAngles.size(), c.ids.size());
        EXPECT_EQ(h->filter.levels[0].itemCount, (int)c.ids.size() - 1);

        // Item 1 starts 6 degrees past the first record unless that record's year ends in
        // 0; every other item at its first record; the end slot 5 degrees before the top.
        EXPECT_FLOAT_EQ(h->filter.levels[0].boundaryAngles[0],
                        (float)h->filter.satAngles[0] + (c.firstAtItsRecord ? 0.f : ofDegToRad(6)));
        // Every item opened at its record is counted, from 1 when item 1 is one of them.
        std::vector<std::string> counted;
        for (int i = c.firstAtItsRecord ? 1 : 2; i < (int)c.ids.size(); ++i)
            counted.push_back("decadeCounter = " + std::to_string(i));
        std::vector<std::string> logged;
        for (const std::string& line : h.out.lines())
            if (line.rfind("decadeCounter = ", 0) == 0) logged.push_back(line);
        EXPECT_EQ(logged, counted);
        for (size_t i = 1; i + 1 < c.ids.size(); ++i) {
            size_t k = 0;
            while (h->sats[k].objID != c.ids[i]) ++k;
            EXPECT_FLOAT_EQ(h->filter.levels[0].boundaryAngles[i], (float)h->filter.satAngles[k]) << c.ids[i];
        }
        EXPECT_FLOAT_EQ(h->filter.levels[0].boundaryAngles.back(), (float)(3 * HALF_PI) - ofDegToRad(5));
        // The ring widget holds a flag for every item.
        EXPECT_GE(h->arcs.arcSelected[0].size(), c.ids.size());
        EXPECT_GE(h->arcs.arcHovered[0].size(), c.ids.size());
        EXPECT_TRUE(h.out.contains("firstObjIdDecades[" + std::to_string(c.ids.size() - 1) + "] = " + c.ids.back()));
        // The sixth item is the last of the seven slots; its opening says so, in that order.
        const std::string lastYear = "decadeCounter = 6\nisLastYear true?: 1\nisLastYear false?: 0\n";
        EXPECT_EQ(h.out.contains(lastYear), c.sixthItem) << h.out.text();
        EXPECT_EQ(h.out.countLine("isLastYear true?: 1"), c.sixthItem ? 1 : 0);
        EXPECT_EQ(h.out.countLine("isLastYear false?: 0"), c.sixthItem ? 1 : 0);
    }
}

TEST(CatalogueDecades, EndIdComesFromTheLastKeptRecordWhenTheLastEntryIsLeftOut) {
    AppHarness h(AppHarness::Options::withoutData());
    setUpDocuments(h.app(), R"([
        {"OBJECT_ID":"2018-001A","APOGEE":"500"},
        {"OBJECT_ID":"2019-007C","APOGEE":"500"},
        {"OBJECT_ID":"2023-100A","APOGEE":"500","COMMENT":"DEBRIS OF A TEST"},
        {"OBJECT_ID":"2024-001A","APOGEE":null}])");
    ASSERT_EQ(h->numEntries_SATCAT, 4);
    ASSERT_EQ(h->numResults_SATCAT, 2);
    h->fillSatelliteRecords();
    EXPECT_EQ(h->filter.levels[0].itemIds, (std::vector<std::string>{"2018-001A", "2020-001AAA"}));
    EXPECT_TRUE(h.out.contains("numResults = 2\n"));
    EXPECT_TRUE(h.out.contains("Satellite data allocated internally. No longer reading from JSON file. \n"));
}

// A new load replaces the records and the ring built from the old ones.
TEST(CatalogueDecades, ALaterLoadStartsTheRingAfresh) {
    AppHarness h(AppHarness::Options::withoutData());
    setUpDocuments(h.app(), catalogueOf({{1975, 100}, {1985, 100}, {1995, 100}}));
    h->fillSatelliteRecords();
    ASSERT_EQ(h->filter.levels[0].itemIds.size(), 4u);
    setUpDocuments(h.app(), catalogueOf({{2015, 50}}));
    EXPECT_FALSE(h->isSatDataAllocated);
    h->fillSatelliteRecords();
    EXPECT_EQ(h->filter.levels[0].itemIds, (std::vector<std::string>{"2015-001A", "2016-001AAA"}));
    EXPECT_EQ(h->sats.size(), 50u);
}

}  // namespace
