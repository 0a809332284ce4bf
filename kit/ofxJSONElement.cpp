// JSON documents over jsoncpp: reading files and text without throwing, the raw
// text, and typed reads of members and array entries.
#include "ofxJSONElement.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "ofUtils.h"

namespace {
// Nesting deeper than this is refused (jsoncpp throws); real documents are a few levels deep,
// and the limit keeps the parser's recursion well inside the stack, also under sanitizers.
constexpr int kStackLimit = 2000;

// jsoncpp's messages span several lines; the error log takes one.
std::string oneLine(const std::string& s) {
    std::string out;
    bool space = false;
    for (char ch : s) {
        if (ch == '\n' || ch == '\r' || ch == '\t' || ch == ' ') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += ch;
    }
    return out;
}

// Parses into `root` in place, so a failed parse leaves what jsoncpp had read. Never throws.
bool parseInto(Json::Value& root, const std::string& text, std::string& error) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = kStackLimit;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errs;
        bool ok = reader->parse(text.data(), text.data() + text.size(), &root, &errs);
        if (!ok) error = oneLine(errs);
        return ok;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace

bool ofxJSONElement::open(const std::string& path) {
    // Read without blocking, so a FIFO or a device in the document's place fails at once.
    std::string text, problem;
    const ofFileRead read = ofReadRegularFile(ofToDataPath(path), text, problem);
    if (read != ofFileRead::Read) {
        ofLogError("ofxJSONElement::open", read == ofFileRead::Missing ? "Unable to open " + path + "." : problem);
        return false;
    }
    std::string error;
    if (!parseInto(*this, text, error)) {
        ofLogError("ofxJSONElement::open", "Unable to parse " + path + ": " + error);
        return false;
    }
    return true;
}

bool ofxJSONElement::parse(const std::string& text) {
    std::string error;
    if (!parseInto(*this, text, error)) {
        ofLogError("ofxJSONElement::parse", "Unable to parse string: " + error);
        return false;
    }
    return true;
}

std::string ofxJSONElement::getRawString(bool pretty) const {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = pretty ? "  " : "";
    try {
        return Json::writeString(builder, *this);
    } catch (const std::exception& e) {
        ofLogError("ofxJSONElement::getRawString", e.what());
        return "";
    }
}

std::string ofxJsonText(const Json::Value& obj, const char* key) {
    if (key == nullptr || !obj.isObject()) return "";
    const Json::Value* v = obj.find(key, key + std::strlen(key));
    if (v == nullptr) return "";
    switch (v->type()) {
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            if (v->getString(&begin, &end) && begin) return std::string(begin, end);
            return "";
        }
        case Json::intValue: return std::to_string(v->asLargestInt());
        case Json::uintValue: return std::to_string(v->asLargestUInt());
        case Json::realValue: return ofToShortestString(v->asDouble());
        case Json::booleanValue: return v->asBool() ? "true" : "false";
        default: return "";   // null, array, object
    }
}

const Json::Value& ofxJsonAt(const Json::Value& arr, Json::ArrayIndex i) {
    static const Json::Value null;
    if (!arr.isArray() || i >= arr.size()) return null;
    return arr[i];
}

Json::ArrayIndex ofxJsonArraySize(const Json::Value& v) { return v.isArray() ? v.size() : 0; }
