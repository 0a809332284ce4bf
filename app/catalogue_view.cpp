/*
 * Defines ofApp's satellite, unfiltered-view and filter-ring drawing methods with empty bodies, so
 * each call does nothing.
 */
#include "ofApp.h"

void ofApp::drawSatellite(std::deque<bool>, float, float, double, double) {}
void ofApp::drawUnfilteredView() {}
void ofApp::drawFilterRing(std::vector<float>, std::vector<std::string>, int) {}
void ofApp::drawFilterRings() {}
