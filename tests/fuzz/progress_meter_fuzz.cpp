// Feeds arbitrary bytes to the reading of the download child's standard error: the
// progress-meter parser (as the frame's fetch step takes the bytes the download reports)
// and the progress table it fills, then the end of that text to the failure description,
// and the same bytes to the login-reply and document-head tests.
//
// Input: one byte of settings (rows, header already skipped, exit status), then the
// child's standard error.
#include <sys/wait.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app_harness.h"
#include "FetchFailure.h"

namespace {

AppHarness* made = nullptr;

// Removes the harness's temporary working folder when the fuzzer exits.
void dropHarness() {
    delete made;
    made = nullptr;
}

AppHarness& harness() {
    static AppHarness* h = [] {
        AppHarness::Options o;
        o.dataRoot = "";
        made = new AppHarness(o);
        std::atexit(dropHarness);
        return made;
    }();
    return *h;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::cerr.setstate(std::ios::failbit);
    harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 60000) return 0;
    const uint8_t settings = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    AppHarness& h = harness();
    ofApp& app = h.app();

    // The table as set-up leaves it, or with more rows; the header skipped or not yet.
    app.progressTable.progressRowCount = 1 + (settings & 3);
    app.progressTable.progressRowLength = 79;
    app.progressTable.loadingProgressTxt_rows.assign(1, std::string(79, '_'));
    app.progressTable.isProgressCaptured = (settings & 4) != 0;
    app.progressTable.progressHeaderBytes = app.progressTable.progressHeaderNewlines = 0;
    app.progressTable.progressColumn = app.progressTable.progressRow = 0;
    app.progressTable.progressNewestRow = app.progressTable.progressNewestColumn = 0;
    // The bytes as one step's report brings them to the running fetch.
    app.downloadReport.meter = text;
    app.fetchQueryResult((settings & 1) != 0, true, "", "");
    app.drawProgressTable();
    const std::string tail = text.size() > 1024 ? text.substr(text.size() - 1024) : text;

    // Exit statuses 0-127 and a few signals, with the captured end of the text.
    const int code = settings >> 3;
    const int status = (settings & 0x80) ? (code & 0x0f) + 1 /* signalled */ : (code << 8);
    download::describeChildFailure(status, tail);
    download::describeChildFailure(22 << 8, text);
    download::isRefusedLogin(text);
    download::loginReplyText(text);
    download::fetchFailureReason(status, tail, text, text, (settings & 1) != 0);
    download::looksLikeJsonArray(text);
    h.clearRecords();
    return 0;
}
