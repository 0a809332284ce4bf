// The orbit of a selected object on screen from its apogee and perigee (OrbitGeometry.h).
#include "OrbitGeometry.h"

#include <cmath>
#include <tuple>

#include "Satellite.h"

SelectedOrbit SelectedOrbit::of(const Satellite& sat) {
    return {sat.apogee, sat.perigee, sat.inclination, sat.longOfAscNode, sat.argOfPeri};
}

bool operator==(const SelectedOrbit& a, const SelectedOrbit& b) {
    // The bindings must name every member: one more fails to compile until it is compared.
    const auto& [a1, a2, a3, a4, a5] = a;
    const auto& [b1, b2, b3, b4, b5] = b;
    return std::tie(a1, a2, a3, a4, a5) == std::tie(b1, b2, b3, b4, b5);
}

OrbitGeometry OrbitGeometry::fromAltitudes(double R, double k, double apogeeKm, double perigeeKm) {
    OrbitGeometry g;
    const double A = apogeeKm / k;
    const double P = perigeeKm / k;
    g.apogeeRadius = R + A;
    g.perigeeRadius = R + P;
    g.semiMajor = (float)((2 * R + A + P) / 2);
    // A negative product would only come from altitudes below the Earth's centre.
    const double product = g.apogeeRadius * g.perigeeRadius;
    g.semiMinor = (float)std::sqrt(product > 0 ? product : 0);
    g.focusOffset = (float)(g.semiMajor - g.perigeeRadius);
    return g;
}
