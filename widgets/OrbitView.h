#pragma once
// What the main view shows: the zoom level and which end of each orbit is drawn.
// The application owns both; the control menu shows them.

// Low, medium and high Earth orbit: 18, 90 and 570 kilometres per pixel.
enum class Zoom { Low, Medium, High };

constexpr float kmPerPxOf(Zoom zoom) {
    return zoom == Zoom::Low ? 18.0f : zoom == Zoom::Medium ? 90.0f : 570.0f;
}

// Each object's line runs out to its apogee, its perigee, or both.
enum class OrbitView { Apogee, Perigee, Both };

constexpr bool showsApogee(OrbitView view) { return view != OrbitView::Perigee; }
constexpr bool showsPerigee(OrbitView view) { return view != OrbitView::Apogee; }
