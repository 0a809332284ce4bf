#pragma once
// Nodes, the sphere primitive, point lights and materials on fixed-function lighting.
#include <vector>

#include "ofMatrix.h"
#include "ofRenderer.h"
#include "ofTypes.h"

// A position and an orientation (a rotation matrix that accumulates).
class ofNode {
public:
    virtual ~ofNode() = default;
    void setPosition(float x, float y, float z);
    void setPosition(const ofVec3f& p) { position_ = p; }
    ofVec3f getPosition() const { return position_; }
    float getX() const { return position_.x; }
    float getY() const { return position_.y; }
    float getZ() const { return position_.z; }
    // Turns by `degrees` about an axis in the parent's frame, on top of the current orientation.
    void rotate(float degrees, float ax, float ay, float az);
    void rotate(float degrees, const ofVec3f& axis) { rotate(degrees, axis.x, axis.y, axis.z); }
    void resetOrientation();
    // Euler angles in degrees (x, y, z). y is an atan2 heading about the y axis,
    // so a steady spin keeps growing past 90 degrees and wraps in (-180, 180].
    ofVec3f getOrientationEuler() const;
    const ofMat4& getOrientationMatrix() const { return orientation_; }
    ofMat4 getLocalTransform() const;   // translation * orientation

protected:
    ofVec3f position_;
    ofMat4 orientation_;
};

class ofSpherePrimitive : public ofNode {
public:
    void setRadius(float r);
    void setResolution(int res);     // segments around; rings = res / 2... (the kit's UV sphere)
    float getRadius() const { return radius_; }
    int getResolution() const { return resolution_; }
    // Draws with the current colour, bound texture, material and lights.
    void draw() const;
    const std::vector<ofMeshVertex>& vertices() const;
    const std::vector<uint32_t>& indices() const;

private:
    void build() const;
    float radius_ = 100;
    int resolution_ = 16;
    mutable std::vector<ofMeshVertex> vertices_;
    mutable std::vector<uint32_t> indices_;
    mutable bool dirty_ = true;
};

// Point light. enable() makes it light what is drawn afterwards at its position
// under the modelview of that moment. Enabling and disabling switch the renderer's
// lighting slot the light holds; the light itself is unchanged, so both are const.
class ofLight : public ofNode {
public:
    ofLight();
    ~ofLight() override;
    ofLight(const ofLight&) = delete;
    ofLight& operator=(const ofLight&) = delete;
    void setDiffuseColor(const ofColor& c);
    void setSpecularColor(const ofColor& c);
    void setAmbientColor(const ofColor& c);
    void setPointLight() {}
    void enable() const;
    void disable() const;
    bool getIsEnabled() const;

private:
    int slot_;
};

class ofMaterial {
public:
    void setAmbientColor(const ofColor& c) { state_.ambient = c; }
    void setDiffuseColor(const ofColor& c) { state_.diffuse = c; }
    void setSpecularColor(const ofColor& c) { state_.specular = c; }
    void setEmissiveColor(const ofColor& c) { state_.emissive = c; }
    void setShininess(float s) { state_.shininess = s; }
    void begin() const;
    void end() const;
    const ofMaterialState& state() const { return state_; }

private:
    ofMaterialState state_;
};

// Active lights and material, read by meshes when they draw.
const std::vector<ofLightState>& ofGetActiveLights();
const ofMaterialState& ofGetActiveMaterial();
const ofColor& ofGetGlobalAmbientColor();
bool ofGetSmoothLighting();
// Whether the sphere, a closed convex mesh, skips its faces turned away from the viewer:
// on by default, the same picture for about half the rasteriser's work.
bool ofGetBackFaceCulling();
void ofSetBackFaceCulling(bool cull);
