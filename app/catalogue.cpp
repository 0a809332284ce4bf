#include "ofApp.h"

void ofApp::loadDownloadedDocuments() {}
void ofApp::fillSatelliteRecords() {}
