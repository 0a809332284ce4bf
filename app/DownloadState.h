#pragma once
// The download step's state, in the two parts the application object holds: the
// session (the running curl child and its meter pipe, what each of the two children
// has done, the read of the finished pair) and the progress table the meter fills
// (its layout, its rows, and where the meter's parser stands in them). The step
// itself, which drives both, is part of the application object (ofApp_download.cpp).
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CatalogueDocuments.h"
#include "DownloadSupport.h"
#include "ofScopedGuards.h"

// One download: a child per document, the catalogue first, then the element sets.
struct DownloadSession {
    pid_t childPid = 0;                // the running child, 0 when none runs
    int progressPipe[2] = {0, 0};      // [0]: the read end of its meter; the write end is the child's
    bool isProgressPipeOpen = false;
    std::string progressTail;          // the end of the child's standard error
    bool isSatcatChildStarted = false, isTleChildStarted = false;
    bool isSatcatFetched = false, isTleFetched = false;    // reaped, with a usable document
    bool wasSatcatExitReported = false, wasTleExitReported = false;
    bool hadDataBeforeDownload = false;
    // The data folder's download lock, held from the request to the end of the download;
    // empty when another copy of the program holds it (or it could not be made: lockProblem).
    UniqueFd lock;
    std::string lockProblem;
    // The read of both documents off the frame thread, from its start until it is taken.
    std::unique_ptr<catalogue::PairRead> downloadRead;
    // A pair read and found sound: its records, kept while the store below puts its files
    // in place off the frame thread.
    std::unique_ptr<catalogue::PairRead::Result> storedRead;
    std::unique_ptr<download::PairStore> pairStore;
    // An abandoned read or store ends on a thread of its own, which holds the folder's lock
    // until it has and then counts down. A new download meanwhile waits for it.
    std::shared_ptr<std::atomic<int>> puttingAway = std::make_shared<std::atomic<int>>(0);
    bool waitsForPutAway = false;
    bool isPuttingAway() const { return puttingAway->load() > 0; }
};

// The meter's lines as a grid of cells under the column labels. The layout is set up
// once; the rows are kept from one download of the run to the next.
struct ProgressTable {
    int progressCellWidth = 0, progressCellHeight = 0;
    int progressRowCount = 0;
    int progressRowLength = 0;
    std::vector<int> progressColumnStarts;          // the cell each label starts at
    std::vector<std::string> progressColumnLabels;
    std::vector<std::string> loadingProgressTxt_rows;
    // Each child's meter begins with two header lines, left out; once they are past,
    // every byte is stored.
    bool isProgressCaptured = false;
    // An earlier child's meter was captured: its last line stays shown while this
    // child's header goes by.
    bool wasProgressCaptured = false;
    int progressHeaderNewlines = 0, progressHeaderBytes = 0;
    int progressColumn = 0, progressRow = 0;        // where the next byte goes
    int progressNewestRow = 0, progressNewestColumn = 0;   // the newest cell
    char progressByte = 0;                          // the last printable byte

    // A new child's meter follows: its header is left out again and its first line
    // goes to row 0, column 0.
    void beginChild();
    // The meter's parser: one byte of the child's standard error into the table. A
    // table without rows or cells takes nothing.
    void take(char byte);
    bool isShownInTable() const { return isProgressCaptured || wasProgressCaptured; }
    // A byte the table shows (printable ASCII); other bytes hold a cell but draw nothing.
    static bool isShown(char c) { return (unsigned char)c >= 0x20 && (unsigned char)c < 0x7f; }
};
