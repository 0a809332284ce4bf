// The Earth globe: set-up of its spheres, lights and materials, the mouse-driven
// spin, and drawing one sphere with its outlines.
#include "EarthGlobe.h"
#include "ViewGeometry.h"

namespace {
const char* const earthImagePath = "img/earthHeightMap1k_opaque.png";
}  // namespace

void EarthGlobe::setup(float radius, const Palette& palette_) {
    palette = palette_;
    const ofColor p2 = palette[PaletteRole::Light], p3 = palette[PaletteRole::Mid], p4 = palette[PaletteRole::Background];
    ofSetGlobalAmbientColor(p2);
    // Normalised texture coordinates from now on, for the sphere and every later texture.
    ofDisableArbTex();

    // The map is read once: set-up runs again in the frame that takes new data, where a
    // second read of the image would cost tens of milliseconds. A load that failed is
    // tried again.
    if (!earthImage.isAllocated() && earthImage.load(earthImagePath)) {
        earthImage.getTextureReference().setTextureWrap(OF_GL_REPEAT, OF_GL_REPEAT);
    }
    earthTexture = earthImage.isAllocated() ? &earthImage.getTextureReference() : nullptr;
    if (earthTexture) earthTexture->getTextureData().bFlipTexture = true;

    sphere.setResolution(24);
    sphere.setRadius(radius);
    ofSetSmoothLighting(true);
    light.setDiffuseColor(p3);
    light.setSpecularColor(p3);
    material.setShininess(50);
    material.setSpecularColor(p4);
    material.setEmissiveColor(p4);
    material.setAmbientColor(p2);

    detailedSphere.setResolution(180);
    detailedSphere.setRadius(radius);
    ofSetSmoothLighting(true);
    detailedLight.setDiffuseColor(p2);
    detailedLight.setSpecularColor(p2);
    detailedMaterial.setShininess(50);
    detailedMaterial.setSpecularColor(p4);
    detailedMaterial.setEmissiveColor(p4);
    detailedMaterial.setAmbientColor(p4);

    isMouseLeftOfDeadZone = true;
    isMouseRightOfDeadZone = false;
}

void EarthGlobe::update(float radius, ofVec3f center_, float maxSpeed, float frameTimeFactor, bool isSatSelected,
                        float kmPerPx) {
    center = center_;
    // Setting an unchanged radius would rebuild the meshes for nothing.
    if (sphere.getRadius() != radius) sphere.setRadius(radius);
    if (detailedSphere.getRadius() != radius) detailedSphere.setRadius(radius);
    const float lightZ = float(ofGetHeight());
    light.setPosition(center.x, center.y, lightZ);
    detailedLight.setPosition(center.x, center.y, lightZ);

    const float mx = float(ofGetMouseX()), my = float(ofGetMouseY());
    const float width = float(ofGetWidth()), height = float(ofGetHeight());
    const float s = maxSpeed;

    if (isSatSelected) {
        const float k = kmPerPx / 10;
        const float d = radius * kDeadZoneFraction;
        if (mx > center.x + d) {
            spinSpeedX = k > 0 ? frameTimeFactor * ofMap(mx, center.x + d, width, 0, s) / k : 0;
            isMouseLeftOfDeadZone = false;
            isMouseRightOfDeadZone = true;
        } else if (mx < center.x - d) {
            spinSpeedX = k > 0 ? -(frameTimeFactor * ofMap(mx, center.x - d, 0, 0, s)) / k : 0;
            isMouseLeftOfDeadZone = true;
            isMouseRightOfDeadZone = false;
        } else {
            spinSpeedX = 0;
            isMouseLeftOfDeadZone = false;
            isMouseRightOfDeadZone = false;
        }
        return;
    }

    const float k = kmPerPx / 5;
    if (k <= 0) {   // no zoom yet: nothing to scale the spin by
        spinSpeedX = 0;
        spinSpeedY = 0;
        return;
    }
    spinSpeedX = mx > center.x ? ofMap(mx, center.x, width, 0, s) * frameTimeFactor / k
                               : -(ofMap(mx, center.x, 0, 0, s) * frameTimeFactor) / k;
    spinSpeedY = my > center.y ? frameTimeFactor * ofMap(my, center.y, height, 0, s) / k
                               : -(frameTimeFactor * ofMap(my, center.y, 0, 0, s)) / k;
}

void EarthGlobe::updateShown(bool detailed) {
    ofSpherePrimitive& globe = detailed ? detailedSphere : sphere;
    globe.setPosition(center.x, center.y, 0);
    globe.rotate(spinSpeedX, 0, 1, 0);
    if (!detailed) globe.rotate(spinSpeedY, -1, 0, 0);
}

void EarthGlobe::draw(float radius, bool withOutlines, bool detailed) const {
    const ofColor p3 = palette[PaletteRole::Mid];
    ofSetupScreenOrtho(float(ofGetWidth()), float(ofGetHeight()), -1000, 1000);
    ofEnableDepthTest();
    ofEnableLighting();

    const ofSpherePrimitive& globe = detailed ? detailedSphere : sphere;
    const ofMaterial& globeMaterial = detailed ? detailedMaterial : material;
    (detailed ? detailedLight : light).enable();
    globeMaterial.begin();

    // Without a loaded map the sphere is drawn untextured (the load failure was logged).
    if (earthTexture) earthTexture->bind();

    ofSetColor(p3);
    ofNoFill();
    globe.draw();
    if (earthTexture) earthTexture->unbind();
    globeMaterial.end();
    ofDisableLighting();

    if (withOutlines) {
        ofSetColor(p3);
        ofNoFill();
        ofSetLineWidth(1);
        const ofVec3f at = detailedSphere.getPosition();
        {   // The equator seen edge-on: a horizontal line through the centre.
            ofScopedMatrix matrix;
            ofTranslate(at);
            ofRotateX(90);
            ofDrawCircle(0, 0, radius + 1);
        }
        {   // A meridian that turns with the globe.
            ofScopedMatrix matrix;
            ofTranslate(at);
            ofRotateY(90);
            ofRotateY(detailedSphere.getOrientationEuler().y);
            ofDrawCircle(0, 0, radius + 1);
        }
    }

    ofDisableDepthTest();
    ofSetupScreenPerspective(-1, -1, 60, 0, 0);
}
