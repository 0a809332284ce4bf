#pragma once
// Waiting on what another process or thread does: `done` is asked again and again, a short
// pause apart, until it holds or the time-out (generous, for a busy two-core machine)
// has passed. True when it held. The one place the tests pace such a poll.
#include <chrono>
#include <functional>
#include <thread>

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}
