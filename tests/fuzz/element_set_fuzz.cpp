// Feeds arbitrary bytes through the element-set reader and its index, and holds them
// to two judges: the parser's whole-document check decides whether the bytes are a
// JSON list (the reader must take exactly those), and a plain scan of the document
// through the kit's JSON element and text reading decides what a designator's lookup
// finds (the later of two sets with the same designator).
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CatalogueDocuments.h"
#include "ofUtils.h"
#include "ofxJSONElement.h"
#include "kit_reading.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "element_set_fuzz: %s\n", what);
    std::abort();
}

// The elements of `objID` as a scan of the whole document finds them; false when no
// entry matches.
bool scan(const Json::Value& doc, const std::string& objID, ElementSet& out) {
    bool found = false;
    for (Json::ArrayIndex t = 0; t < ofxJsonArraySize(doc); ++t) {
        const Json::Value& e = ofxJsonAt(doc, t);
        const Json::Value* id = e.isObject() ? e.find("OBJECT_ID", "OBJECT_ID" + 9) : nullptr;
        if (id == nullptr || !id->isString() || id->asString() != objID) continue;
        readElementFields(e, out);
        found = true;
    }
    return found;
}

bool same(const ElementSet& a, const ElementSet& b) {
    const double x[] = {a.eccentricity, a.semimajorAxis, a.inclination, a.longOfAscNode, a.argOfPeri, a.meanAnomaly};
    const double y[] = {b.eccentricity, b.semimajorAxis, b.inclination, b.longOfAscNode, b.argOfPeri, b.meanAnomaly};
    return std::memcmp(x, y, sizeof x) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static catalogue::DocumentReader reader;
    ElementSetRecords sets;
    const bool taken = reader.readElementSets(text, sets);

    static simdjson::dom::parser dom;
    const std::string json = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
    simdjson::dom::element root;
    const bool isList = dom.parse(json).get(root) == simdjson::SUCCESS && root.is_array();
    if (taken != isList) fault(taken ? "a document that is not a JSON list was taken" : "a JSON list was rejected");
    if (!taken) {
        if (!sets.index.empty() || sets.entryCount != 0) fault("a rejected document left an index");
        return 0;
    }
    if (sets.entryCount != root.get_array().size()) fault("the entry count differs from the list's size");

    // Lookups of a known designator and of one taken from the input itself.
    ofxJSONElement doc;
    const bool kitReads = doc.parse(json);
    for (const std::string& id : {std::string("1998-067A"), text.substr(0, size < 12 ? size : 12)}) {
        Satellite s;
        s.objID = id;
        s.parseDesignator();
        const bool found = sets.index.applyTo(s);
        if (!kitReads) continue;
        ElementSet expected;
        const bool expectedFound = scan(doc, id, expected);
        if (found != expectedFound) fault("the index and the scan disagree on a designator");
        ElementSet got;
        got.eccentricity = s.eccentricity;
        got.semimajorAxis = s.semimajorAxis;
        got.inclination = s.inclination;
        got.longOfAscNode = s.longOfAscNode;
        got.argOfPeri = s.argOfPeri;
        got.meanAnomaly = s.meanAnomaly;
        if (found && !same(got, expected)) fault("the index holds other elements than the scan finds");
    }
    return 0;
}
