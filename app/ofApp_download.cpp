// The download step as the frames run it (the driver, fetchQueryResult, resetDownloadVars,
// the load) over the download's owner (Download), which does the work on its own thread;
// here the frame only reads what it reports and says it in the log and on screen.
#include <cstdlib>
#include <iostream>

#include "AnswerLimits.h"
#include "FetchFailure.h"
#include "ServiceRequest.h"
#include "StoredDocuments.h"
#include "ofApp.h"

using namespace download;

void ofApp::setUpProgressTable() {
    // One cell is the box of "M"; one row of 79 cells, blank until the meter arrives.
    ProgressTable& table = progressTable;
    const ofRectangle cell = fontDinEng14.getStringBoundingBox("M", 0, 0);
    table.progressCellWidth = (int)cell.width;
    table.progressCellHeight = (int)cell.height;
    table.progressRowCount = 1;
    table.progressRowLength = 79;
    table.loadingProgressTxt_rows.resize(table.progressRowCount);
    table.loadingProgressTxt_rows[0].append((size_t)table.progressRowLength, '_');
    std::cout << "loadingProgressTxt_rows[0] = " << table.loadingProgressTxt_rows[0] << '\n';
    table.progressRow = 0;
    table.progressColumnLabels = {"% TOTAL",    "% RECEIVED", "% TRANSFERED", "DL SPEED", "UP SPEED",
                                  "TOTAL TIME", "TIME SPENT", "TIME LEFT",    "SPEED"};
    table.progressColumnStarts = {1, 12, 23, 33, 41, 48, 57, 66, 75};
    table.isProgressCaptured = false;
}

bool ofApp::isDownloadStepDue() const {
    return phase != Phase::MainView && startScreen.isDownloadRequested && !areVarsInitiated;
}

void ofApp::updateDownloadStep() {
    downloadReport = download.step();
    for (const std::string& line : downloadReport.lines) std::cout << line << std::endl;
    for (const std::string& error : downloadReport.errors) {
        const size_t bar = error.find('|');
        ofLogError(error.substr(0, bar), error.substr(bar + 1));
    }
    startScreen.isDownloading = true;
    startScreen.downloadWaitReason = downloadReport.waitingFor;

    if (isJsonMade_satcat) fetchQueryResult(true, isTleChildStarted, kTleQueryPath, kTleFile);
    else fetchQueryResult(false, isSatcatChildStarted, kSatcatQueryPath, kSatcatFile);

    if (isJsonMade_satcat && !wasSatcatExitReported) {
        wasSatcatExitReported = true;
        std::cout << "SIGCHLD received, isJsonMade_satcat = " << 1 << std::endl;
    }
    if (isJsonMade_tle && !wasTleExitReported) {
        wasTleExitReported = true;
        std::cout << "SIGCHLD received, isJsonMade_tle = " << 1 << std::endl;
    }
    // A failed fetch has ended the download already.
    if (!startScreen.isDownloadRequested) return;
    // One that failed before or after its children (the folder, the read, the checks) ends here.
    if (!downloadReport.failure.empty()) {
        failDownload(downloadReport.failure);
        return;
    }
    if (isJsonMade_tle) completeDownload();
}

void ofApp::drawDownloadStep() const {
    if (progressTable.isShownInTable()) drawProgressTable();
}

void ofApp::resetDownloadVars() {
    hadDataBeforeDownload = areVarsInitiated;
    areVarsInitiated = false;
    isTleChildStarted = false;
    isSatcatChildStarted = false;
    isJsonMade_satcat = false;
    isJsonMade_tle = false;
    wasSatcatExitReported = false;
    wasTleExitReported = false;
    startScreen.downloadFailureReason.clear();
    // A download left from an earlier request ends on its own thread; the new one starts
    // with the folder's lock once that has let it go. The records, the filter built on
    // them and the documents on disk stay until new answers have arrived and been found sound,
    // so a failed download leaves the last good data in place.
    DownloadSettings settings;
    settings.folder = ofToDataPath("");
    const char* service = std::getenv("SPACETRACK_URL");
    settings.serviceSetting = service ? service : "";
    settings.stallSeconds = stallSecondsFromSetting(std::getenv(kStallSecondsSetting));
    settings.replacesDataInUse = hadDataBeforeDownload;
    download.start(settings);
}

void ofApp::fetchQueryResult(bool isTleQuery, bool isChildStarted, const std::string& queryPath,
                             const std::string& fileName) {
    // The query and the file are the download's own; the arguments name which fetch this is.
    (void)queryPath;
    (void)fileName;
    if (!isChildStarted) {
        progressTable.beginChild();
        download.startFetch(isTleQuery ? Fetch::ElementSets : Fetch::Catalogue);
    }
    // At most one byte of the meter a frame: the download hands over no more.
    for (char byte : downloadReport.meter) progressTable.take(byte);
    downloadReport.meter.clear();
    if (downloadReport.ended[isTleQuery ? 1 : 0]) {
        // This fetch's own child has ended, however it did; the frame says so in its log line.
        (isTleQuery ? isJsonMade_tle : isJsonMade_satcat) = true;
        if (!downloadReport.failure.empty()) failDownload(downloadReport.failure);
    }
    (isTleQuery ? isTleChildStarted : isSatcatChildStarted) = true;
}

