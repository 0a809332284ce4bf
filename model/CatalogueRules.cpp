// The keep test and the end id of the last decade item.
#include "CatalogueRules.h"

#include <cstdio>

#include "ofUtils.h"

namespace catalogue {

bool passesKeepTest(std::string_view comment, double apogee) {
    if (!comment.empty() && comment.substr(0, 9) != "DOCKED TO") return false;
    return apogee > 0;
}

std::string endIdAfter(const std::string& lastId) {
    const int year = ofToInt(lastId.substr(0, 4));
    char id[32];
    std::snprintf(id, sizeof id, "%04d-001AAA", year + 1);
    return id;
}

}  // namespace catalogue
