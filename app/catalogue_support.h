#pragma once
// The id that closes the last decade item of the record pass.
#include <string>

namespace catalogue {

// The designator just past the year of `lastId`: that year plus one, four digits,
// then "-001AAA" (a year that does not read as a number counts as 0).
std::string endIdAfter(const std::string& lastId);

}  // namespace catalogue
