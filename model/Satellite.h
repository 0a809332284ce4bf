#pragma once
// One catalogued object.
#include <string>

class Satellite {
public:
    double apogee = 0;          // km
    double perigee = 0;         // km
    std::string objName;
    std::string objID;          // international designator "YYYY-NNNL[L[L]]"
    std::string country;
    std::string launchSite;
    std::string objType;
    std::string launchDate;
    // Element set of the selected object (degrees as the service gives them).
    double eccentricity = 0;
    double semimajorAxis = 0;
    double inclination = 0;
    double longOfAscNode = 0;
    double argOfPeri = 0;
    double meanAnomaly = 0;

    // Designator keys, parsed once from objID by parseDesignator so that no
    // frame cuts strings per record. 0 means "not present" (a short designator);
    // a missing piece letter is the empty letter, which sorts before every letter.
    int launchYear = 0;         // characters 0-3
    int launchDecade = 0;       // launchYear / 10
    int launchNumber = 0;       // characters 5-7
    char pieceLetters[3] = {0, 0, 0};   // characters 8, 9, 10

    void setup();
    void parseDesignator();
};
