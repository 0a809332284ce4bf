#pragma once
// The credentials file "auth.json", read for one child and wiped after use.
#include <string>

namespace download {

constexpr const char* kCredentialsFile = "auth.json";
// An auth.json longer than this is not a credentials file.
constexpr long kLargestCredentialsFile = 64 * 1024;

// `problem` is the one line that stops the download ("" when email and password are
// there); `warning` is set when the file is readable by group or others, which still works.
struct Credentials {
    std::string email, password;
    std::string problem;
    std::string warning;
    void scrub();   // overwrites the secrets before they are released
};
// Opened without blocking and without following a link; only a regular file is read.
Credentials readCredentials(const std::string& path);

// Writes over a string's bytes before it is released (the form body holds the password).
void scrub(std::string& s);

}  // namespace download
