#pragma once
// Reading the catalogue document: the keep test and the id that closes the last
// decade item. Both read entries through the safe accessors, so an entry that is
// not an object, or a member that is null, a number, an array or an object, is
// read like any other (missing text is "").
#include <string>

#include <json/json.h>

namespace catalogue {

// An entry counts when its "COMMENT" is empty or begins with "DOCKED TO" and its
// "APOGEE" reads as a number above 0.
bool passesKeepTest(const Json::Value& entry);

// The designator just past the year of `lastId`: that year plus one, four digits,
// then "-001AAA" (a year that does not read as a number counts as 0).
std::string endIdAfter(const std::string& lastId);

}  // namespace catalogue
