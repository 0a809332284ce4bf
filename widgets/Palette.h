#pragma once
// The program's five colours, named by the role each plays on screen. Widgets and
// layers ask for a role, so no index into a list can fall past its end and a colour
// changes in one place.
#include <array>
#include <cstddef>

#include "ofTypes.h"

enum class PaletteRole {
    Highlight,    // (204, 255, 0): the selection, tips, the newest progress cell
    Accent,       // (37, 225, 220)
    Light,        // (204, 204, 204): text and objects
    Mid,          // (102, 102, 102): rings, outlines, labels
    Background,   // (50, 50, 50)
};

class Palette {
public:
    static constexpr size_t roleCount = 5;

    const ofColor& operator[](PaletteRole role) const { return colours_[static_cast<size_t>(role)]; }
    ofColor& operator[](PaletteRole role) { return colours_[static_cast<size_t>(role)]; }
    // The same colour with another alpha.
    ofColor operator()(PaletteRole role, int alpha) const { return ofColor((*this)[role], alpha); }
    // This palette with one role's colour replaced.
    Palette with(PaletteRole role, const ofColor& colour) const {
        Palette p = *this;
        p[role] = colour;
        return p;
    }

    bool operator==(const Palette& other) const { return colours_ == other.colours_; }
    bool operator!=(const Palette& other) const { return !(*this == other); }

private:
    std::array<ofColor, roleCount> colours_ = {ofColor(204, 255, 0, 255), ofColor(37, 225, 220, 255),
                                               ofColor(204, 204, 204, 255), ofColor(102, 102, 102, 255),
                                               ofColor(50, 50, 50, 255)};
};
