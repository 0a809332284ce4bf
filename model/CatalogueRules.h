#pragma once
// Two rules of reading the catalogue: which entries are kept, and the id that closes
// the last decade item of the record pass.
#include <string>
#include <string_view>

namespace catalogue {

// The keep test: the entry's "COMMENT" text is empty or begins with "DOCKED TO", and
// its "APOGEE" reads as a number above 0.
bool passesKeepTest(std::string_view comment, double apogee);

// The designator just past the year of `lastId`: that year plus one, four digits,
// then "-001AAA" (a year that does not read as a number counts as 0).
std::string endIdAfter(const std::string& lastId);

}  // namespace catalogue
