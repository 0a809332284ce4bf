// The credentials file, read for one child without blocking and without keeping it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "Credentials.h"
#include "FetchFailure.h"
#include "ofScopedGuards.h"
#include "ofxJSONElement.h"

namespace download {

void Credentials::scrub() {
    download::scrub(email);
    download::scrub(password);
}

namespace {
// "(line L, column C)" from jsoncpp's first "* Line L, Column C" mark, or "".
std::string parseErrorPlace(const std::string& errors) {
    int line = 0, column = 0;
    const size_t at = errors.find("Line ");
    if (at == std::string::npos || std::sscanf(errors.c_str() + at, "Line %d, Column %d", &line, &column) != 2)
        return "";
    return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}
}  // namespace

Credentials readCredentials(const std::string& path) {
    Credentials result;
    const std::string name = kCredentialsFile;
    const std::string needs = name + " needs an \"email\" and a \"password\".";
    // Without blocking: a FIFO or a device in its place must not hold the frame thread.
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        const int saved = errno;
        struct stat link, target;
        const bool isLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        if (saved == ENOENT && isLink) result.problem = name + " is a link to a file that does not exist.";
        else if (saved == ELOOP) result.problem = name + " is a link that leads round in a loop.";
        else if (saved == ENOENT) result.problem = needs;   // no file: the first start
        // A socket cannot be opened (ENXIO); anything else that is there is named as it is.
        else if (saved == ENXIO || (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)))
            result.problem = name + " is not a regular file.";
        else {
            errno = saved;
            result.problem = systemError("Cannot read " + name);
        }
        return result;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.problem = name + " is not a regular file.";
        return result;
    }
    if (st.st_size > kLargestCredentialsFile) {
        result.problem = name + " is larger than 64 kB.";
        return result;
    }
    // Like ssh with a key file: a secret others can read is worth a word, not a refusal.
    if (st.st_mode & (S_IRGRP | S_IROTH)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "0%03o", (unsigned)(st.st_mode & 0777));
        result.warning = "Warning: " + name + " is readable by other users (mode " + mode +
                         "); set its mode to 0600 (chmod 600 " + name + ").";
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        // A file that grew after fstat is read no further than the limit.
        if (n > 0 && text.size() + (size_t)n > (size_t)kLargestCredentialsFile) {
            result.problem = name + " is larger than 64 kB.";
            break;
        }
        if (n > 0) {
            text.append(buffer, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    std::fill(buffer, buffer + sizeof buffer, '\0');
    if (!result.problem.empty()) {
        std::fill(text.begin(), text.end(), '\0');
        return result;
    }

    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["rejectDupKeys"] = false;   // valid JSON; the last value counts
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        parsed = false;
    }
    std::fill(text.begin(), text.end(), '\0');
    if (!parsed) {
        result.problem = name + " is not valid JSON" + parseErrorPlace(errors) + ".";
        return result;
    }
    result.email = ofxJsonText(root, "email");
    result.password = ofxJsonText(root, "password");
    root = Json::Value();
    if (result.email.empty() || result.password.empty()) {
        result.scrub();
        result.problem = needs;
    }
    return result;
}

void scrub(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace download
