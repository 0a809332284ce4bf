// Number conversions, maths helpers, time stamps, the data path, whole-file reads and logging.
#include "ofUtils.h"

#include "ofClock.h"

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>

namespace {
// Reads one value the way `stream >> value` does; a failed read leaves 0.
template <class T>
T readNumber(const std::string& s) {
    std::istringstream in(s);
    T v = 0;
    in >> v;
    return v;
}

std::string& dataRoot() {
    static std::string root = "./";
    return root;
}

std::string& dataFolderOverride() {
    static std::string folder;
    return folder;
}

// The folder of the running executable, "" when the system does not tell.
const std::string& executableFolder() {
    static const std::string folder = [] {
        boost::system::error_code ec;
        const boost::filesystem::path exe = boost::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : exe.parent_path().string();
    }();
    return folder;
}

// `relative` appended to `base` part by part, leaving out "." parts and empty ones, so
// "./" and "." add nothing; ".." is kept, as the file system decides what it means.
std::string joinPath(const std::string& base, const std::string& relative) {
    std::string out = base;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!out.empty() && out.back() != '/') out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

// A relative folder taken from the working directory at the time of the call.
std::string absoluteFolder(const std::string& folder) {
    if (boost::filesystem::path(folder).is_absolute()) return folder;
    boost::system::error_code ec;
    const boost::filesystem::path cwd = boost::filesystem::current_path(ec);
    return ec ? folder : joinPath(cwd.string(), folder);
}
}  // namespace

int ofToInt(const std::string& s) {
    // The stream saturates on overflow and gives 0 when nothing reads as a number.
    return readNumber<int>(s);
}

namespace {
// A number past the type's range ("1e999") leaves the stream failed with the largest
// value in it: that is no finite reading of the text, so it counts as 0.
template <class T>
T readFiniteNumber(const std::string& s) {
    std::istringstream in(s);
    T v = 0;
    in >> v;
    return in.fail() || !std::isfinite(v) ? T(0) : v;
}
}  // namespace

double ofToDouble(const std::string& s) { return readFiniteNumber<double>(s); }

float ofToFloat(const std::string& s) { return readFiniteNumber<float>(s); }

float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp) {
    if (std::fabs(inMin - inMax) < std::numeric_limits<float>::epsilon()) return outMin;
    float out = (value - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
    if (clamp) {
        if (outMax < outMin) {
            out = out < outMax ? outMax : out > outMin ? outMin : out;
        } else {
            out = out < outMin ? outMin : out > outMax ? outMax : out;
        }
    }
    return out;
}

float ofClamp(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

float ofDist(float x1, float y1, float x2, float y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

float ofDegToRad(float deg) { return (float)(deg * (OF_PI / 180.0)); }

float ofRadToDeg(float rad) { return (float)(rad * (180.0 / OF_PI)); }

std::string ofGetTimestampString() { return ofGetTimestampString("%Y-%m-%d-%H-%M-%S-%i"); }

std::string ofGetTimestampString(const std::string& format) {
    // The installed time source's calendar, so tests on a manual clock get fixed stamps.
    const int64_t micros = ofGetCalendarTimeMicros();
    int64_t wholeSeconds = micros / 1000000;
    long millis = (long)((micros % 1000000) / 1000);
    if (millis < 0) {
        millis += 1000;
        wholeSeconds -= 1;
    }
    const std::time_t secs = (std::time_t)wholeSeconds;
    std::tm local{};
    localtime_r(&secs, &local);

    // strftime knows no milliseconds: expand "%i" first, keeping "%%" for strftime.
    std::string fmt;
    fmt.reserve(format.size() + 4);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            char next = format[i + 1];
            if (next == 'i') {
                char ms[8];
                std::snprintf(ms, sizeof ms, "%03ld", millis);
                fmt += ms;
            } else {
                fmt += '%';
                fmt += next;
            }
            ++i;
        } else {
            fmt += format[i];
        }
    }
    if (fmt.empty()) return "";
    // strftime returns 0 both for an empty result and for a too small buffer: grow and retry.
    for (size_t size = 64 + fmt.size() * 4; size <= 65536; size *= 4) {
        std::string out(size, '\0');
        size_t n = std::strftime(&out[0], size, fmt.c_str(), &local);
        if (n > 0) {
            out.resize(n);
            return out;
        }
    }
    return "";
}

void ofSetDataPathRoot(const std::string& root) { dataRoot() = root; }

void ofSetDataFolder(const std::string& folder) {
    dataFolderOverride() = folder.empty() ? std::string() : absoluteFolder(folder);
}

std::string ofGetDataFolder() {
    if (!dataFolderOverride().empty()) return dataFolderOverride();
    if (const char* setting = std::getenv("LUMORA_DATA"); setting && *setting) return absoluteFolder(setting);
    // Without a known executable the working directory is all there is.
    return executableFolder().empty() ? std::string() : joinPath(executableFolder(), "data");
}

std::string ofToDataPath(const std::string& path) {
    if (boost::filesystem::path(path).is_absolute()) return path;
    const std::string& root = dataRoot();
    const std::string base = boost::filesystem::path(root).is_absolute() ? root : joinPath(ofGetDataFolder(), root);
    return joinPath(base, path);
}

ofFileRead ofReadRegularFile(const std::string& path, std::string& bytes, std::string& problem) {
    bytes.clear();
    problem.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st;
        if (err == ENOENT && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            problem = path + " is a link to a file that does not exist.";
            return ofFileRead::NotRegular;
        }
        if (err == ENOENT || err == ENOTDIR) return ofFileRead::Missing;
        if (err == ELOOP) {
            problem = path + " is a link that leads round in a loop.";
            return ofFileRead::NotRegular;
        }
        // A socket cannot be opened at all (ENXIO).
        if (err == ENXIO || (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
            problem = path + " is not a regular file.";
            return ofFileRead::NotRegular;
        }
        problem = "cannot open " + path + ": " + std::strerror(err);
        return ofFileRead::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0) {
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return ofFileRead::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = path + " is not a regular file.";
        return ofFileRead::NotRegular;
    }
    // Read to the end rather than to the size fstat gave: the file may change meanwhile.
    size_t used = 0;
    bytes.resize((size_t)std::max<off_t>(st.st_size, 0) + 1);   // one more: the end shows in the same pass
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, &bytes[used], bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = "cannot read " + path + ": " + std::strerror(errno);
            bytes.clear();
            return ofFileRead::Failed;
        }
        if (n == 0) break;
        used += (size_t)n;
    }
    bytes.resize(used);
    return ofFileRead::Read;
}

namespace {
void logLine(const char* level, const std::string& module, const std::string& message) {
    std::cerr << "[ " << level << " ] ";
    if (!module.empty()) std::cerr << module << ": ";
    std::cerr << message << std::endl;
}
}  // namespace

void ofLogError(const std::string& module, const std::string& message) { logLine("error", module, message); }

void ofLogWarning(const std::string& module, const std::string& message) { logLine("warning", module, message); }

std::string ofToShortestString(double v) {
    if (!std::isfinite(v)) return "";
    char buf[40];
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}
