#include "ofApp.h"

void ofApp::drawBreadcrumb() {}
void ofApp::drawSelectionShare() {}
void ofApp::drawAltitudeScaleLayer() {}
void ofApp::drawTopLine() {}
void ofApp::drawMenuAndItemInfo() {}