void ofApp::drawProgressTable() const {
    const ProgressTable& table = progressTable;
    if (table.progressRowLength <= 0) return;
    ofScopedStyle style;
    ofFill();
    ofSetRectMode(OF_RECTMODE_CORNER);
    const int w = table.progressCellWidth;
    const int h = table.progressCellHeight;
    auto cellX = [&](int t) { return (float)((w + 1) * t + 50); };
    auto cellText = [&](int r, int t) -> std::string {
        if (r < 0 || r >= (int)table.loadingProgressTxt_rows.size()) return "";
        const std::string& row = table.loadingProgressTxt_rows[(size_t)r];
        if (t < 0 || t >= (int)row.size() || !ProgressTable::isShown(row[(size_t)t])) return "";
        return std::string(1, row[(size_t)t]);
    };

    // The last character read, large, behind the table.
    ofSetColor(palette[PaletteRole::Background]);
    if (ProgressTable::isShown(table.progressByte)) {
        const float b = fontDinBlaHalfHeight.getStringBoundingBox("0", 0, 0).width;
        const float lineHeight = fontDinBlaHalfHeight.getLineHeight();
        fontDinBlaHalfHeight.drawString(std::string(1, table.progressByte), windowCenter.x - b / 1.6f,
                                        windowCenter.y + lineHeight * 0.5f - lineHeight / 5);
    }

    const size_t labelCount = std::min(table.progressColumnLabels.size(), table.progressColumnStarts.size());
    for (size_t i = 0; i < labelCount; ++i)
        fontDinEng14.drawString(table.progressColumnLabels[i], cellX(table.progressColumnStarts[i]),
                                (float)(50 - h - 10));

    for (int t = 0; t < table.progressRowLength; ++t) {
        ofSetColor(palette[PaletteRole::Background]);
        ofDrawRectangle(cellX(t), (float)(50 - h - 10), (float)w, (float)(h + 10));
        ofSetColor(palette[PaletteRole::Light]);
        for (int r = 0; r < table.progressRowCount; ++r) {
            const std::string c = cellText(r, t);
            if (!c.empty()) fontDinEng14.drawString(c, cellX(t), (float)((h + 15) * r + 50));
        }
    }

    ofSetColor(palette[PaletteRole::Highlight]);
    const std::string newest = cellText(table.progressNewestRow, table.progressNewestColumn);
    if (!newest.empty())
        fontDinEng14.drawString(newest, cellX(table.progressNewestColumn),
                                (float)((h + 15) * table.progressNewestRow + 50));
}

void ofApp::completeDownload() {
    // The read and the store run on the download's thread, and are reported with the
    // element-set child's end: this is the frame that said that end.
    if (!downloadReport.loaded) return;
    const std::unique_ptr<LoadedPair> loaded = std::move(downloadReport.loaded);
    download.finish();
    for (const std::string& line : loaded->lines) std::cout << line << std::endl;
    std::cout << "Data retrieval finished. " << std::endl;
    if (loaded->isStored)
        std::cout << "Stored at your app's location, in your app bundle's Contents/Resources/"
                     "spaceTrackQuery_SATCAT.json and Contents/Resources/spaceTrackQuery_TLE.json"
                  << std::endl;
    setUpLoadedData(std::move(loaded->catalogue), std::move(loaded->elementSets));
}

void ofApp::failDownload(std::string reason) {
    endDownload();
    std::cout << "Download failed: " << reason << std::endl;
    startScreen.downloadFailureReason = reason;
}

bool ofApp::isDownloadUnderway() const {
    return startScreen.isDownloadRequested || startScreen.isDownloading || resetupDownloadVarsOnce ||
           download.isRunning();
}

void ofApp::cancelDownload() {
    switch (endDownload()) {
    case Cancelled::AlreadyStored: std::cout << "Download cancelled; its data had already been stored." << std::endl; break;
    case Cancelled::BeingStored:
        std::cout << "Download cancelled; its data was already being stored, and stays stored." << std::endl;
        break;
    default: std::cout << "Download cancelled." << std::endl; break;
    }
}

Cancelled ofApp::endDownload() {
    // Only a download whose reset has run has set the data in use aside.
    const bool wasReset = resetupDownloadVarsOnce;
    // Its child and its files go on the download's own thread; what it stored stays.
    const Cancelled cancelled = download.cancel();
    downloadReport = DownloadReport();
    // The start screen offers the download again; the data from before stays shown.
    startScreen.isDownloadRequested = false;
    startScreen.isDownloading = false;
    startScreen.downloadWaitReason.clear();
    resetupDownloadVarsOnce = false;
    if (wasReset) areVarsInitiated = hadDataBeforeDownload;
    return cancelled;
}
