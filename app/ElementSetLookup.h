#pragma once
// Finds a designator's element set in a downloaded element-set document and
// stores its six elements in the record. The document comes from outside, so
// every access is const and type-checked: a root that is not an array, entries
// that are not objects and members of any type are read without a throw.
#include <json/json.h>

#include "Satellite.h"

class ElementSetLookup {
public:
    // Scans every entry; an exact "OBJECT_ID" match overwrites the record's six
    // element fields, so a later duplicate wins. Returns the number of matches.
    static int apply(const Json::Value& document, Satellite& record);
};
