// The spacing adjustment of the launch-number and letter rings.
#include <gtest/gtest.h>

#include <vector>

#include "RingSpacing.h"
#include "ofUtils.h"

namespace {

std::vector<float> rad(const std::vector<float>& deg) {
    std::vector<float> r;
    for (float d : deg) r.push_back(ofDegToRad(d));
    return r;
}

std::vector<float> deg(const std::vector<float>& rad) {
    std::vector<float> r;
    for (float a : rad) r.push_back(ofRadToDeg(a));
    return r;
}

struct Case {
    const char* name;
    std::vector<float> before, after;
    float limit;
};

TEST(RingSpacing, WidensNarrowItemsAndEndsAtTheLimit) {
    const Case cases[] = {
        {"wide items stay", {8, 100, 200, 353}, {8, 100, 200, 353}, 353},
        {"two narrow items widened, taken from the largest", {8, 350, 350.5f, 351, 353}, {8, 347, 349, 351, 353}, 353},
        {"a boundary below its predecessor", {8, 5, 200, 353}, {8, 10, 200, 353}, 353},
        {"letter ring limit", {9, 9.5f, 200, 352}, {9, 11, 200, 352}, 352},
    };
    for (const Case& c : cases) {
        std::vector<float> a = rad(c.before);
        const std::vector<float> raw = a;
        adjustRingSpacing(a, raw, c.limit);
        const std::vector<float> got = deg(a);
        ASSERT_EQ(got.size(), c.after.size()) << c.name;
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.after[k], 1e-3) << c.name << " boundary " << k;
    }
}

TEST(RingSpacing, UnadjustedRingHasNoOverflow) {
    std::vector<float> a = {ofDegToRad(12), ofDegToRad(100), (float)(TWO_PI - ofDegToRad(11))};
    const std::vector<float> raw = a;
    const RingSpacingResult r = adjustRingSpacing(a, raw, 349);
    EXPECT_EQ(r.overflow, 0.0f);   // 2π − 11° and 349° are the same float
    EXPECT_EQ(a, raw);
}

TEST(RingSpacing, OverflowLargerThanTheLargestItemCompressesTheRing) {
    // 200 items of half a degree and one of 245 degrees: widening them to 2 degrees
    // overflows by 300 degrees, more than the largest item could give back.
    std::vector<float> d;
    for (int k = 0; k <= 200; ++k) d.push_back(8 + 0.5f * k);
    d.push_back(353);
    std::vector<float> a = rad(d);
    const std::vector<float> raw = a;
    const RingSpacingResult r = adjustRingSpacing(a, raw, 353);
    EXPECT_TRUE(r.compressed);
    EXPECT_GT(r.overflow, ofDegToRad(245));
    EXPECT_FLOAT_EQ(a.front(), ofDegToRad(8));
    EXPECT_FLOAT_EQ(a.back(), ofDegToRad(353));
    for (size_t k = 1; k < a.size(); ++k) EXPECT_GT(a[k], a[k - 1]) << "boundary " << k;
}

TEST(RingSpacing, LargestGapIsMatchedOnItsFirstFourWrittenCharacters) {
    // Gaps of 0.2618 and 0.26345 rad both begin "0.26": the earlier one takes the overflow.
    // The narrow items at the end push the last boundary past the limit.
    const float b1 = 0.14f + 0.2618f, b2 = b1 + 0.26345f, b3 = b2 + 0.001f;
    std::vector<float> a = {0.14f, b1, b2, b3, b3 + 0.02f};
    const std::vector<float> raw = a;
    const RingSpacingResult r = adjustRingSpacing(a, raw, ofRadToDeg(raw.back()));
    EXPECT_EQ(r.reducedFrom, 1);
    EXPECT_NEAR(a.back(), raw.back(), 1e-6);
}

TEST(RingSpacing, EmptyAndMismatchedListsAreLeftAlone) {
    std::vector<float> a;
    EXPECT_EQ(adjustRingSpacing(a, {}, 353).reducedFrom, -1);
    std::vector<float> b = {0.1f, 0.2f};
    adjustRingSpacing(b, {0.1f}, 353);   // only the first boundary has a raw value
    EXPECT_FLOAT_EQ(b[1], 0.2f);
}

}  // namespace
