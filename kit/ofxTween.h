#pragma once
// Time-based tween of one value on the monotonic clock (ofClock).
// Linear easing: c*t/d + b for all three types. Sine easing: in b + c - c*cos(t/d*pi/2),
// out b + c*sin(t/d*pi/2), in-out b - c/2*(cos(pi*t/d) - 1). During the delay the value
// is the start; at or after the end it is exactly the end value.
#include <cstdint>

class ofxEasing {
public:
    virtual ~ofxEasing() = default;
    virtual float easeIn(float t, float b, float c, float d) const = 0;
    virtual float easeOut(float t, float b, float c, float d) const = 0;
    virtual float easeInOut(float t, float b, float c, float d) const = 0;
};

class ofxEasingLinear : public ofxEasing {
public:
    float easeIn(float t, float b, float c, float d) const override;
    float easeOut(float t, float b, float c, float d) const override;
    float easeInOut(float t, float b, float c, float d) const override;
};

class ofxEasingSine : public ofxEasing {
public:
    float easeIn(float t, float b, float c, float d) const override;
    float easeOut(float t, float b, float c, float d) const override;
    float easeInOut(float t, float b, float c, float d) const override;
};

class ofxTween {
public:
    enum ofxEasingType { easeIn = 0, easeOut = 1, easeInOut = 2 };

    // A default tween has no value and reports completed.
    ofxTween() = default;
    // Starts now on the clock. The easing object must outlive the tween (the app owns it).
    void setParameters(int id, ofxEasing& easing, ofxEasingType type, float from, float to,
                       unsigned durationMs, unsigned delayMs);
    void setParameters(int id, ofxEasing& easing, int type, float from, float to, unsigned durationMs,
                       unsigned delayMs) {
        setParameters(id, easing, (ofxEasingType)type, from, to, durationMs, delayMs);
    }
    // The eased value now. Reaching the end marks the tween completed.
    float update();
    float getTarget() const { return to_; }
    // True once an update saw the end (or for a default tween).
    bool isCompleted() const { return completed_; }
    bool isRunning() const { return !completed_; }
    int getId() const { return id_; }

private:
    int id_ = 0;
    ofxEasing* easing_ = nullptr;
    ofxEasingType type_ = easeIn;
    float from_ = 0, to_ = 0;
    uint64_t startMicros_ = 0, durationMicros_ = 0, delayMicros_ = 0;
    float value_ = 0;
    bool completed_ = true;
};
