// The orbit of a selected object on screen from its apogee and perigee (OrbitGeometry.h).
#include "OrbitGeometry.h"

#include <cmath>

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
