// The service address setting, the login form and curl's arguments for one fetch.
#include <algorithm>
#include <cctype>

#include "ServiceRequest.h"

namespace download {

ServiceAddress serviceAddressFromSetting(const char* setting) {
    ServiceAddress result;
    std::string address = (setting && *setting) ? setting : kDefaultServiceUrl;
    const std::string scheme = "https://";
    std::string head = address.substr(0, scheme.size());
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (head != scheme) {
        result.error = "SPACETRACK_URL must be an https:// address.";
        return result;
    }
    for (unsigned char c : address) {
        if (c <= 0x20 || c >= 0x7f || c == '?' || c == '#' || c == '"' || c == '\\') {
            result.error = "SPACETRACK_URL is not a valid address.";
            return result;
        }
    }
    address.replace(0, scheme.size(), scheme);
    while (address.size() > scheme.size() && address.back() == '/') address.pop_back();
    const std::string host = address.substr(scheme.size(), address.find('/', scheme.size()) - scheme.size());
    if (host.empty() || host[0] == ':' || host.find('@') != std::string::npos) {
        result.error = "SPACETRACK_URL must name a host (https://host).";
        return result;
    }
    // One host, as written: a name or an IPv4 address, or an IPv6 address in brackets,
    // then an optional port; nothing anywhere that curl would read as a list or a range
    // of addresses (its braces and brackets), or that no address holds.
    const size_t colon = host[0] == '[' ? host.find("]:") + (host.find("]:") == std::string::npos ? 0 : 1)
                                         : host.find(':');
    const std::string name = host.substr(0, colon), port = colon == std::string::npos ? "" : host.substr(colon + 1);
    const bool isIpv6 = name.size() > 2 && name.front() == '[' && name.back() == ']' &&
                        name.find_first_not_of("0123456789abcdefABCDEF:.", 1) == name.size() - 1;
    const bool isName = name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
                        std::string::npos;
    const bool isPort = colon == std::string::npos ||
                        (!port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos);
    const size_t odd = address.find_first_of("{}[]|^<>`", scheme.size() + (isIpv6 ? name.size() : 0));
    if (!(isIpv6 || isName) || !isPort || odd != std::string::npos) {
        result.error = "SPACETRACK_URL is not one address that curl takes as written" +
                       (odd != std::string::npos ? " (it holds \"" + std::string(1, address[odd]) + "\")" : std::string()) +
                       ": give https://host[:port][/path].";
        return result;
    }
    result.ok = true;
    result.base = address;
    return result;
}

std::string formEncode(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string loginFormBody(const std::string& email, const std::string& password) {
    return "identity=" + formEncode(email) + "&password=" + formEncode(password);
}


std::vector<std::string> curlArguments(const std::string& base, const std::string& queryPath,
                                       const std::string& cookieJar, const std::string& loginReplyPath,
                                       int stallSeconds, const std::string& headersPath, uint64_t largestAnswer) {
    // Options of one transfer; --next resets them, so the query gets them again. An
    // HTTP error fails the transfer but keeps its body, which holds the service's
    // reason (the rate limit, for one); a transfer that stays below the slowest rate for
    // the stall time is ended rather than waited on for ever.
    // --globoff: the address is taken as written, never as a list or range of addresses.
    const std::vector<std::string> each = {"--globoff", "--proto", "=https", "--connect-timeout", "30",
                                           "--speed-limit", std::to_string(kSlowestBytesPerSecond), "--speed-time", std::to_string(stallSeconds),
                                           "--max-filesize", std::to_string(largestAnswer),
                                           "--fail-with-body", "-c", cookieJar, "-b", cookieJar};
    // -q first: no curlrc of the user can add options (such as one that skips the
    // certificate check). --fail-early: a login answered with an error sends no query.
    std::vector<std::string> args = {"curl", "-q", "--fail-early"};
    args.insert(args.end(), each.begin(), each.end());
    // -i: the login reply starts with its headers, whose status tells a redirect apart.
    args.insert(args.end(), {"--data-binary", "@-", "-i", "-o", loginReplyPath, base + kLoginPath, "--next"});
    args.insert(args.end(), each.begin(), each.end());
    if (!headersPath.empty()) args.insert(args.end(), {"-D", headersPath});
    args.push_back(base + queryPath);
    return args;
}
}  // namespace download
