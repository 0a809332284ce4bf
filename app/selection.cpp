/*
 * Defines ofApp's selected-object and info-card drawing methods, each with an empty body.
 */
#include "ofApp.h"

void ofApp::drawSelectedObject(int) {}
void ofApp::drawInfoCardAndBackButton() {}
