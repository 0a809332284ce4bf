#pragma once
// Widening of ring items too narrow to see or click, keeping the ring's end at its limit.
#include <vector>

struct RingSpacingResult {
    float overflow = 0;        // how far the widened end went past the limit (radians)
    float largestGap = 0;      // the widest raw item (radians)
    int reducedFrom = -1;      // the first boundary pulled back by the overflow, -1 none
    bool compressed = false;   // the overflow did not fit the largest item: scaled instead
};

// boundaries: the ring's boundary angles (radians), adjusted in place; raw: the same
// boundaries as first computed; limitDeg: where the ring must end. An item narrower
// than 1 degree becomes 2 degrees wide, a boundary overtaken by that widening moves
// on by its item's raw width, and the overflow is taken back from the largest item
// and everything after it. When the overflow is as large as that item, the ring is
// compressed proportionally from its first boundary instead, so the boundaries stay
// increasing and end at the limit.
RingSpacingResult adjustRingSpacing(std::vector<float>& boundaries, const std::vector<float>& raw, float limitDeg);
