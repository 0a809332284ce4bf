#pragma once
// Geometry the widgets and the application share, each constant in one place.

// Each filter ring's band: ring L lies between kRingBandPx * L and kRingBandPx * (L + 1)
// inside the Earth's rim.
constexpr float kRingBandPx = 50;
// The dead zone around the centre where the mouse scrolls nothing, as a part of the
// Earth's radius on screen.
constexpr float kDeadZoneFraction = 0.125f;
