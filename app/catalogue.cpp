// The set-up of a freshly downloaded pair (completeDownload in download.cpp reads and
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

    angleIncrementation = TWO_PI / (numResults_SATCAT + 1);
    std::cout << "angleIncrementation = " << angleIncrementation << std::endl;

    const size_t n = (size_t)numResults_SATCAT;
    satAngles.assign(n, 0.0);
    decadeSatAngles.reserve(n);
    // Record 0 at the top of the screen, the others clockwise, evenly spaced.
    const double top = 3 * HALF_PI;
    for (size_t i = 0; i < n; ++i) {
        double angle = (double)i * angleIncrementation + top;
        if (angle >= TWO_PI) angle -= TWO_PI;
        satAngles[i] = angle;
    }
    refreshSatTrigCache((int)n);

    controlMenu.initTimerVars();
    arcs.setup();
    ofEnableDepthTest();
    earthGlobe.setup(earthRadiusPx, palette);
    ofDisableDepthTest();

    areVarsInitiated = true;
    resetupDownloadVarsOnce = false;
    startScreen.isDownloadRequested = false;
    startScreen.isDownloading = false;
    startScreen.isDataReady = true;
    startScreen.downloadFailureReason.clear();
    std::cout << " areVarsInitiated?: " << areVarsInitiated << std::endl;

    timeDataFetched_date = ofGetTimestampString("%Y/%m/%d");
    timeDataFetched_time = ofGetTimestampString("%H:%M:%S");
    std::cout << "timeDataFetched_date = " << timeDataFetched_date << std::endl;
    std::cout << "timeDataFetched_time = " << timeDataFetched_time << std::endl;
}

void ofApp::fillSatelliteRecords() {
    // The decade ring gets one item per decade of the data, plus its end slot.
    firstObjIdDecades.clear();
    decadeAngles.clear();
    decadeCounter = 0;
    isFirstDecadePending = true;
    wasDecadeEndYear = true;
    isLastYear = false;
    openDecade = 0;
    lastDecadeBoundary = 0;

    // The load filled the records; the pass groups them into decades.
    const size_t k = sats.size();
    for (size_t i = 0; i < k; ++i) groupDecade((int)i);

    // The end slot: an id past the last record's year and the angle just before the
    // top, leaving a free gap between the last item and the first.
    if (k > 0) {
        const std::string endId = catalogue::endIdAfter(sats[k - 1].objID);
        firstObjIdDecades.push_back(endId);
        decadeAngles.push_back((float)(3 * HALF_PI) - ofDegToRad(5));
        std::cout << "firstObjIdDecades[" << firstObjIdDecades.size() - 1 << "] = " << endId << std::endl;
    }
    arcs.setRingSize(0, (int)decadeAngles.size());
    std::cout << "numResults = " << numResults_SATCAT << std::endl;
    std::cout << "Satellite data allocated internally. No longer reading from JSON file. " << std::endl;
    isSatDataAllocated = true;
}

void ofApp::groupDecade(int k) {
    const Satellite& s = sats[(size_t)k];
    if (s.launchYear == 0) return;   // no year to read: the record stays in the open item
    const double fromTop = k * angleIncrementation;
    const float lead = ofDegToRad(6);

    if (isFirstDecadePending) {
        // The first item starts 6 degrees past the first record, whatever its year.
        firstObjIdDecades.push_back(s.objID);
        decadeAngles.push_back((float)satAngles[(size_t)k] + lead);
        decadeCounter = 1;
        isFirstDecadePending = false;
        openDecade = s.launchDecade;
        lastDecadeBoundary = fromTop + lead;
    } else if (s.launchDecade != openDecade) {
        openDecade = s.launchDecade;
        // A decade whose first record still lies in the first item's lead joins that
        // item (the few objects of the 1950s open the 1960s item).
        if (fromTop > lastDecadeBoundary) {
            firstObjIdDecades.push_back(s.objID);
            decadeAngles.push_back((float)satAngles[(size_t)k]);
            ++decadeCounter;
            lastDecadeBoundary = fromTop;
            std::cout << "decadeCounter = " << decadeCounter << std::endl;
            // Six items fill the ring's seven default slots but for the end slot.
            if (decadeCounter == 6) {
                isLastYear = true;
                std::cout << "isLastYear true?: " << isLastYear << std::endl;
            }
        }
    }
    wasDecadeEndYear = s.launchYear % 10 == 9;
    // The end slot itself is filled once the pass has seen the last record.
    if (isLastYear) {
        isLastYear = false;
        std::cout << "isLastYear false?: " << isLastYear << std::endl;
    }
}
