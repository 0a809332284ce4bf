#pragma once
// The main view's static layer: everything it draws before the filter levels (the
// background, the orbit-zone discs and Moon circles, and unless an object is selected
// the breadcrumb, the selection-share ring and the unfiltered catalogue's lines and
// tips) is kept in a frame buffer, a copy of the window's pixels once the layer is
// drawn, and drawn again only when one of its inputs changes.
//
// StaticLayerKey is the list of those inputs, built in one place (ofApp::staticLayerKey)
// and compared as a whole: two equal keys draw the same picture. What the frame draws
// after the layer (the dot grid and globe, the filter levels with their tweens, the
// selected object, the rings, the altitude scale, the menu, the cursor) is drawn live
// over it and is no input.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "FilterEngine.h"
#include "OrbitGeometry.h"
#include "OrbitView.h"
#include "ofMatrix.h"
#include "Palette.h"
#include "ofTypes.h"

struct StaticLayerKey {
    // The target: the buffer belongs to one renderer and matches the window's size.
    uint64_t rendererGeneration = 0;
    int targetWidth = 0, targetHeight = 0;
    float windowWidth = 0, windowHeight = 0;
    float centerX = 0, centerY = 0;
    // The drawing state the layer inherits from the frame (its pieces set their own
    // colours and rectangle modes).
    bool fill = true;
    float lineWidth = 1;
    int circleResolution = 0;
    int blendMode = 0;
    bool smoothing = false;
    bool depthTest = false;
    Palette palette;
    // Orbit-zone discs and Moon circles.
    float earthRadiusPx = 0, kmPerPx = 0;
    float geoKm = 0, leoMaxKm = 0, leoMinKm = 0, moonApogeeKm = 0, moonPerigeeKm = 0;
    OrbitView viewState = OrbitView::Apogee;
    bool isSatSelected = false;   // also: the dot grid and globe come next, so the layer ends here
    // Breadcrumb (font: 0 when not loaded, else its size).
    std::string breadcrumb;
    int breadcrumbFont = 0;
    // Selection-share ring.
    bool areVarsInitiated = false;
    int selectionCount = 0, numResults = 0, hoverCount = 0;
    int shareFont = 0;
    // The unfiltered catalogue: its lines, their colours, the zoom's thinning, the tips.
    bool isUnfiltered = false;
    bool areLinesShown = false;       // records filled, no decade chosen
    bool isDecadeHovered = false;
    int hoveredYearFrom = 0, hoveredYearTo = 0;   // read only while the decade ring is hovered
    bool isAltitudeDataShown = false;
    Zoom zoomState = Zoom::High;
    uint64_t recordsVersion = 0;      // grows whenever the records or their angles are filled
    int recordCount = 0;
};

// Every member of the key, compared; a member added to the key but not here does not compile.
bool operator==(const StaticLayerKey& a, const StaticLayerKey& b);
inline bool operator!=(const StaticLayerKey& a, const StaticLayerKey& b) { return !(a == b); }

// Over the globe, before the card, beyond the static layer's inputs: the frame's object
// passes and the selected object's orbit, copied whole from what their draws take.
struct OverGlobeKey {
    ObjectPasses passes;
    bool isOrbitShown = false;
    SelectedOrbit orbit;
};

bool operator==(const ObjectPasses& a, const ObjectPasses& b);
bool operator==(const OverGlobeKey& a, const OverGlobeKey& b);

// With an object selected, the dot grid and the globe follow the static layer. While they
// stand still (the pointer in the dead zone) the window's pixels up to and including the
// orbit are kept as a second layer (the orbit hid behind the globe as it was drawn; nothing
// drawn later tests depths): its key is the static layer's, the inputs of the grid and globe
// and those of what is drawn over the globe.
struct GlobeLayerKey {
    StaticLayerKey layer;
    // The globe: its turn, place and size, and its map.
    ofMat4 orientation;
    ofVec3f position;
    float radius = 0;
    unsigned texture = 0;
    // The dot grid: whether its buffer is shown, how often it was filled, where it stands.
    bool isDotGridDrawn = false;
    uint64_t dotGridFills = 0;
    float dotGridX = 0, dotGridY = 0;
    bool isScrolledRight = false, isScrolledLeft = false;
    OverGlobeKey overGlobe;
};

bool operator==(const GlobeLayerKey& a, const GlobeLayerKey& b);
inline bool operator!=(const GlobeLayerKey& a, const GlobeLayerKey& b) { return !(a == b); }
