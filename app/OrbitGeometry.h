#pragma once
// Size and shape of a selected object's orbit on screen, from its catalogue
// apogee and perigee altitudes. The Earth's centre lies at a focus.

struct OrbitGeometry {
    float semiMajor = 0;     // a
    float semiMinor = 0;     // b
    float focusOffset = 0;   // c: ellipse centre to Earth centre
    double apogeeRadius = 0; // rA = R + apogee / k, pixels from the Earth's centre
    double perigeeRadius = 0;// rP = R + perigee / k

    // earthRadiusPx R, kmPerPx k, altitudes in km.
    static OrbitGeometry fromAltitudes(double earthRadiusPx, double kmPerPx, double apogeeKm, double perigeeKm);
};
