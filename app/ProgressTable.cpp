// The progress table's parser: the bytes of the curl meter into the table's rows.
#include "ProgressTable.h"

void ProgressTable::beginChild() {
    wasProgressCaptured = wasProgressCaptured || isProgressCaptured;
    isProgressCaptured = false;
    progressHeaderNewlines = progressHeaderBytes = 0;
    progressColumn = progressRow = 0;
}

void ProgressTable::take(char byte) {
    if (progressRowLength <= 0 || progressRowCount <= 0) return;
    const bool isLineEnd = byte == '\r' || byte == '\n';

    // Every child's meter leaves out its two header lines (at most two rows' worth of
    // bytes, should they not end in line breaks).
    if (!isProgressCaptured) {
        ++progressHeaderBytes;
        if (byte == '\n') ++progressHeaderNewlines;
        if (progressHeaderNewlines >= 2 || progressHeaderBytes >= 2 * progressRowLength) {
            isProgressCaptured = true;
            progressColumn = 0;
            progressRow = 0;
        }
        return;
    }

    // The meter redraws its line after a carriage return: a line break opens the next
    // row at column 0, so each meter line stays aligned with the column labels.
    if (isLineEnd && progressColumn != 0) progressColumn = progressRowLength;
    if (progressColumn >= progressRowLength) {
        progressColumn = 0;
        ++progressRow;
        if (progressRow >= progressRowCount) progressRow = 0;
    }
    if ((int)loadingProgressTxt_rows.size() < progressRowCount)
        loadingProgressTxt_rows.resize((size_t)progressRowCount);
    std::string& row = loadingProgressTxt_rows[(size_t)progressRow];
    if ((int)row.size() < progressRowLength) row.resize((size_t)progressRowLength, '_');
    row[(size_t)progressColumn] = byte;
    progressNewestRow = progressRow;
    progressNewestColumn = progressColumn;
    if (isShown(byte)) progressByte = byte;
    ++progressColumn;
}
