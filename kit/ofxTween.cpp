// Easing curves and the clock-driven tween.
#include "ofxTween.h"

#include <cmath>

#include "ofClock.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

float ofxEasingLinear::easeIn(float t, float b, float c, float d) const { return c * t / d + b; }
float ofxEasingLinear::easeOut(float t, float b, float c, float d) const { return c * t / d + b; }
float ofxEasingLinear::easeInOut(float t, float b, float c, float d) const { return c * t / d + b; }

float ofxEasingSine::easeIn(float t, float b, float c, float d) const {
    return -c * std::cos(t / d * (kPi / 2)) + c + b;
}
float ofxEasingSine::easeOut(float t, float b, float c, float d) const {
    return c * std::sin(t / d * (kPi / 2)) + b;
}
float ofxEasingSine::easeInOut(float t, float b, float c, float d) const {
    return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
}

void ofxTween::setParameters(int id, ofxEasing& easing, ofxEasingType type, float from, float to,
                             unsigned durationMs, unsigned delayMs) {
    id_ = id;
    easing_ = &easing;
    type_ = type;
    from_ = from;
    to_ = to;
    // Both times are widened to 64 bits before the multiply, so a large millisecond count cannot
    // wrap in 32-bit arithmetic.
    durationMicros_ = (uint64_t)durationMs * 1000;
    delayMicros_ = (uint64_t)delayMs * 1000;
    // The delay and duration both count from this call, not from the first update.
    startMicros_ = ofGetSystemTimeMicros();
    value_ = from;
    completed_ = false;
}

float ofxTween::update() {
    if (completed_ || easing_ == nullptr) {
        // Finished (or never started): the end value, exactly.
        value_ = to_;
        return value_;
    }
    uint64_t now = ofGetSystemTimeMicros();
    // A clock reading earlier than the start counts as zero elapsed instead of wrapping to a huge
    // unsigned value.
    uint64_t elapsed = now > startMicros_ ? now - startMicros_ : 0;
    if (elapsed < delayMicros_) {
        value_ = from_;
        return value_;
    }
    uint64_t t = elapsed - delayMicros_;
    // A zero duration completes here on the first update after the delay, so the curves never
    // divide by zero.
    if (t >= durationMicros_) {
        value_ = to_;
        completed_ = true;
        return value_;
    }
    // Milliseconds suffice because the curves only use the ratio t/d; for example, t=250 and
    // d=1000 give sine easeOut b + c·sin(π/8).
    float tf = (float)((double)t / 1000.0);
    float df = (float)((double)durationMicros_ / 1000.0);
    float c = to_ - from_;
    switch (type_) {
        case easeOut: value_ = easing_->easeOut(tf, from_, c, df); break;
        case easeInOut: value_ = easing_->easeInOut(tf, from_, c, df); break;
        case easeIn:
        // Any other integer passed through the int overload of setParameters eases in.
        default: value_ = easing_->easeIn(tf, from_, c, df); break;
    }
    return value_;
}
