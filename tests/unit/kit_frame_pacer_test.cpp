// The run loop's frame limiter on a manual clock: the waits it asks for after each
// frame, and the frame rate a loop that sleeps exactly those waits reaches, whatever
// each frame's work costs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ofClock.h"

namespace {

// A loop as the kit runs it, on a clock that only moves when told: each frame costs
// work(frame) microseconds, then the loop sleeps what the pacer asks.
struct PacedLoop {
    ofManualClock clock;
    ofFramePacer pacer;
    std::vector<uint64_t> starts;   // when each frame began
    std::vector<uint64_t> waits;    // what the pacer asked after each frame

    PacedLoop() {
        clock.micros = 7'000'000;
        pacer.start(clock.micros);
    }
    void run(int frames, const std::function<uint64_t(int)>& work, const std::function<int(int)>& fps) {
        for (int f = 0; f < frames; ++f) {
            const int k = (int)starts.size();
            starts.push_back(clock.micros);
            clock.micros += work(k);
            const uint64_t wait = pacer.waitAfterFrame(clock.micros, fps(k));
            waits.push_back(wait);
            clock.micros += wait;
        }
    }
    // Frames begun in [from, to) microseconds after the first one.
    int framesBetween(uint64_t from, uint64_t to) const {
        int n = 0;
        for (uint64_t s : starts) n += s - starts.front() >= from && s - starts.front() < to;
        return n;
    }
};

TEST(KitFramePacer, TheTargetRateHoldsWhateverEachFrameCosts) {
    struct Case {
        const char* name;
        int fps;
        uint64_t workMicros;
        int framesInTenSeconds;
    };
    const Case cases[] = {
        {"light frames at 60", 60, 1'000, 600},
        {"frames of most of a period at 60", 60, 16'000, 600},
        {"light frames at 30", 30, 2'000, 300},
        {"frames slower than the target run back to back", 60, 25'000, 400},
        {"light frames at 144", 144, 500, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacedLoop loop;
        loop.run(2 * c.framesInTenSeconds, [&](int) { return c.workMicros; }, [&](int) { return c.fps; });
        EXPECT_NEAR(loop.framesBetween(0, 10'000'000), c.framesInTenSeconds, 1);
        const uint64_t period = 1'000'000 / (uint64_t)c.fps;
        for (size_t k = 0; k < loop.waits.size(); ++k) {
            // A frame never waits longer than what is left of its period, nor sleeps when late.
            if (c.workMicros >= period) ASSERT_EQ(loop.waits[k], 0u) << "frame " << k;
            else ASSERT_LE(loop.waits[k] + c.workMicros, period + 1) << "frame " << k;
        }
    }
}

TEST(KitFramePacer, NoTargetMeansNoWait) {
    PacedLoop loop;
    loop.run(50, [](int) { return 3'000; }, [](int) { return 0; });
    for (uint64_t w : loop.waits) EXPECT_EQ(w, 0u);
    // A target set later paces from then on, without a burst to make up the time before.
    loop.run(120, [](int) { return 1'000; }, [](int) { return 60; });
    const uint64_t t0 = loop.starts[50];
    int early = 0;
    for (size_t k = 51; k < loop.starts.size(); ++k) early += loop.starts[k] - loop.starts[k - 1] < 16'000;
    EXPECT_LE(early, 1) << "frames right after the target was set were not paced";
    EXPECT_NEAR((double)(loop.starts.back() - t0), 119 * 1e6 / 60, 17'000);
}

TEST(KitFramePacer, ALateFrameIsMadeUpAndALongStallRestartsTheSchedule) {
    struct Case {
        const char* name;
        uint64_t slowFrameMicros;   // frame 30 costs this; the others 1 ms
        bool madeUp;                // the frames after it catch up to the schedule
    };
    const Case cases[] = {
        {"two periods late", 2 * 16'667 + 1'000, true},
        {"just under four periods late", 4 * 16'667 - 2'000, true},
        {"a stall of a fifth of a second", 200'000, false},
        {"a stall of two seconds", 2'000'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacedLoop loop;
        loop.run(240, [&](int k) { return k == 30 ? c.slowFrameMicros : 1'000; }, [](int) { return 60; });
        const uint64_t period = 1'000'000 / 60;
        // Frames after the slow one that begin back to back (no wait before them).
        int quick = 0;
        for (size_t k = 32; k < 40; ++k) quick += loop.starts[k] - loop.starts[k - 1] < period / 2;
        if (c.madeUp) {
            EXPECT_GE(quick, 1);
            // On schedule again: frame k begins k periods after the first.
            EXPECT_NEAR((double)(loop.starts[120] - loop.starts[0]), 120.0 * 1e6 / 60, 2.0);
        } else {
            EXPECT_EQ(quick, 0) << "no burst of frames after a long stall";
            // Paced from the stall's end on: one period apart.
            for (size_t k = 32; k < 240; ++k)
                ASSERT_NEAR((double)(loop.starts[k] - loop.starts[k - 1]), 1e6 / 60, 1.0) << "frame " << k;
        }
    }
}

TEST(KitFramePacer, ANewTargetTakesEffectAtTheNextFrame) {
    PacedLoop loop;
    loop.run(120, [](int) { return 2'000; }, [](int k) { return k < 60 ? 60 : 30; });
    for (size_t k = 2; k < 60; ++k) EXPECT_NEAR((double)(loop.starts[k] - loop.starts[k - 1]), 1e6 / 60, 1.0) << k;
    for (size_t k = 62; k < 120; ++k) EXPECT_NEAR((double)(loop.starts[k] - loop.starts[k - 1]), 1e6 / 30, 1.0) << k;
}

}  // namespace
