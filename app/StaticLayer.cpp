// The kept layers' key comparisons (StaticLayer.h).
#include "StaticLayer.h"

#include <algorithm>
#include <iterator>
#include <tuple>

bool operator==(const StaticLayerKey& a, const StaticLayerKey& b) {
    // The bindings must name every member of the key: one more member fails to compile
    // until it is compared here as well.
    const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21,
                 a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37, a38, a39] = a;
    const auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15, b16, b17, b18, b19, b20, b21,
                 b22, b23, b24, b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36, b37, b38, b39] = b;
    return std::tie(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                    a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37, a38,
                    a39) ==
           std::tie(b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15, b16, b17, b18, b19, b20,
                    b21, b22, b23, b24, b25, b26, b27, b28, b29, b30, b31, b32, b33, b34, b35, b36, b37, b38,
                    b39);
}

bool operator==(const GlobeLayerKey& a, const GlobeLayerKey& b) {
    // As above: one more member fails to compile until it is compared here.
    const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12] = a;
    const auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12] = b;
    return a1 == b1 && std::equal(std::begin(a2.m), std::end(a2.m), std::begin(b2.m)) && a3.x == b3.x &&
           a3.y == b3.y && a3.z == b3.z &&
           std::tie(a4, a5, a6, a7, a8, a9, a10, a11, a12) == std::tie(b4, b5, b6, b7, b8, b9, b10, b11, b12);
}

namespace {
bool samePass(const ObjectPass& a, const ObjectPass& b) {
    // As above, for a pass and its hover keys.
    const auto& [a1, a2, a3, a4, a5, a6, a7] = a;
    const auto& [b1, b2, b3, b4, b5, b6, b7] = b;
    const auto& [k1, k2, k3, k4, k5] = a7;
    const auto& [l1, l2, l3, l4, l5] = b7;
    return std::tie(a1, a2, a3, a4, a5, a6) == std::tie(b1, b2, b3, b4, b5, b6) &&
           std::tie(k1, k2, k3, k4) == std::tie(l1, l2, l3, l4) && std::equal(std::begin(k5), std::end(k5), std::begin(l5));
}
}  // namespace

bool operator==(const ObjectPasses& a, const ObjectPasses& b) {
    const auto& [a1, a2, a3] = a;
    const auto& [b1, b2, b3] = b;
    return std::equal(a1.begin(), a1.end(), b1.begin(), b1.end(), samePass) && std::tie(a2, a3) == std::tie(b2, b3);
}

bool operator==(const OverGlobeKey& a, const OverGlobeKey& b) {
    const auto& [a1, a2, a3] = a;
    const auto& [b1, b2, b3] = b;
    return std::tie(a1, a2, a3) == std::tie(b1, b2, b3);
}
