// Feeds arbitrary bytes through the catalogue reader and holds it to two judges: the
// parser's whole-document check decides whether the bytes are a JSON list (the reader
// must take exactly those), and the kit's JSON element with its text reading (the way
// the program read the catalogue before the reader) decides which entries are kept and
// what every field of their records holds.
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CatalogueDocuments.h"
#include "CatalogueRules.h"
#include "ofUtils.h"
#include "ofxJSONElement.h"
#include "kit_reading.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "catalogue_reader_fuzz: %s\n", what);
    std::abort();
}

bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static catalogue::DocumentReader reader;
    CatalogueRecords read;
    const bool taken = reader.readCatalogue(text, read);

    static simdjson::dom::parser dom;
    const std::string json = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
    simdjson::dom::element root;
    const bool isList = dom.parse(json).get(root) == simdjson::SUCCESS && root.is_array();
    if (taken != isList) fault(taken ? "a document that is not a JSON list was taken" : "a JSON list was rejected");
    if (!taken) {
        if (!read.records.empty() || read.entryCount != 0) fault("a rejected document left records");
        return 0;
    }
    if (read.entryCount != root.get_array().size()) fault("the entry count differs from the list's size");

    ofxJSONElement doc;
    if (!doc.parse(json)) return 0;   // JSON the kit cannot read has no second judge
    std::vector<Satellite> expected;
    for (Json::ArrayIndex t = 0; t < ofxJsonArraySize(doc); ++t) {
        const Json::Value& e = ofxJsonAt(doc, t);
        Satellite s;
        readCatalogueFields(e, s);
        if (!catalogue::passesKeepTest(ofxJsonText(e, "COMMENT"), s.apogee)) continue;
        s.parseDesignator();
        expected.push_back(s);
    }
    if (expected.size() != read.records.size()) fault("the reader keeps other entries than the kit's reading");
    for (size_t i = 0; i < expected.size(); ++i) {
        const Satellite& a = read.records[i];
        const Satellite& b = expected[i];
        if (!sameDouble(a.apogee, b.apogee) || !sameDouble(a.perigee, b.perigee) || a.objID != b.objID ||
            a.country != b.country || a.launchSite != b.launchSite || a.objType != b.objType ||
            a.objName != b.objName || a.launchDate != b.launchDate || a.launchYear != b.launchYear ||
            a.launchNumber != b.launchNumber || std::memcmp(a.pieceLetters, b.pieceLetters, 3) != 0)
            fault("a record differs from the kit's reading");
    }
    return 0;
}
