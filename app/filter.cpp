#include "ofApp.h"

void ofApp::resetSelectionVars() {}
void ofApp::deselectLevel(int) {}
bool ofApp::tweenExpandAngles(int) { return false; }
void ofApp::tweenFirstFilteredAngle(double) {}
void ofApp::drawFilterLevels() {}
void ofApp::drawSingleSelection() {}
