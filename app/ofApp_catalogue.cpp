// The set-up of a freshly downloaded pair (completeDownload in ofApp_download.cpp reads and
// checks it, then calls setUpLoadedData with the records and element sets read) and
// the record pass (in the first main-view frame), with the decade ring built from the
// records.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "CatalogueRules.h"
#include "ofApp.h"

void ofApp::setUpLoadedData(CatalogueRecords&& catalogue, ElementSetRecords&& read) {
    std::cout << "setting up json vars... " << std::endl;

    // The new records replace the old ones and everything the filter built on them.
    resetSelectionVars();
    isSatDataAllocated = false;
    sats = std::move(catalogue.records);
    elementSets = std::move(read.index);
    numEntries_SATCAT = (int)catalogue.entryCount;
    numResults_SATCAT = (int)sats.size();
    numResults_TLE = (int)read.entryCount;
    std::cout << "numResults_SATCAT = " << numResults_SATCAT << std::endl;
    std::cout << "numResults_TLE = " << numResults_TLE << std::endl;

    // Record 0 at the top of the screen, the others clockwise, evenly spaced.
    filter.placeRecords(numResults_SATCAT);
    std::cout << "angleIncrementation = " << filter.angleIncrementation << std::endl;

    controlMenu.initTimerVars();
    arcs.setup();
    ofEnableDepthTest();
    earthGlobe.setup(earthRadiusPx, palette);
    ofDisableDepthTest();

    areVarsInitiated = true;
    resetupDownloadVarsOnce = false;
    startScreen.isDownloadRequested = false;
    startScreen.isDownloading = false;
    startScreen.downloadWaitReason.clear();
    startScreen.isDataReady = true;
    startScreen.downloadFailureReason.clear();
    std::cout << " areVarsInitiated?: " << areVarsInitiated << std::endl;

    timeDataFetched_date = ofGetTimestampString("%Y/%m/%d");
    timeDataFetched_time = ofGetTimestampString("%H:%M:%S");
    std::cout << "timeDataFetched_date = " << timeDataFetched_date << std::endl;
    std::cout << "timeDataFetched_time = " << timeDataFetched_time << std::endl;
}

void ofApp::fillSatelliteRecords() {
    // The load filled the records; the pass groups them into decades: the decade ring gets
    // one item per decade of the data, plus its end slot.
    filter.buildDecadeRing(records());
    ++filter.recordsVersion;
    arcs.setRingSize(0, (int)filter.levels[0].boundaryAngles.size());
    std::cout << "numResults = " << numResults_SATCAT << std::endl;
    std::cout << "Satellite data allocated internally. No longer reading from JSON file. " << std::endl;
    isSatDataAllocated = true;
}
