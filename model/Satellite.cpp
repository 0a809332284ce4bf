// The record's reset and its designator keys, parsed once.
#include "Satellite.h"

#include <cctype>

void Satellite::setup() {
    apogee = 0;
    perigee = 0;
    objID = "undefined";
    launchDate = "undefined";
}

namespace {
// Digits at [from, from + count) as a number, or 0 when any is missing or not a digit.
int digitsAt(const std::string& s, size_t from, size_t count) {
    if (s.size() < from + count) return 0;
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (!std::isdigit((unsigned char)s[i])) return 0;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}
}  // namespace

void Satellite::parseDesignator() {
    launchYear = digitsAt(objID, 0, 4);
    launchDecade = launchYear / 10;
    launchNumber = digitsAt(objID, 5, 3);
    for (int k = 0; k < 3; ++k) {
        size_t at = 8 + (size_t)k;
        pieceLetters[k] = at < objID.size() ? objID[at] : 0;
    }
}
