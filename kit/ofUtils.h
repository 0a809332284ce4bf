#pragma once
// Conversions, maths helpers, time, logging, the data path and whole files read without blocking.
#include <cstdint>
#include <sstream>
#include <string>

// Stream semantics, never throwing: "" and "abc" give 0, "12abc" gives 12, " 7" gives 7,
// "nan"/"inf" give 0, and so does a number past the type's range ("1e999"): no NaN,
// infinity or saturated value comes out of a text.
int ofToInt(const std::string& s);
double ofToDouble(const std::string& s);
float ofToFloat(const std::string& s);

// Default stream format: six significant digits for floating point.
template <class T>
std::string ofToString(const T& v) {
    std::ostringstream o;
    o << v;
    return o.str();
}
// Fixed number of decimals.
template <class T>
std::string ofToString(const T& v, int precision) {
    std::ostringstream o;
    o.setf(std::ios::fixed);
    o.precision(precision);
    o << v;
    return o.str();
}

// The shortest decimal text that reads back as the same double ("" for NaN and infinity).
std::string ofToShortestString(double v);

// Unclamped linear map; returns outMin when the input range is empty.
float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp = false);
float ofClamp(float v, float lo, float hi);
float ofDist(float x1, float y1, float x2, float y2);
float ofDegToRad(float deg);
float ofRadToDeg(float rad);
constexpr double OF_PI = 3.14159265358979323846;
constexpr double TWO_PI = 6.28318530717958647693;
constexpr double HALF_PI = 1.57079632679489661923;

// Local time "%Y-%m-%d-%H-%M-%S-%i" (milliseconds), or with a strftime format.
std::string ofGetTimestampString();
std::string ofGetTimestampString(const std::string& format);

// Data root: relative paths resolve against it, never against the working directory.
// A relative root (the default "./") lies inside the data folder; an absolute root, and
// an absolute path, stand as they are.
void ofSetDataPathRoot(const std::string& root);
std::string ofToDataPath(const std::string& path);
// The data folder: the one given to ofSetDataFolder, else the setting LUMORA_DATA when
// set and not empty (a relative one taken from the working directory), else the folder
// "data" beside the executable. Always an absolute path when the executable is known.
std::string ofGetDataFolder();
// Names the data folder outright (tests and tools that run the program's code in a
// folder of their own); "" returns to LUMORA_DATA or the folder beside the executable.
void ofSetDataFolder(const std::string& folder);

// How ofReadRegularFile went.
enum class ofFileRead {
    Read,         // the whole file is in `bytes`
    Missing,      // nothing stands at that path
    NotRegular,   // a folder, FIFO, socket or device, or a link to nothing: `problem` names it
    Failed,       // a regular file that could not be opened or read: `problem` says why
};
// Reads the whole file at `path` without ever waiting on what stands there: it is opened
// without blocking (a FIFO with no writer holds a plain open() forever, a terminal could
// become the controlling one) and read only when fstat calls it a regular file.
ofFileRead ofReadRegularFile(const std::string& path, std::string& bytes, std::string& problem);

// Error log: "[ error ] module: message" on standard error. Standard output is the program's own.
void ofLogError(const std::string& module, const std::string& message);
void ofLogWarning(const std::string& module, const std::string& message);
