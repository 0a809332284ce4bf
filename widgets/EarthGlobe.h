#pragma once
// The Earth as a lit, textured sphere at the window centre (start screen and behind a
// selected object), spun by the mouse; with an object selected it also reports on
// which side of a dead zone around the centre the mouse is, for the dot grid.
#include <vector>

#include "Palette.h"
#include "ofMain.h"

class EarthGlobe {
public:
    // Texture, spheres, lights and materials; also sets the global ambient colour and
    // switches the kit to normalised texture coordinates for the rest of the run. The
    // Earth map is read by the first set-up that finds it; later ones keep it.
    void setup(float radius, const Palette& palette);
    // Sphere radii, light positions, spin speeds and (with a selection) the side flags.
    void update(float radius, ofVec3f center, float maxSpeed, float frameTimeFactor, bool isSatSelected,
                float kmPerPx);
    // After update, in a frame that draws a sphere (detailed: the main-view one): that
    // sphere moves to the centre and turns by this frame's spin.
    void updateShown(bool detailed);
    // One sphere as the last updates left it and, if asked, its equator and meridian.
    void draw(float radius, bool withOutlines, bool detailed) const;

    Palette palette;
    ofImage earthImage;
    ofTexture* earthTexture = nullptr;   // the map's texture, made at set-up; null without a map
    ofMaterial material;
    ofMaterial detailedMaterial;
    ofSpherePrimitive sphere;
    ofSpherePrimitive detailedSphere;   // its orientation is the globe's spin read by ofApp
    ofLight light;
    ofLight detailedLight;
    ofVec3f center;
    float spinSpeedX = 0;               // degrees per frame about the vertical axis
    float spinSpeedY = 0;               // degrees per frame about -x (start-screen sphere)
    bool isMouseLeftOfDeadZone = false;
    bool isMouseRightOfDeadZone = false;
};
