// Feeds arbitrary bytes to the reading of the download child's standard error: the
// progress-meter parser (through the pipe, as the child writes it) and the progress
// table it fills, then the end of that text to the failure description, and the same
// bytes to the login-reply and document-head tests.
//
// Input: one byte of settings (rows, header already skipped, exit status), then the
// child's standard error.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app_harness.h"
#include "DownloadSupport.h"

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
    if (size < 1 || size > 60000) return 0;   // the pipe holds 64 KiB without a reader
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
    app.downloadSession.progressTail.clear();

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return 0;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    if (!text.empty() && write(fds[1], text.data(), text.size()) != (ssize_t)text.size()) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    close(fds[1]);
    app.downloadSession.progressPipe[0] = fds[0];
    app.downloadSession.isProgressPipeOpen = true;
    app.readProgressPipe();          // every byte, then the end of the pipe closes it
    app.closeProgressPipe();
    app.drawProgressTable();

    // Exit statuses 0-127 and a few signals, with the captured end of the text.
    const int code = settings >> 3;
    const int status = (settings & 0x80) ? (code & 0x0f) + 1 /* signalled */ : (code << 8);
    download::describeChildFailure(status, app.downloadSession.progressTail);
    download::describeChildFailure(22 << 8, text);
    download::isRefusedLogin(text);
    download::loginReplyText(text);
    download::fetchFailureReason(status, app.downloadSession.progressTail, text, text, (settings & 1) != 0);
    download::looksLikeJsonArray(text);
    h.clearRecords();
    return 0;
}
