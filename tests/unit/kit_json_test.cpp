// The JSON element on good and bad documents, and the safe accessors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ofUtils.h"
#include "ofxJSONElement.h"
#include "test_files.h"

namespace {

class JsonFileTest : public testing::Test {
protected:
    // Each test gets its own temporary folder as the data root, so open("doc.json") below resolves
    // inside it. TearDown puts the root back to "./", so later tests see the usual location.
    void SetUp() override { ofSetDataPathRoot(dir); }
    void TearDown() override { ofSetDataPathRoot("./"); }
    // Every case writes the same name, so each write replaces whatever the previous case left
    // there.
    void write(const std::string& text) { writeFile(dir + "/doc.json", text); }
    // Opens doc.json, returning open's result and what went to standard error.
    bool openDoc(ofxJSONElement& doc, std::string* err = nullptr) {
        // Standard error is captured only around open(), so the assertions see just the lines that
        // open itself printed.
        testing::internal::CaptureStderr();
        bool ok = doc.open("doc.json");
        std::string e = testing::internal::GetCapturedStderr();
        if (err) *err = e;
        return ok;
    }
    const TempFolder folder;   // the data root, removed with all it holds when the test ends
    // Members are initialised in declaration order, so folder is built before dir reads its path.
    // Swapping the two declarations would call path() on a folder not yet constructed.
    const std::string dir = folder.path();
};

// Two entries with different OBJECT_ID values. They serve both as a good document and as the
// earlier content that a failed open must leave in place.
const char* kTwoEntries = R"([{"OBJECT_ID":"1957-001A","APOGEE":"938"},{"OBJECT_ID":"1957-001B","APOGEE":"1000"}])";

TEST_F(JsonFileTest, ValidArrayOpens) {
    write(kTwoEntries);
    ofxJSONElement doc;
    std::string err;
    EXPECT_TRUE(openDoc(doc, &err));
    EXPECT_EQ(err, "");
    // This is an ASSERT so the index 1 below is never read from a shorter array.
    ASSERT_EQ(ofxJsonArraySize(doc), 2u);
    EXPECT_EQ(ofxJsonText(ofxJsonAt(doc, 1), "OBJECT_ID"), "1957-001B");
}

struct BadCase {
    const char* name;
    const char* text;
    bool keepsPrevious;        // the very first token is invalid
    // The cut-short entry counts here. "truncated after two entries" gives 3, because the third
    // entry's OBJECT_ID "C" was read before the cut. "truncated inside a string" gives 2, because
    // the second entry's OBJECT_ID never closed.
    unsigned entriesAfter;     // array entries when the previous content is not kept
    const char* lastId;        // OBJECT_ID text of the last, cut-short entry
};

// A failed parse keeps what was read before the error, or the previous content when
// not even the first value could be read. open() reports one error line and never throws.
TEST_F(JsonFileTest, BadDocumentsKeepWhatWasRead) {
    // This is 100000 opening brackets with nothing closing them. The case expects a single entry
    // kept in the outer array and still just one error line.
    const std::string deep(100000, '[');
    const BadCase cases[] = {
        {"empty file", "", true, 0, ""},
        {"html error page", "<html><body>502 Bad Gateway</body></html>", true, 0, ""},
        {"stray closing bracket", "]", true, 0, ""},
        {"truncated after two entries", R"([{"OBJECT_ID":"A","APOGEE":"1"},{"OBJECT_ID":"B","APOGEE":"2"},{"OBJECT_ID":"C","AP)", false, 3, "C"},
        {"truncated inside a string", R"([{"OBJECT_ID":"A","APOGEE":"1"},{"OBJECT_ID":"B)", false, 2, ""},
        {"missing comma", R"([{"OBJECT_ID":"A"} {"OBJECT_ID":"B"}])", false, 1, "A"},
        {"deep nesting", deep.c_str(), false, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        ofxJSONElement doc;
        // The two-entry content is loaded first, so the keepsPrevious cases can tell a kept
        // document from an emptied one.
        doc.parse(kTwoEntries);
        std::string err;
        EXPECT_FALSE(openDoc(doc, &err));
        // rfind starting at position 0 can only match at the very start. This checks that err
        // begins with the message; whatever follows the file name is left unchecked.
        EXPECT_EQ(err.rfind("[ error ] ofxJSONElement::open: Unable to parse doc.json", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one error line: " << err;
        if (c.keepsPrevious) {
            ASSERT_EQ(ofxJsonArraySize(doc), 2u);
            EXPECT_EQ(ofxJsonText(ofxJsonAt(doc, 0), "OBJECT_ID"), "1957-001A");
        } else {
            ASSERT_EQ(ofxJsonArraySize(doc), c.entriesAfter);
            // entriesAfter is at least 1 in every case that does not keep the previous content, so
            // entriesAfter - 1 never wraps to a huge unsigned index.
            const Json::Value& last = ofxJsonAt(doc, c.entriesAfter - 1);
            EXPECT_EQ(ofxJsonText(last, "OBJECT_ID"), c.lastId);
            // The entry cut short reads as missing members, not as a crash.
            EXPECT_EQ(ofxJsonText(last, "APOGEE"), "");
            // Only cases with two or more entries have a complete "A" entry at index 0 with both
            // members.
            if (c.entriesAfter >= 2) {
                EXPECT_EQ(ofxJsonText(ofxJsonAt(doc, 0), "OBJECT_ID"), "A");
                EXPECT_EQ(ofxJsonText(ofxJsonAt(doc, 0), "APOGEE"), "1");
            }
        }
    }
}

// A missing file fails, names the file in its error and leaves the earlier two entries untouched.
TEST_F(JsonFileTest, MissingFileFailsAndKeepsContent) {
    ofxJSONElement doc;
    doc.parse(kTwoEntries);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.open("no_such_file.json"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no_such_file.json"), std::string::npos);
    EXPECT_EQ(ofxJsonArraySize(doc), 2u);
}

// A FIFO with no writer holds a blocking open() forever: what is no regular file fails
// at once, is named, and leaves the content as a missing file does.
TEST_F(JsonFileTest, WhatIsNoRegularFileFailsAtOnceAndKeepsContent) {
    // Each case makes its non-regular file at the very path open reads. It has to be removed
    // before the next case creates its own there.
    const std::string path = dir + "/doc.json";
    const struct {
        const char* name;
        int (*make)(const char*);
    } cases[] = {
        {"a FIFO", [](const char* p) { return mkfifo(p, 0600); }},
        {"a folder", [](const char* p) { return mkdir(p, 0700); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This stops the test if the path could not be made, for instance if something is still
        // there from the previous case.
        ASSERT_EQ(c.make(path.c_str()), 0);
        ofxJSONElement doc;
        doc.parse(kTwoEntries);
        std::string err;
        EXPECT_FALSE(openDoc(doc, &err));
        // This is an exact match: one line, the full path rather than the relative name, and no
        // parse message.
        EXPECT_EQ(err, "[ error ] ofxJSONElement::open: " + path + " is not a regular file.\n");
        EXPECT_EQ(ofxJsonArraySize(doc), 2u);
        // On POSIX std::remove deletes both a FIFO and an empty folder, which frees the path for
        // the next case.
        std::remove(path.c_str());
    }
}

// An object root opens successfully. The array accessors treat it as having no entries and return
// null at index 0, while member lookup still works.
TEST_F(JsonFileTest, NonArrayRootParsesButHasNoEntries) {
    write(R"({"error":"You must be logged in"})");
    ofxJSONElement doc;
    EXPECT_TRUE(openDoc(doc));
    EXPECT_EQ(ofxJsonArraySize(doc), 0u);
    EXPECT_TRUE(ofxJsonAt(doc, 0).isNull());
    EXPECT_EQ(ofxJsonText(doc, "error"), "You must be logged in");
}

TEST(JsonAccessors, TextOfEveryKindOfMember) {
    ofxJSONElement doc;
    // Standard error is captured around this parse and the capture is thrown away, so nothing it
    // prints reaches the test log.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(doc.parse(R"({"s":"text","e":"","i":42,"n":-7,"u":18446744073709551615,"d":0.1,
        "r":12.5,"w":35786.0,"big":1e300,"t":true,"f":false,"z":null,"arr":[1,2],"obj":{"a":"b"}})"));
    testing::internal::GetCapturedStderr();
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"s", "text"}, {"e", ""}, {"i", "42"}, {"n", "-7"}, {"u", "18446744073709551615"},
        {"d", "0.1"}, {"r", "12.5"}, {"w", "35786"}, {"big", "1e+300"}, {"t", "true"}, {"f", "false"},
        {"z", ""}, {"arr", ""}, {"obj", ""}, {"missing", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ofxJsonText(doc, c.key), c.text) << c.key;
    // The literal has 14 members. A lookup of "missing" that inserted the key would make this 15.
    EXPECT_EQ(doc.size(), 14u) << "reading never inserts members";
}

TEST(JsonAccessors, NonObjectsAndNonArraysAreSafe) {
    Json::Value number(5), text("x"), null, array(Json::arrayValue), object(Json::objectValue);
    array.append("first");
    // The second entry is an empty array, used below as an entry that is not an object.
    array.append(Json::Value(Json::arrayValue));
    object["k"] = "v";
    for (const Json::Value* v : {&number, &text, &null, &array}) {
        EXPECT_EQ(ofxJsonText(*v, "k"), "");
    }
    // A null key on a real object gives empty text rather than a lookup.
    EXPECT_EQ(ofxJsonText(object, nullptr), "");
    EXPECT_EQ(ofxJsonArraySize(array), 2u);
    for (const Json::Value* v : {&number, &text, &null, &object}) {
        EXPECT_EQ(ofxJsonArraySize(*v), 0u);
        EXPECT_TRUE(ofxJsonAt(*v, 0).isNull());
    }
    EXPECT_EQ(ofxJsonAt(array, 0).asString(), "first");
    EXPECT_TRUE(ofxJsonAt(array, 2).isNull());
    // An index far beyond the size still reads as null.
    EXPECT_TRUE(ofxJsonAt(array, 4000000000u).isNull());
    EXPECT_EQ(ofxJsonText(ofxJsonAt(array, 1), "k"), "") << "an entry that is not an object";
    EXPECT_TRUE(null.isNull()) << "accessors leave a null value null";
}

// getRawString(false) gives the compact form. Parsing it again yields an equal value, and for this
// input it matches the literal character for character.
TEST(JsonElement, RawStringRoundTrips) {
    ofxJSONElement doc;
    ASSERT_TRUE(doc.parse(R"({"a":[1,"two"]})"));
    ofxJSONElement copy;
    ASSERT_TRUE(copy.parse(doc.getRawString(false)));
    EXPECT_EQ(copy, doc);
    EXPECT_EQ(doc.getRawString(false), R"({"a":[1,"two"]})");
}

}  // namespace
