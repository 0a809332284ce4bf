#pragma once
// The kit's own reading of one downloaded entry (jsoncpp through ofxJSONElement), field
// by field as the program read it before its document reader: the second judge that the
// reader's tests, fuzzers and load benchmark compare the reader with.
#include "Satellite.h"
#include "ofUtils.h"
#include "ofxJSONElement.h"

// The text fields and altitudes of a catalogue entry (the keep test is the caller's).
inline void readCatalogueFields(const Json::Value& e, Satellite& s) {
    s.apogee = ofToDouble(ofxJsonText(e, "APOGEE"));
    s.perigee = ofToDouble(ofxJsonText(e, "PERIGEE"));
    s.objID = ofxJsonText(e, "OBJECT_ID");
    s.country = ofxJsonText(e, "COUNTRY");
    s.launchSite = ofxJsonText(e, "SITE");
    s.objType = ofxJsonText(e, "OBJECT_TYPE");
    s.objName = ofxJsonText(e, "OBJECT_NAME");
    s.launchDate = ofxJsonText(e, "LAUNCH");
}

// The six elements of an element-set entry, into a record or an ElementSet.
template <class Elements>
inline void readElementFields(const Json::Value& e, Elements& out) {
    out.eccentricity = ofToDouble(ofxJsonText(e, "ECCENTRICITY"));
    out.semimajorAxis = ofToDouble(ofxJsonText(e, "SEMIMAJOR_AXIS"));
    out.inclination = ofToDouble(ofxJsonText(e, "INCLINATION"));
    out.longOfAscNode = ofToDouble(ofxJsonText(e, "RA_OF_ASC_NODE"));
    out.argOfPeri = ofToDouble(ofxJsonText(e, "ARG_OF_PERICENTER"));
    out.meanAnomaly = ofToDouble(ofxJsonText(e, "MEAN_ANOMALY"));
}
