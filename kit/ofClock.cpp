// The system time source, the installable source and the frame clock.
#include "ofClock.h"

#include <Poco/Clock.h>

#include <chrono>

namespace {
// The process's monotonic clock, in microseconds.
class SystemClock : public ofTimeSource {
public:
    uint64_t nowMicros() const override { return (uint64_t)Poco::Clock().microseconds(); }
};

SystemClock systemClock;
ofTimeSource* source = &systemClock;
// Set during static initialisation, so elapsed time counts from program start until
// ofSetTimeSource resets it.
uint64_t startMicros = systemClock.nowMicros();

struct FrameClock {
    uint64_t ticks = 0;          // frames begun
    uint64_t lastTickMicros = 0;
    double lastFrameTime = 1.0 / 60;
    double frameRate = 60;
    double smoothedPeriod = 1.0 / 60;
    int target = 60;
} frame;
}  // namespace

void ofSetTimeSource(ofTimeSource* s) {
    source = s ? s : &systemClock;
    startMicros = source->nowMicros();
    // The next tick then measures its interval on the new source, not across two different clocks.
    frame.lastTickMicros = startMicros;
}

uint64_t ofGetSystemTimeMicros() { return source->nowMicros(); }

int64_t ofTimeSource::calendarMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t ofGetCalendarTimeMicros() { return source->calendarMicros(); }

uint64_t ofGetElapsedTimeMicros() {
    uint64_t now = source->nowMicros();
    // Clamped to 0 when the source reads earlier than the start, for example a manual clock set
    // back.
    return now >= startMicros ? now - startMicros : 0;
}

uint64_t ofGetElapsedTimeMillis() { return ofGetElapsedTimeMicros() / 1000; }

float ofGetElapsedTimef() { return (float)(ofGetElapsedTimeMicros() / 1e6); }

void ofFrameClockTick() {
    uint64_t now = source->nowMicros();
    if (frame.ticks == 0) {
        // No previous frame to measure: report the target period.
        frame.lastFrameTime = 1.0 / (frame.target > 0 ? frame.target : 60);
    } else {
        // A clock that moves backwards gives a 0 interval, which leaves the rate unchanged.
        uint64_t dt = now >= frame.lastTickMicros ? now - frame.lastTickMicros : 0;
        frame.lastFrameTime = dt / 1e6;
        if (dt > 0) {
            // Smooth the frame period, not the rate: a late frame followed by quick
            // catch-up frames then averages to the true rate instead of above it.
            frame.smoothedPeriod = frame.smoothedPeriod * 0.9 + (dt / 1e6) * 0.1;
            // A smoothed period of 16.67 ms followed by a 50 ms frame gives 0.9 × 16.67 + 0.1 × 50
            // = 20 ms, which reports 50 fps.
            frame.frameRate = 1.0 / frame.smoothedPeriod;
        }
    }
    frame.lastTickMicros = now;
    ++frame.ticks;
}

// Frames count from 0: the first tick gives 0, and before any tick it is 0 too.
uint64_t ofGetFrameNum() { return frame.ticks > 0 ? frame.ticks - 1 : 0; }

double ofGetLastFrameTime() { return frame.lastFrameTime; }

float ofGetFrameRate() { return (float)frame.frameRate; }

void ofSetFrameRate(int fps) {
    frame.target = fps;
    // Before the first frame, the reported values follow the new target, so code that runs before
    // the loop reads it.
    if (frame.ticks == 0 && fps > 0) {
        frame.lastFrameTime = 1.0 / fps;
        frame.frameRate = fps;
        frame.smoothedPeriod = 1.0 / fps;
    }
}

int ofGetTargetFrameRate() { return frame.target; }

void ofResetFrameClock() {
    int target = frame.target;
    // Reset to the defaults, but the target rate is kept.
    frame = FrameClock();
    frame.target = target;
    if (target > 0) {
        frame.lastFrameTime = 1.0 / target;
        frame.frameRate = target;
        frame.smoothedPeriod = 1.0 / target;
    }
    frame.lastTickMicros = source->nowMicros();
}

void ofFramePacer::start(uint64_t nowMicros) { deadlineNanos_ = nowMicros * 1000; }

uint64_t ofFramePacer::waitAfterFrame(uint64_t nowMicros, int fps) {
    if (fps <= 0) return 0;
    // At 60 fps the period is 16,666,666 ns, truncated by the integer division.
    const uint64_t period = 1000000000ULL / (uint64_t)fps;
    const uint64_t now = nowMicros * 1000;
    deadlineNanos_ += period;
    // When more than four periods behind, the schedule restarts from now instead of returning 0
    // for many frames.
    if (deadlineNanos_ + 4 * period < now) deadlineNanos_ = now;
    if (deadlineNanos_ <= now) return 0;
    // Rounds up to whole microseconds: 1,500 ns left gives a wait of 2 µs.
    return (deadlineNanos_ - now + 999) / 1000;   // never wake before the deadline
}
