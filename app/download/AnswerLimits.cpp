// The limits a download keeps to: the largest answer, and the slowest transfer.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "AnswerLimits.h"

namespace download {

// Any character after the digits, an overflow (errno set) or a value outside 1..3600 falls back to
// the default: "90" gives 90, while "90s" and "0" give kDefaultStallSeconds.
int stallSecondsFromSetting(const char* setting) {
    if (!setting || !*setting) return kDefaultStallSeconds;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(setting, &end, 10);
    if (errno != 0 || *end != '\0' || seconds < 1 || seconds > 3600) return kDefaultStallSeconds;
    return (int)seconds;
}

// Only digits pass, so a sign, which strtoull would accept and negate, is refused up front; an
// overflow or a value outside 1..2^50 gives kLargestAnswerBytes.
uint64_t answerLimitFromSetting(const char* setting) {
    if (!setting || !*setting) return kLargestAnswerBytes;
    for (const char* c = setting; *c; ++c)
        if (*c < '0' || *c > '9') return kLargestAnswerBytes;
    errno = 0;
    const unsigned long long bytes = std::strtoull(setting, nullptr, 10);
    if (errno != 0 || bytes < 1 || bytes > (1ull << 50)) return kLargestAnswerBytes;
    return bytes;
}

// Reads the environment on every call, so a changed setting counts from the next call.
uint64_t answerLimit() { return answerLimitFromSetting(std::getenv(kAnswerLimitSetting)); }

std::string sizeInWords(uint64_t bytes) {
    const std::pair<uint64_t, const char*> units[] = {{1ull << 30, " GB"}, {1ull << 20, " MB"}, {1ull << 10, " kB"}};
    // Units go largest first: 3145728 bytes prints "3 MB", 1536 prints "1536 bytes", and 0 divides
    // every unit, giving "0 GB".
    for (const auto& unit : units)
        if (bytes % unit.first == 0) return std::to_string(bytes / unit.first) + unit.second;
    return std::to_string(bytes) + " bytes";
}

std::string answerTooLargeReason(uint64_t limit) {
    return "The service's answer is larger than " + sizeInWords(limit) + " and was not kept.";
}

std::string fileSizeLimitReason(uint64_t limit) {
    return "The answer reached this program's file size limit (" + sizeInWords(limit) +
           ", set by ulimit -f) and was not kept.";
}

}  // namespace download
