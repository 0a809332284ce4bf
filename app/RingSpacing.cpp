// The spacing of ring items too narrow to see or click (RingSpacing.h).
#include "RingSpacing.h"

#include <algorithm>

#include "ofUtils.h"

RingSpacingResult adjustRingSpacing(std::vector<float>& a, const std::vector<float>& raw, float limitDeg) {
    RingSpacingResult res;
    const size_t n = std::min(a.size(), raw.size());
    if (n == 0) return res;
    const float oneDeg = ofDegToRad(1), twoDeg = ofDegToRad(2), limit = ofDegToRad(limitDeg);

    std::vector<float> gaps;
    gaps.reserve(n);
    float prevAdjusted = 0, prevRaw = 0;
    for (size_t k = 0; k < n; ++k) {
        float gap = k > 0 ? raw[k] - prevRaw : 0.0f;
        gaps.push_back(gap);
        if (gap < oneDeg) {
            if (k > 0) a[k] = prevAdjusted + twoDeg;
        } else if (a[k] < prevAdjusted || a[k] - prevAdjusted < oneDeg) {
            // Overtaken by the widening before it: keep the item's raw width.
            a[k] = ((raw[k] - prevRaw) + (prevAdjusted - a[k])) + a[k];
        }
        prevAdjusted = a[k];
        prevRaw = raw[k];
    }
    res.overflow = prevAdjusted - limit;

    size_t largest = 0;
    for (size_t k = 1; k < n; ++k)
        if (gaps[k] > gaps[largest]) largest = k;
    res.largestGap = gaps[largest];

    // The first gap that agrees with the largest in its first four written characters.
    const std::string m = ofToString(res.largestGap).substr(0, 4);
    size_t from = n;
    for (size_t k = 0; k < n; ++k) {
        if (ofToString(gaps[k]).substr(0, 4) == m) {
            from = k;
            break;
        }
    }
    if (from == n || res.overflow == 0) return res;

    const float width = from > 0 ? a[from] - a[from - 1] : 0.0f;
    if (res.overflow > 0 && (from == 0 || width <= res.overflow)) {
        // Taking the overflow from one item would reverse it: scale the whole ring.
        const float start = a[0], end = a[n - 1];
        if (end > start && limit > start) {
            const double scale = (double(limit) - start) / (double(end) - start);
            for (size_t k = 1; k < n; ++k) a[k] = float(start + (double(a[k]) - start) * scale);
            a[n - 1] = limit;
        }
        res.compressed = true;
        return res;
    }
    for (size_t k = from; k < n; ++k) a[k] -= res.overflow;
    res.reducedFrom = (int)from;
    return res;
}
