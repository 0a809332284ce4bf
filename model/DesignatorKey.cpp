// Reading a designator's keys, and cutting a part of it.
#include "DesignatorKey.h"

DesignatorKey designatorKey(const std::string& id) {
    // One reading for records and bounds alike, so a bound always equals its record.
    Satellite s;
    s.objID = id;
    s.parseDesignator();
    return designatorKey(s);
}

std::string designatorPart(const std::string& s, size_t from, size_t count) {
    if (from >= s.size()) return std::string();
    return s.substr(from, count);
}
