// Tween formulas, delay, exact end value and completion, on a manual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "ofClock.h"
#include "ofxTween.h"

namespace {

class TweenTest : public testing::Test {
protected:
    void SetUp() override {
        clock.micros = 5'000'000;   // not zero, so a start time of 0 would show
        // The manual clock becomes the time source, so only advanceMillis moves time. A tween
        // takes its start from this clock when its parameters are set.
        ofSetTimeSource(&clock);
    }
    void TearDown() override { ofSetTimeSource(nullptr); }
    ofManualClock clock;
    ofxEasingLinear linear;
    ofxEasingSine sine;
};

const double kPi = 3.14159265358979323846;

struct FormulaCase {
    bool isSine;
    int type;
    unsigned elapsedMs;
    double expected;   // for 20 -> 120 over 1000 ms
};

TEST_F(TweenTest, FormulasOfEachEasingAndType) {
    auto sineIn = [](double t) { return 20 + 100 - 100 * std::cos(t / 1000 * kPi / 2); };
    auto sineOut = [](double t) { return 20 + 100 * std::sin(t / 1000 * kPi / 2); };
    auto sineInOut = [](double t) { return 20 - 100 / 2.0 * (std::cos(kPi * t / 1000) - 1); };
    const FormulaCase cases[] = {
        {false, 0, 250, 45}, {false, 1, 250, 45}, {false, 2, 600, 80},
        {true, 0, 250, sineIn(250)}, {true, 0, 800, sineIn(800)},
        {true, 1, 250, sineOut(250)}, {true, 1, 800, sineOut(800)},
        {true, 2, 250, sineInOut(250)}, {true, 2, 500, 70}, {true, 2, 900, sineInOut(900)},
        {true, 0, 0, 20}, {true, 1, 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.isSine ? "sine" : "linear") << " type " << c.type << " at "
                                        << c.elapsedMs);
        ofxTween tween;
        // Both easings are cast to the base reference so the conditional has a single type.
        ofxEasing& easing = c.isSine ? (ofxEasing&)sine : (ofxEasing&)linear;
        tween.setParameters(1, easing, c.type, 20, 120, 1000, 0);
        // Each case builds a new tween at the clock's current time, so advancing by elapsedMs
        // makes that the elapsed time even though the clock keeps running across cases.
        clock.advanceMillis(c.elapsedMs);
        EXPECT_NEAR(tween.update(), c.expected, 1e-3);
        EXPECT_FALSE(tween.isCompleted());
    }
}

TEST_F(TweenTest, DelayHoldsTheStartValue) {
    ofxTween tween;
    tween.setParameters(1, sine, ofxTween::easeOut, 228, 80, 250, 250);
    EXPECT_FLOAT_EQ(tween.update(), 228);
    clock.advanceMillis(249);
    EXPECT_FLOAT_EQ(tween.update(), 228);
    // That is 375 ms from the start, 125 ms into the 250 ms run. Easing out gives 228 + (80 -
    // 228)·sin(π/4).
    clock.advanceMillis(126);   // half way through the run after the delay
    EXPECT_NEAR(tween.update(), 228 - 148 * std::sin(kPi / 4), 1e-3);
    clock.advanceMillis(125);   // delay + duration
    // At exactly delay plus duration the value equals the target and the tween is complete.
    EXPECT_EQ(tween.update(), 80.0f);
    EXPECT_TRUE(tween.isCompleted());
}

TEST_F(TweenTest, EndValueIsExactAndCompletionNeedsAnUpdate) {
    // Values whose eased end would not round back to the target exactly.
    const float ends[][2] = {{0.1f, 0.7f}, {4.712389f, 1.2345678f}, {570, 18}, {-3.3f, 1e-3f}};
    for (const auto& e : ends) {
        for (int type = 0; type < 3; ++type) {
            ofxTween tween;
            tween.setParameters(7, sine, type, e[0], e[1], 1000, 0);
            // 999 ms is still short of the end. The next update, at 1004 ms, must return the
            // target exactly.
            clock.advanceMillis(999);
            EXPECT_NE(tween.update(), e[1]);
            clock.advanceMillis(5);
            EXPECT_FALSE(tween.isCompleted()) << "completion is set by the update that sees the end";
            EXPECT_EQ(tween.update(), e[1]);
            EXPECT_TRUE(tween.isCompleted());
            // Updates made well after completion keep returning the exact target.
            clock.advanceMillis(1000);
            EXPECT_EQ(tween.update(), e[1]);
            EXPECT_EQ(tween.getTarget(), e[1]);
        }
    }
}

TEST_F(TweenTest, DefaultTweenIsCompletedAndRestartClearsCompletion) {
    ofxTween tween;
    EXPECT_TRUE(tween.isCompleted());
    EXPECT_FALSE(tween.isRunning());
    // A default tween counts as completed and reads 0.
    EXPECT_EQ(tween.update(), 0.0f);

    tween.setParameters(3, linear, ofxTween::easeIn, 0, 10, 100, 0);
    EXPECT_FALSE(tween.isCompleted());
    EXPECT_EQ(tween.getId(), 3);
    clock.advanceMillis(100);
    EXPECT_EQ(tween.update(), 10.0f);
    EXPECT_TRUE(tween.isCompleted());

    // A restart begins at the clock's now, from the new start value.
    tween.setParameters(3, linear, ofxTween::easeIn, 10, 0, 100, 0);
    EXPECT_FALSE(tween.isCompleted());
    EXPECT_FLOAT_EQ(tween.update(), 10);
    clock.advanceMillis(50);
    EXPECT_FLOAT_EQ(tween.update(), 5);
}

TEST_F(TweenTest, ZeroDurationEndsAtTheFirstUpdateAfterTheDelay) {
    ofxTween tween;
    // With zero duration and a 10 ms delay, the start value holds until the delay ends, and the
    // first update after it gives the end value.
    tween.setParameters(1, sine, ofxTween::easeInOut, 1, 2, 0, 10);
    EXPECT_FLOAT_EQ(tween.update(), 1);
    clock.advanceMillis(10);
    EXPECT_EQ(tween.update(), 2.0f);
    EXPECT_TRUE(tween.isCompleted());
}

}  // namespace
