#pragma once
// What a download may take: the largest answer kept, and the slowest transfer waited on.
#include <cstdint>
#include <string>

#include "CatalogueDocuments.h"

namespace download {

// The largest answer kept, 1 GB: about 50 times the largest real answer. curl refuses an
// answer that announces more (--max-filesize, exit 63), and the child's file size limit
// stops curl (SIGXFSZ) when one grows past it unannounced; the document reader refuses a
// longer file unread. LUMORA_ANSWER_LIMIT_BYTES sets another limit (a whole number of
// bytes from 1 to 2^50), for tests only.
constexpr uint64_t kLargestAnswerBytes = catalogue::kLargestDocumentBytes;
constexpr const char* kAnswerLimitSetting = "LUMORA_ANSWER_LIMIT_BYTES";
constexpr int kCurlExitTooLarge = 63;
uint64_t answerLimitFromSetting(const char* setting);
// The limit in force (the setting from the environment).
uint64_t answerLimit();
// "The service's answer is larger than 1 GB and was not kept.", with the limit in words.
std::string answerTooLargeReason(uint64_t limit = answerLimit());
// Said when a file size limit lower than the answer limit was in force already (set by
// ulimit -f) and the answer met it: "The answer reached this program's file size limit
// (10 MB, set by ulimit -f) and was not kept."
std::string fileSizeLimitReason(uint64_t limit);
// "1 GB", "64 kB", "1000 bytes": a size in the largest unit that divides it.
std::string sizeInWords(uint64_t bytes);

// A transfer slower than 1 kB/s for a minute is ended: a working link always moves more,
// and a service that trickles would otherwise keep the download going for ever.
// LUMORA_STALL_SECONDS shortens the minute (a whole number from 1 to 3600), for tests only.
constexpr int kSlowestBytesPerSecond = 1024;
constexpr const char* kStallSecondsSetting = "LUMORA_STALL_SECONDS";
constexpr int kDefaultStallSeconds = 60;
int stallSecondsFromSetting(const char* setting);

}  // namespace download
