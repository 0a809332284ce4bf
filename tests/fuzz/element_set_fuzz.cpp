// Feeds arbitrary bytes through the JSON element and the element-set lookup.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ElementSetLookup.h"
#include "ofxJSONElement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ofxJSONElement doc;
    doc.parse(std::string(reinterpret_cast<const char*>(data), size));
    Satellite s;
    s.objID = "1998-067A";
    ElementSetLookup::apply(doc, s);
    s.objID = std::string(reinterpret_cast<const char*>(data), size < 12 ? size : 12);
    s.parseDesignator();
    ElementSetLookup::apply(doc, s);
    return 0;
}
