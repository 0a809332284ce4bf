#pragma once
// The progress table: the curl meter's lines as a grid of cells under the column labels,
// filled byte by byte as the download reports them.
#include <string>
#include <vector>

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
