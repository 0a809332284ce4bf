/*
 * Defines two atomic flags that start false, and ofApp's download-step methods, whose bodies are
 * empty.
 */
#include "ofApp.h"

std::atomic<bool> isJsonMade_satcat{false};
std::atomic<bool> isJsonMade_tle{false};

void ofApp::drawDownloadStep() {}
void ofApp::resetDownloadVars() {}
void ofApp::fetchQueryResult(bool, bool, const std::string&, const std::string&) {}
