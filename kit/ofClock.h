#pragma once
// Monotonic time for tweens and timers, and the frame clock. The time source is
// injectable: tests install an ofManualClock and step it.
#include <cstdint>

class ofTimeSource {
public:
    virtual ~ofTimeSource() = default;
    virtual uint64_t nowMicros() const = 0;   // monotonic
    // Wall-clock time, microseconds since 1970 (UTC), for the stamps the program shows.
    virtual int64_t calendarMicros() const;
};

class ofManualClock : public ofTimeSource {
public:
    uint64_t micros = 0;
    // The calendar moves with the clock from this start (2026-01-01 00:00:00 UTC), so a
    // stamp taken in a test is the same on every run.
    int64_t calendarStartMicros = 1767225600LL * 1000000;
    uint64_t nowMicros() const override { return micros; }
    int64_t calendarMicros() const override { return calendarStartMicros + (int64_t)micros; }
    void advanceMillis(uint64_t ms) { micros += ms * 1000; }
};

// Installs a source (nullptr restores the system's monotonic clock). The start
// time of ofGetElapsedTime* is reset to the new source's now.
void ofSetTimeSource(ofTimeSource* source);
uint64_t ofGetSystemTimeMicros();     // the installed source's now
int64_t ofGetCalendarTimeMicros();    // the installed source's wall-clock time
uint64_t ofGetElapsedTimeMicros();    // since start
uint64_t ofGetElapsedTimeMillis();
float ofGetElapsedTimef();

// Frame clock, advanced by the loop (or ofStepFrame) once per frame before update.
void ofFrameClockTick();
uint64_t ofGetFrameNum();             // the same in update and draw of one frame
double ofGetLastFrameTime();          // seconds; 1/target on the first frame
float ofGetFrameRate();               // smoothed measured rate
void ofSetFrameRate(int fps);
int ofGetTargetFrameRate();
void ofResetFrameClock();

// The run loop's frame limiter. After each frame it says how long to wait so that frames
// begin at the target rate; its schedule is kept on the installed time source, so tests
// drive it with an ofManualClock. A frame that ends late is made up by the next few
// frames (shorter or no waits), so the rate holds on average; more than four periods
// behind, the schedule starts again from now instead of racing to catch up.
class ofFramePacer {
public:
    // Starts the schedule: the next frame may begin at once.
    void start(uint64_t nowMicros);
    // Microseconds to wait after a frame that ended at nowMicros, for a target of `fps`
    // frames a second; 0 without a target (fps <= 0) or while behind the schedule.
    uint64_t waitAfterFrame(uint64_t nowMicros, int fps);

private:
    uint64_t deadlineNanos_ = 0;   // when the next frame may begin
};
