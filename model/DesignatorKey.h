#pragma once
// Designator keys of the filter levels: the launch year, the launch number and the
// three piece letters of an international designator "YYYY-NNNL[L[L]]", compared
// field by field as the level blocks do. Records carry the same keys, parsed once
// at load (Satellite::parseDesignator); this parses the few designators a frame
// compares against (the bounds of the selected item).
#include <string>

#include "Satellite.h"

struct DesignatorKey {
    int year = 0;                    // characters 0-3, 0 when not four digits
    int number = 0;                  // characters 5-7, 0 when not three digits
    char letters[3] = {0, 0, 0};     // characters 8, 9, 10; 0 is the empty letter
};

// The same reading as Satellite::parseDesignator.
DesignatorKey designatorKey(const std::string& id);

inline DesignatorKey designatorKey(const Satellite& s) {
    DesignatorKey k;
    k.year = s.launchYear;
    k.number = s.launchNumber;
    for (int i = 0; i < 3; ++i) k.letters[i] = s.pieceLetters[i];
    return k;
}

// Compares the first `fields` keys (1 year; 2 and the launch number; 3, 4, 5 and the
// first, second, third piece letter): negative, zero or positive. The empty letter
// sorts before every letter.
inline int compareKeys(int year, int number, const char* letters, const DesignatorKey& b, int fields) {
    if (year != b.year) return year < b.year ? -1 : 1;
    if (fields < 2) return 0;
    if (number != b.number) return number < b.number ? -1 : 1;
    for (int i = 0; i < 3 && i < fields - 2; ++i) {
        unsigned char x = (unsigned char)letters[i], y = (unsigned char)b.letters[i];
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

inline int compareKeys(const Satellite& s, const DesignatorKey& b, int fields) {
    return compareKeys(s.launchYear, s.launchNumber, s.pieceLetters, b, fields);
}

inline int compareKeys(const DesignatorKey& a, const DesignatorKey& b, int fields) {
    return compareKeys(a.year, a.number, a.letters, b, fields);
}

// Characters [from, from + count) of s, cut at its end (never reads past it).
std::string designatorPart(const std::string& s, size_t from, size_t count);
