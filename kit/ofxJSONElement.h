#pragma once
// A JSON document over jsoncpp. open() never throws: a file that does not
// parse keeps what jsoncpp read before the error (its previous content when
// the very first token is invalid) and returns false.
#include <json/json.h>

#include <string>

class ofxJSONElement : public Json::Value {
public:
    ofxJSONElement() = default;
    explicit ofxJSONElement(const Json::Value& v) : Json::Value(v) {}
    ofxJSONElement& operator=(const Json::Value& v) { Json::Value::operator=(v); return *this; }

    bool open(const std::string& path);      // relative to the data root
    bool parse(const std::string& text);
    std::string getRawString(bool pretty = true) const;
};

// Safe read access for documents from outside: never inserts members, never throws.
// The text of obj[key]: strings as they are, numbers and booleans as their JSON text,
// and "" for missing, null, array or object values, or when obj is not an object.
std::string ofxJsonText(const Json::Value& obj, const char* key);
// The element i of an array, or a null value when `arr` is not an array or i is out of range.
const Json::Value& ofxJsonAt(const Json::Value& arr, Json::ArrayIndex i);
// Number of entries when `v` is an array, else 0.
Json::ArrayIndex ofxJsonArraySize(const Json::Value& v);
