#pragma once
// Size and shape of a selected object's orbit on screen, from its catalogue
// apogee and perigee altitudes. The Earth's centre lies at a focus.
struct Satellite;

// All that the orbit's drawing reads of the selected object's record: it draws from this,
// and a kept picture of the orbit compares it whole.
struct SelectedOrbit {
    double apogee = 0, perigee = 0;   // km above the surface, from the catalogue
    double inclination = 0, longOfAscNode = 0, argOfPeri = 0;   // degrees, from the element set
    static SelectedOrbit of(const Satellite& sat);
};
bool operator==(const SelectedOrbit& a, const SelectedOrbit& b);

struct OrbitGeometry {
    float semiMajor = 0;     // a
    float semiMinor = 0;     // b
    float focusOffset = 0;   // c: ellipse centre to Earth centre
    double apogeeRadius = 0; // rA = R + apogee / k, pixels from the Earth's centre
    double perigeeRadius = 0;// rP = R + perigee / k

    // earthRadiusPx R, kmPerPx k, altitudes in km.
    static OrbitGeometry fromAltitudes(double earthRadiusPx, double kmPerPx, double apogeeKm, double perigeeKm);
};
