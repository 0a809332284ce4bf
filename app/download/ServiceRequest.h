#pragma once
// One fetch as the service receives it: the service address setting, the login form
// and curl's arguments. Nothing here touches the disk.
#include <cstdint>
#include <string>
#include <vector>

#include "AnswerLimits.h"

namespace download {

constexpr const char* kDefaultServiceUrl = "https://www.space-track.org";
constexpr const char* kLoginPath = "/ajaxauth/login";
constexpr const char* kSatcatQueryPath =
    "/basicspacedata/query/class/satcat/DECAY/null-val/CURRENT/Y/orderby/OBJECT_ID";
constexpr const char* kTleQueryPath =
    "/basicspacedata/query/class/gp/EPOCH/%3Enow-30/orderby/OBJECT_ID/format/json";

// The service address from the SPACETRACK_URL setting (nullptr or "" for the
// default): an https:// address with a host, without a trailing slash.
struct ServiceAddress {
    bool ok = false;
    std::string base;    // "https://host[:port][/prefix]"
    std::string error;   // one line, when not ok
};
ServiceAddress serviceAddressFromSetting(const char* setting);

// Form encoding of one value: letters, digits and "-._~" stay, every other byte
// becomes %XX, so "&", "=", "+" and "%" reach the service intact.
std::string formEncode(const std::string& value);
// "identity=<e-mail>&password=<password>", both encoded, neither shortened.
std::string loginFormBody(const std::string& email, const std::string& password);

// curl's arguments (argv[0] "curl" first): the login post with the body read from
// standard input, its reply with its headers into loginReplyPath, then --next the query
// with the session cookie, its body on standard output. An HTTP error on either ends curl
// (exit 22) with the answer's body kept, so its text can be read; a transfer slower than
// kSlowestBytesPerSecond for stallSeconds ends it too (exit 28). The body never appears
// here, and nothing here turns certificate verification off. With headersPath, the
// query's answer headers are written there (-D) for its status. An answer that announces
// more than largestAnswer bytes ends curl (exit 63).
std::vector<std::string> curlArguments(const std::string& base, const std::string& queryPath,
                                       const std::string& cookieJar, const std::string& loginReplyPath,
                                       int stallSeconds = kDefaultStallSeconds, const std::string& headersPath = "",
                                       uint64_t largestAnswer = kLargestAnswerBytes);

}  // namespace download
