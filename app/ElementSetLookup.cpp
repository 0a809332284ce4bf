#include "ElementSetLookup.h"

#include "ofUtils.h"
#include "ofxJSONElement.h"

int ElementSetLookup::apply(const Json::Value& document, Satellite& record) {
    int matches = 0;
    const Json::ArrayIndex n = ofxJsonArraySize(document);
    for (Json::ArrayIndex t = 0; t < n; ++t) {
        const Json::Value& entry = ofxJsonAt(document, t);
        if (!entry.isObject()) continue;
        static const char kId[] = "OBJECT_ID";
        const Json::Value* id = entry.find(kId, kId + sizeof kId - 1);
        if (id == nullptr || !id->isString() || id->asString() != record.objID) continue;
        record.eccentricity = ofToDouble(ofxJsonText(entry, "ECCENTRICITY"));
        record.semimajorAxis = ofToDouble(ofxJsonText(entry, "SEMIMAJOR_AXIS"));
        record.inclination = ofToDouble(ofxJsonText(entry, "INCLINATION"));
        record.longOfAscNode = ofToDouble(ofxJsonText(entry, "RA_OF_ASC_NODE"));
        record.argOfPeri = ofToDouble(ofxJsonText(entry, "ARG_OF_PERICENTER"));
        record.meanAnomaly = ofToDouble(ofxJsonText(entry, "MEAN_ANOMALY"));
        ++matches;
    }
    return matches;
}
