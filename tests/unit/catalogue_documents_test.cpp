// Reading the downloaded documents straight into records and the element-set index:
// which documents are taken, what each member reads as, which entries are kept, the
// index's choice among duplicates, and agreement with the program's text reading
// (the kit's JSON element, ofxJsonText and ofToDouble) on every taken document.
#include <gtest/gtest.h>

#include <simdjson.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CatalogueDocuments.h"
#include "CatalogueRules.h"
#include "ofUtils.h"
#include "ofxJSONElement.h"
#include "kit_reading.h"
#include "test_files.h"

namespace {

// What a kept record holds, in the order the table gives it.
struct Rec {
    // Text members are compared with ==, so an empty string here stands for a member that is
    // absent or reads as empty, for example the missing OBJECT_NAME of "1998-067B".
    std::string objID, objName, country, site, type, launch;
    // These are compared exactly, so 0 stands for an apogee or perigee that is missing, null or
    // unreadable. For example, "A1" has no PERIGEE and expects 0.
    double apogee, perigee;
};

bool sameRecord(const Satellite& s, const Rec& r) {
    return s.objID == r.objID && s.objName == r.objName && s.country == r.country && s.launchSite == r.site &&
           s.objType == r.type && s.launchDate == r.launch && s.apogee == r.apogee && s.perigee == r.perigee;
}

// Builds a one-line picture of a record for failure messages, and as the text compared in the
// kit-parity test. Because the doubles go through ofToString, two values that print alike still
// need the memcmp checks that follow them there.
std::string describe(const Satellite& s) {
    return "{" + s.objID + " | " + s.objName + " | " + s.country + " | " + s.launchSite + " | " + s.objType + " | " +
           s.launchDate + " | " + ofToString(s.apogee) + " | " + ofToString(s.perigee) + "}";
}

// One taken case and one rejected case start with this mark. The DOM and kit comparisons drop the
// first three bytes when they match it, so they are judged on the same text the reader accepts.
const std::string kBom = "\xEF\xBB\xBF";

// entries is the count of every list entry, including non-objects and dropped objects. The case
// with eight entries, for example, keeps only one record. kept lists the surviving records in
// document order.
struct CatalogueCase {
    const char* what;
    std::string json;
    size_t entries;
    std::vector<Rec> kept;
};

// Documents that are taken, with what the program keeps of them.
const std::vector<CatalogueCase>& takenCatalogues() {
    // Built once on first use and shared by three tests. In the keep-test case, A1 (empty
    // comment), A2 (exact prefix), A9 (0.5 > 0) and A11 ("12abc" read as 12) survive. A3 (short
    // prefix), A4 (lower case), A5, A6, A7, A8 and A10 (apogee not above 0) are dropped.
    static const std::vector<CatalogueCase> cases = {
        {"an empty list", "[]", 0, {}},
        {"members as the service sends them",
         R"J([{"OBJECT_ID":"1998-067A","OBJECT_NAME":"ISS (ZARYA)","COUNTRY":"ISS","SITE":"TYMSC","OBJECT_TYPE":"PAYLOAD",
              "LAUNCH":"1998-11-20","APOGEE":"422","PERIGEE":"415","COMMENT":null,"DECAY":null,"RCS_SIZE":"LARGE"},
             {"OBJECT_ID":"1998-067B","APOGEE":"400","PERIGEE":"390","COMMENT":"DOCKED TO ISS"},
             {"OBJECT_ID":"1998-067C","APOGEE":"400","COMMENT":"ATTACHED TO ISS"}])J",
         3,
         {{"1998-067A", "ISS (ZARYA)", "ISS", "TYMSC", "PAYLOAD", "1998-11-20", 422, 415},
          {"1998-067B", "", "", "", "", "", 400, 390}}},
        {"the keep test on comment and apogee",
         R"([{"OBJECT_ID":"A1","APOGEE":"5","COMMENT":""},
             {"OBJECT_ID":"A2","APOGEE":"5","COMMENT":"DOCKED TO"},
             {"OBJECT_ID":"A3","APOGEE":"5","COMMENT":"DOCKED T"},
             {"OBJECT_ID":"A4","APOGEE":"5","COMMENT":"docked to ISS"},
             {"OBJECT_ID":"A5","APOGEE":"0"},
             {"OBJECT_ID":"A6","APOGEE":"-3"},
             {"OBJECT_ID":"A7","APOGEE":null},
             {"OBJECT_ID":"A8","APOGEE":"n/a"},
             {"OBJECT_ID":"A9","APOGEE":"0.5"},
             {"OBJECT_ID":"A10"},
             {"OBJECT_ID":"A11","APOGEE":"12abc","PERIGEE":" 7"}])",
         11,
         {{"A1", "", "", "", "", "", 5, 0},
          {"A2", "", "", "", "", "", 5, 0},
          {"A9", "", "", "", "", "", 0.5, 0},
          {"A11", "", "", "", "", "", 12, 7}}},
        {"numbers, words, null, lists and objects where text is expected",
         R"([{"OBJECT_ID":1998,"OBJECT_NAME":1.25,"COUNTRY":true,"SITE":null,"OBJECT_TYPE":{"a":[1,{"b":2}]},
              "LAUNCH":[1,2],"APOGEE":35786,"PERIGEE":-0.0,"COMMENT":{"x":1}},
             {"OBJECT_ID":"B","OBJECT_NAME":-9223372036854775808,"COUNTRY":18446744073709551615,"SITE":1e21,
              "OBJECT_TYPE":0.1,"LAUNCH":false,"APOGEE":1.5e3,"PERIGEE":-1E-7},
             {"OBJECT_ID":"C","APOGEE":true},
             {"OBJECT_ID":"D","APOGEE":"700","COMMENT":5},
             {"OBJECT_ID":"E","APOGEE":["700"]}])",
         5,
         {{"1998", "1.25", "true", "", "", "", 35786, 0},
          {"B", "-9223372036854775808", "18446744073709551615", "1e+21", "0.1", "false", 1500, -1e-7}}},
        {"entries that are not objects",
         R"([1,"x",null,true,[],[{"APOGEE":"9"}],{},{"APOGEE":"9","OBJECT_ID":"2000-001A"}])",
         8,
         {{"2000-001A", "", "", "", "", "", 9, 0}}},
        {"a member given twice: the later counts",
         R"([{"APOGEE":"0","OBJECT_ID":"F1","APOGEE":"500","OBJECT_NAME":"first","OBJECT_NAME":"second"},
             {"COMMENT":"","OBJECT_ID":"F2","APOGEE":"5","COMMENT":"GONE"}])",
         2,
         {{"F1", "second", "", "", "", "", 500, 0}}},
        {"escapes in names and keys",
         R"([{"OBJECT_ID":"G\u0031","OBJECT_NAME":"A\"B\\C\/D\u00e9\n\t\ud83d\ude80","OBJ\u0045CT_TYPE":"DEB\u0000RIS",
              "APOGEE":"\u0031\u0032","COUNTRY":"\u4e2d"}])",
         1,
         {{"G1", "A\"B\\C/D\xC3\xA9\n\t\xF0\x9F\x9A\x80", "\xE4\xB8\xAD", "", std::string("DEB\0RIS", 7), "", 12, 0}}},
        {"a byte-order mark and white space around the list",
         kBom + " \n\t[ {\"OBJECT_ID\" : \"H\" , \"APOGEE\" : \"1\" } ]\r\n  ",
         1,
         {{"H", "", "", "", "", "", 1, 0}}},
        {"nesting in an unused member up to the deepest allowed",
         "[{\"APOGEE\":\"1\",\"OBJECT_ID\":\"I\",\"X\":" + std::string(1022, '[') + std::string(1022, ']') + "}]",
         1,
         {{"I", "", "", "", "", "", 1, 0}}},
    };
    return cases;
}

// Documents that are turned away whole.
const std::vector<std::pair<const char*, std::string>>& rejectedDocuments() {
    // These cover empty input, truncation, a root that is not a list, trailing text, grammar
    // faults even in members nobody reads, number limits, bad encoding and depth. The outer list
    // and object plus 1023 brackets make 1025 levels, one more than the 1024 of the deepest taken
    // case.
    static const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"white space only", " \n "},
        {"a byte-order mark only", kBom},
        {"truncated in an entry", R"([{"APOGEE":"1","OBJECT_ID":"A"},{"APOG)"},
        {"truncated after an entry", R"([{"APOGEE":"1","OBJECT_ID":"A"},)"},
        {"truncated before the end of the list", R"([{"APOGEE":"1","OBJECT_ID":"A"})"},
        {"an object at the root", R"({"error":"You've violated your query rate limit."})"},
        {"a string at the root", R"("text")"},
        {"a number at the root", "3"},
        {"null at the root", "null"},
        {"text after the list", R"([{"APOGEE":"1"}] x)"},
        {"a second list after the list", "[] []"},
        {"a closing bracket too many", "[]]"},
        {"a trailing comma", R"([{"APOGEE":"1"},])"},
        {"a missing comma", R"([{"APOGEE":"1"} {"APOGEE":"1"}])"},
        {"a key without a value", R"([{"APOGEE"}])"},
        {"a member outside an object", R"([{"APOGEE":"1"},"SATNAME":"X"},{"APOGEE":"1"}])"},
        {"a colon after a string in a list", R"(["a":1])"},
        {"a colon after a number in a list", R"([1:2])"},
        {"a colon after a word in a list", R"([null:true])"},
        {"a colon after a member's value", R"([{"APOGEE":"1":"2"}])"},
        {"a bad escape in a member nobody reads", R"([{"APOGEE":"1","SATNAME":"A\qB"}])"},
        {"a bad escape in a key", R"([{"APOGEE":"1","SAT\qNAME":"A"}])"},
        {"a lone surrogate escape", R"([{"OBJECT_NAME":"\ud800"}])"},
        {"a number with a leading zero", R"([{"APOGEE":01}])"},
        {"a number without digits after its point", R"([{"PERIOD":1.}])"},
        {"a minus sign alone", R"([{"PERIOD":-}])"},
        {"an integer past 64 bits", R"([{"PERIOD":123456789012345678901234}])"},
        {"a number past the largest double", R"([{"PERIOD":1e400}])"},
        {"a misspelt word", R"([{"DECAY":nul}])"},
        {"a word too long", R"([{"DECAY":truex}])"},
        {"single quotes", R"([{'APOGEE':'1'}])"},
        {"a comment", R"([{"APOGEE":"1"}] /* end */)"},
        {"bytes that are not UTF-8", "[{\"OBJECT_NAME\":\"caf\xE9\",\"APOGEE\":\"1\"}]"},
        {"a control character inside a string", "[{\"OBJECT_NAME\":\"A\x01" "B\",\"APOGEE\":\"1\"}]"},
        {"nesting deeper than allowed",
         "[{\"APOGEE\":\"1\",\"X\":" + std::string(1023, '[') + std::string(1023, ']') + "}]"},
        {"an unclosed string", R"([{"APOGEE":"1)"},
    };
    return cases;
}

// One reader serves every case, so the empty lastError after each success is part of what this
// test requires.
TEST(CatalogueDocuments, TakenCataloguesGiveTheirKeptRecords) {
    catalogue::DocumentReader reader;
    for (const CatalogueCase& c : takenCatalogues()) {
        SCOPED_TRACE(c.what);
        CatalogueRecords out;
        // An ASSERT returns from the whole test body, so a failing case also skips the cases after
        // it.
        ASSERT_TRUE(reader.readCatalogue(c.json, out)) << reader.lastError();
        EXPECT_EQ(reader.lastError(), "");
        // entryCount counts every entry of the list, kept or not. For example, the keep-test case
        // has 11 entries and gives 4 records.
        EXPECT_EQ(out.entryCount, c.entries);
        ASSERT_EQ(out.records.size(), c.kept.size());
        // Records must appear in document order, so index i of the result is checked against index
        // i of the table.
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_TRUE(sameRecord(out.records[i], c.kept[i])) << "record " << i << ": " << describe(out.records[i]);
    }
}

// For every rejected document, the output filled by an earlier good read must come back fully
// cleared, not partly overwritten.
TEST(CatalogueDocuments, RejectedDocumentsLeaveNothing) {
    catalogue::DocumentReader reader;
    for (const auto& c : rejectedDocuments()) {
        SCOPED_TRACE(c.first);
        // A good read first: a rejected document must not leave anything of it behind.
        CatalogueRecords catalogue;
        // This fills the output with one record, so stale contents would be visible after the
        // failing read.
        ASSERT_TRUE(reader.readCatalogue(R"([{"OBJECT_ID":"1998-067A","APOGEE":"1"}])", catalogue));
        ASSERT_EQ(catalogue.records.size(), 1u);
        // The same output object is reused on purpose. A failing read must empty it, even when, as
        // in "truncated in an entry", one complete entry came before the fault.
        EXPECT_FALSE(reader.readCatalogue(c.second, catalogue));
        EXPECT_NE(reader.lastError(), "");
        // The count goes back to 0 too, not to the number of entries walked before the fault.
        EXPECT_EQ(catalogue.entryCount, 0u);
        EXPECT_TRUE(catalogue.records.empty());

        ElementSetRecords sets;
        // The element-set side gets the same treatment: one indexed designator before, none after.
        ASSERT_TRUE(reader.readElementSets(R"([{"OBJECT_ID":"1998-067A","INCLINATION":"51.6"}])", sets));
        ASSERT_EQ(sets.index.size(), 1u);
        // A rejected document must leave both the entry count and the designator index empty.
        EXPECT_FALSE(reader.readElementSets(c.second, sets));
        EXPECT_EQ(sets.entryCount, 0u);
        EXPECT_TRUE(sets.index.empty());
    }
}

// The parser's whole-document check (its DOM) is the judge of what is JSON; the reader,
// which checks every value as it walks, must agree with it on every document here.
TEST(CatalogueDocuments, TakesExactlyTheListsTheParserCallsValid) {
    // The documents are the taken and rejected cases together, plus deep nestings, so the reader
    // is checked against the parser on both sides of every rule.
    std::vector<std::string> documents;
    for (const CatalogueCase& c : takenCatalogues()) documents.push_back(c.json);
    for (const auto& c : rejectedDocuments()) documents.push_back(c.second);
    // Lists and objects nested to about the deepest the parser allows.
    for (size_t depth : {1020, 1021, 1022, 1023, 1024, 1025, 1026}) {
        documents.push_back(std::string(depth, '[') + std::string(depth, ']'));
        std::string objects;
        // One list plus depth-1 nested objects gives depth levels. For example, depth 3 builds
        // [{"A":{"A":1}}].
        for (size_t i = 1; i < depth; ++i) objects += "{\"A\":";
        documents.push_back("[" + objects + "1" + std::string(depth - 1, '}') + "]");
    }
    catalogue::DocumentReader reader;
    // A single DOM parser is reused for every document. It is the judge of validity, independent
    // of the reader.
    simdjson::dom::parser dom;
    for (const std::string& text : documents) {
        SCOPED_TRACE(text.size() > 120 ? text.substr(0, 120) + "..." : text);
        // The mark is removed only when the first three bytes match it. Other documents pass
        // through unchanged.
        const std::string withoutBom = text.compare(0, 3, kBom) == 0 ? text.substr(3) : text;
        simdjson::dom::element root;
        // Valid JSON is not enough: the reader takes only a list at the root, so an object or a
        // number at the root counts as invalid here.
        const bool valid = dom.parse(withoutBom).get(root) == simdjson::SUCCESS && root.is_array();
        CatalogueRecords out;
        // An empty document makes both sides false: the DOM parse fails and the reader rejects it.
        EXPECT_EQ(reader.readCatalogue(text, out), valid) << reader.lastError();
    }
}

// What the program read before the reader existed: the document through the kit's JSON
// element, each member through ofxJsonText, numbers through ofToDouble.
std::vector<Satellite> readThroughTheKit(const std::string& json) {
    // An empty result stands for both a failed parse and a list with no kept entries.
    std::vector<Satellite> out;
    ofxJSONElement doc;
    if (!doc.parse(json)) return out;
    // This walks every entry by index, reading members through the kit the way the program's text
    // reading does.
    for (Json::ArrayIndex i = 0; i < ofxJsonArraySize(doc); ++i) {
        const Json::Value& e = ofxJsonAt(doc, i);
        const std::string comment = ofxJsonText(e, "COMMENT");
        Satellite s;
        readCatalogueFields(e, s);
        // The entry is kept if its comment is empty or its first nine characters are exactly
        // "DOCKED TO", and its apogee is above 0. "DOCKED T", eight characters long, fails the
        // prefix test. Written as !(apogee > 0), the check also drops a NaN.
        if (!(comment.empty() || comment.compare(0, 9, "DOCKED TO") == 0) || !(s.apogee > 0)) continue;
        out.push_back(s);
    }
    return out;
}

// Each member's text, and each number's bits, must come out as the kit's reading makes them.
TEST(CatalogueDocuments, ReadsEveryMemberAsTheKitsTextReadingDoes) {
    std::vector<std::string> documents;
    for (const CatalogueCase& c : takenCatalogues()) documents.push_back(c.json);
    // Numbers of many shapes in every member the program reads.
    for (const char* number : {"0", "-0", "0.0", "-0.0", "1", "-1", "0.1", "1e-7", "1E+2", "123456789.123",
                               "9007199254740993", "9223372036854775807", "9223372036854775808",
                               "18446744073709551615", "-9223372036854775808", "2.5e-320", "1.7976931348623157e308",
                               "0.30000000000000004", "3.14159265358979323846"}) {
        // The first entry has apogee "1", so it is always kept, and it carries the number bare in
        // every other member the program reads, to test the number-to-text reading.
        std::string entry = "{\"COMMENT\":null,\"APOGEE\":\"1\"";
        for (const char* member : {"OBJECT_ID", "OBJECT_NAME", "COUNTRY", "SITE", "OBJECT_TYPE", "LAUNCH", "PERIGEE"})
            entry += std::string(",\"") + member + "\":" + number;
        // The second entry puts the number in APOGEE itself, so whether it is kept depends on what
        // the number reads as, and both readings must agree on that.
        documents.push_back("[" + entry + "}," + "{\"APOGEE\":" + number + ",\"OBJECT_ID\":\"x\"}]");
    }
    catalogue::DocumentReader reader;
    for (const std::string& json : documents) {
        SCOPED_TRACE(json.substr(0, 160));
        CatalogueRecords out;
        ASSERT_TRUE(reader.readCatalogue(json, out)) << reader.lastError();
        // The kit is given the text without the leading mark, as the program would hand it over.
        const std::vector<Satellite> expected = readThroughTheKit(json.compare(0, 3, kBom) == 0 ? json.substr(3) : json);
        ASSERT_EQ(out.records.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Satellite& got = out.records[i];
            const Satellite& want = expected[i];
            EXPECT_EQ(describe(got), describe(want));
            // The memcmp compares bits, so -0.0 against 0, or one NaN against another, still shows
            // a difference that describe and == would hide.
            EXPECT_EQ(std::memcmp(&got.apogee, &want.apogee, sizeof(double)), 0) << got.apogee << " " << want.apogee;
            EXPECT_EQ(std::memcmp(&got.perigee, &want.perigee, sizeof(double)), 0)
                << got.perigee << " " << want.perigee;
        }
    }
}

// Worked example: "1998-067A" gives year 1998, decade 199 (1998/10), launch number 67 and piece
// letters "A" padded with two NULs. "2021-123ABC" fills all three letter slots.
TEST(CatalogueDocuments, DesignatorKeysAreParsedOnce) {
    catalogue::DocumentReader reader;
    CatalogueRecords out;
    ASSERT_TRUE(reader.readCatalogue(
        R"([{"OBJECT_ID":"1998-067A","APOGEE":"1"},{"OBJECT_ID":"2021-123ABC","APOGEE":"1"},{"OBJECT_ID":"19","APOGEE":"1"}])",
        out));
    ASSERT_EQ(out.records.size(), 3u);
    EXPECT_EQ(out.records[0].launchYear, 1998);
    EXPECT_EQ(out.records[0].launchDecade, 199);
    EXPECT_EQ(out.records[0].launchNumber, 67);
    EXPECT_EQ(std::string(out.records[0].pieceLetters, 3), std::string("A\0\0", 3));
    EXPECT_EQ(out.records[1].launchYear, 2021);
    EXPECT_EQ(out.records[1].launchNumber, 123);
    EXPECT_EQ(std::string(out.records[1].pieceLetters, 3), "ABC");
    // "19" is too short to hold a four-digit year, so the record's launchYear stays at 0 rather
    // than failing the read.
    EXPECT_EQ(out.records[2].launchYear, 0);   // too short to hold a year
}

// The inputs are odd on purpose: leading blanks, a plus sign, trailing junk, hex, inf, nan,
// overflow and underflow. The results are compared bit for bit against ofToDouble, whatever that
// gives.
TEST(CatalogueDocuments, TextToDoubleReadsAsTheKitDoes) {
    for (const char* text : {"4216", "-0.1844295", "0", "-0", "0.0", "00012", "12abc", " 12", "\t-3.5", "+5", ".5",
                             "5.", "1e5", "1E-3", "1e", "", "abc", "-", "inf", "nan", "0x10", "1e400", "-1e400",
                             "123456789012345678901234567890", "1234567890123456789012345678901234567890123",
                             "0.000000000000000000000000000000000000000001", "1.7976931348623157e308", "4.9e-324",
                             "1,5", "1 5", "--1", "9007199254740993"}) {
        SCOPED_TRACE(text);
        const double got = catalogue::textToDouble(text);
        const double want = ofToDouble(text);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " " << want;
    }
}

// The prefix must sit at position 0 and match case exactly. The apogee must be strictly above 0,
// so 1e-9 is kept and 0 is not.
TEST(CatalogueDocuments, KeepTestOnReadValues) {
    struct Case {
        const char* comment;
        double apogee;
        bool kept;
    };
    const Case cases[] = {
        {"", 1, true},           {"DOCKED TO ISS", 1, true}, {"DOCKED TO", 1, true},   {"DOCKED T", 1, false},
        {"docked to ISS", 1, false}, {" DOCKED TO ISS", 1, false}, {"", 0, false}, {"", -1, false},
        {"", 1e-9, true},        {"DOCKED TO", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.comment) + " / " + std::to_string(c.apogee));
        EXPECT_EQ(catalogue::passesKeepTest(c.comment, c.apogee), c.kept);
    }
}

// --- element sets -------------------------------------------------------------------

struct SetCase {
    const char* what;
    std::string json;
    size_t entries;
    // The pairs are looked up one by one, not compared in order.
    std::vector<std::pair<std::string, ElementSet>> found;   // designator and its six elements
    // These show that lookup is an exact match: a prefix, a longer string, lower case or an empty
    // string all miss.
    std::vector<std::string> missing;
};

// Members not given stay at their defaults. The argument order follows the JSON member order, with
// RA_OF_ASC_NODE going to longOfAscNode.
ElementSet set6(double e, double a, double i, double node, double peri, double anomaly) {
    ElementSet s;
    s.eccentricity = e;
    s.semimajorAxis = a;
    s.inclination = i;
    s.longOfAscNode = node;
    s.argOfPeri = peri;
    s.meanAnomaly = anomaly;
    return s;
}

// In the duplicates case, 2000-001B appears with inclinations 1, 3 and 5 and keeps 5, and
// 1999-001A keeps 6. The index therefore holds 3 entries while entryCount is 6. In the case of
// designators that are not text, OBJECT_ID given twice ends as 7, so even that entry is not
// indexed.
TEST(ElementSetDocuments, IndexHoldsTheLaterSetOfEachDesignator) {
    const std::vector<SetCase> cases = {
        {"an empty list", "[]", 0, {}, {"1998-067A"}},
        {"members as the service sends them",
         R"([{"OBJECT_ID":"1998-067A","ECCENTRICITY":"0.0005123","SEMIMAJOR_AXIS":"6797.1","INCLINATION":"51.641",
              "RA_OF_ASC_NODE":"290.5","ARG_OF_PERICENTER":"30.25","MEAN_ANOMALY":"329.9","EPOCH":"2023-10-09"}])",
         1,
         {{"1998-067A", set6(0.0005123, 6797.1, 51.641, 290.5, 30.25, 329.9)}},
         {"1998-067", "1998-067AB", "1998-067a", ""}},
        {"duplicates, apart and out of order: the later one wins",
         R"([{"OBJECT_ID":"2000-001B","INCLINATION":"1"},{"OBJECT_ID":"1999-001A","INCLINATION":"2"},
             {"OBJECT_ID":"2000-001B","INCLINATION":"3"},{"OBJECT_ID":"1958-002B","INCLINATION":"4"},
             {"OBJECT_ID":"2000-001B","INCLINATION":"5"},{"OBJECT_ID":"1999-001A","INCLINATION":"6"}])",
         6,
         {{"2000-001B", set6(0, 0, 5, 0, 0, 0)},
          {"1999-001A", set6(0, 0, 6, 0, 0, 0)},
          {"1958-002B", set6(0, 0, 4, 0, 0, 0)}},
         {}},
        {"designators that are not text are not looked up",
         R"([{"OBJECT_ID":1998,"INCLINATION":"1"},{"OBJECT_ID":null,"INCLINATION":"1"},{"INCLINATION":"1"},
             {"OBJECT_ID":["1998-067A"],"INCLINATION":"1"},{"OBJECT_ID":"1998-067A","OBJECT_ID":7}])",
         5,
         {},
         {"1998", "", "1998-067A"}},
        {"element members of every kind",
         R"([{"OBJECT_ID":"X","ECCENTRICITY":0.25,"SEMIMAJOR_AXIS":"7000km","INCLINATION":null,
              "RA_OF_ASC_NODE":{"v":"1"},"ARG_OF_PERICENTER":true,"MEAN_ANOMALY":"n/a"},
             {"OBJECT_ID":"Y","ECCENTRICITY":"1","ECCENTRICITY":"2","MEAN_ANOMALY":-5}])",
         2,
         {{"X", set6(0.25, 7000, 0, 0, 0, 0)}, {"Y", set6(2, 0, 0, 0, 0, -5)}},
         {}},
        {"entries that are not objects, and an escaped designator",
         R"([null,1,"1998-067A",[{"OBJECT_ID":"1998-067A"}],{"OBJECT_ID":"1998\u002d067A","INCLINATION":"9"}])",
         5,
         {{"1998-067A", set6(0, 0, 9, 0, 0, 0)}},
         {}},
    };
    catalogue::DocumentReader reader;
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.what);
        ElementSetRecords out;
        ASSERT_TRUE(reader.readElementSets(c.json, out)) << reader.lastError();
        EXPECT_EQ(out.entryCount, c.entries);
        EXPECT_EQ(out.index.size(), c.found.size());
        for (const auto& f : c.found) {
            SCOPED_TRACE(f.first);
            // find returns a pointer into the index, or nullptr when no entry has exactly this
            // designator.
            const ElementSet* got = out.index.find(f.first);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->eccentricity, f.second.eccentricity);
            EXPECT_EQ(got->semimajorAxis, f.second.semimajorAxis);
            EXPECT_EQ(got->inclination, f.second.inclination);
            EXPECT_EQ(got->longOfAscNode, f.second.longOfAscNode);
            EXPECT_EQ(got->argOfPeri, f.second.argOfPeri);
            EXPECT_EQ(got->meanAnomaly, f.second.meanAnomaly);
        }
        // Each id in missing must find nothing.
        for (const std::string& id : c.missing) EXPECT_EQ(out.index.find(id), nullptr) << id;
    }
}

// applyTo copies the six elements and returns true only on a match. Otherwise it returns false and
// leaves the record as it was.
TEST(ElementSetDocuments, ApplyToFillsTheRecordOrLeavesIt) {
    catalogue::DocumentReader reader;
    ElementSetRecords sets;
    ASSERT_TRUE(reader.readElementSets(
        R"([{"OBJECT_ID":"1998-067A","ECCENTRICITY":"0.1","SEMIMAJOR_AXIS":"2","INCLINATION":"3",
             "RA_OF_ASC_NODE":"4","ARG_OF_PERICENTER":"5","MEAN_ANOMALY":"6"}])",
        sets));
    Satellite known;
    known.objID = "1998-067A";
    EXPECT_TRUE(sets.index.applyTo(known));
    EXPECT_EQ(known.eccentricity, 0.1);
    EXPECT_EQ(known.semimajorAxis, 2);
    EXPECT_EQ(known.inclination, 3);
    EXPECT_EQ(known.longOfAscNode, 4);
    EXPECT_EQ(known.argOfPeri, 5);
    EXPECT_EQ(known.meanAnomaly, 6);

    Satellite unknown;
    unknown.objID = "1998-067B";
    // This value was set before the lookup. A miss must not reset it to a default.
    unknown.inclination = 42;   // from an earlier lookup: stays
    EXPECT_FALSE(sets.index.applyTo(unknown));
    EXPECT_EQ(unknown.inclination, 42);
    EXPECT_EQ(unknown.eccentricity, 0);
}

// --- files ----------------------------------------------------------------------------

class DocumentFiles : public testing::Test {
protected:
    // Writes into the test's temporary folder and returns the full path for the reader.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        writeFile(path, text);
        return path;
    }
    // folder is declared before dir, so it is constructed first and dir's initializer can take its
    // path.
    const TempFolder folder;   // removed with all it holds when the test ends
    const std::string dir = folder.path();
};

// A catalogue of n kept objects, one launch each.
std::string catalogueOf(int n, const std::string& name) {
    // Ids run from 1960-001A. The year steps every 999 items: i=999 gives 1961-001A, and i=39999
    // gives 2000-040A. Apogee is 100+i and the comment is null, so every entry is kept.
    std::string json = "[";
    for (int i = 0; i < n; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "%04d-%03dA", 1960 + i / 999, 1 + i % 999);
        json += std::string(i ? "," : "") + "{\"OBJECT_ID\":\"" + id + "\",\"OBJECT_NAME\":\"" + name +
                "\",\"APOGEE\":\"" + std::to_string(100 + i) + "\",\"COMMENT\":null}";
    }
    return json + "]";
}

// The same reader reads a small, a large and a small file, with an element-set file between each,
// so each read must see only its own document.
TEST_F(DocumentFiles, ReadsFilesOfAnySizeOneAfterTheOther) {
    catalogue::DocumentReader reader;
    // Small, then much larger, then small again, through one reader: the buffer and the
    // parser grow for the larger one and every read sees only its own document.
    const std::string small = write("small.json", catalogueOf(3, "SMALL"));
    const std::string large = write("large.json", catalogueOf(40000, "A NAME LONGER THAN FIFTEEN"));
    const std::string sets = write("sets.json", R"([{"OBJECT_ID":"1960-002A","INCLINATION":"12.5"}])");
    for (const std::string& path : {small, large, small}) {
        SCOPED_TRACE(path);
        CatalogueRecords out;
        ASSERT_TRUE(reader.readCatalogueFile(path, out)) << reader.lastError();
        const size_t n = path == large ? 40000 : 3;
        ASSERT_EQ(out.records.size(), n);
        EXPECT_EQ(out.entryCount, n);
        // The last apogee is 100+n-1: 102 for 3 records, 40099 for 40000.
        EXPECT_EQ(out.records.back().apogee, 100.0 + (double)n - 1);
        EXPECT_EQ(out.records.front().objName, path == large ? "A NAME LONGER THAN FIFTEEN" : "SMALL");
        ElementSetRecords es;
        ASSERT_TRUE(reader.readElementSetFile(sets, es)) << reader.lastError();
        ASSERT_NE(es.index.find("1960-002A"), nullptr);
        EXPECT_EQ(es.index.find("1960-002A")->inclination, 12.5);
    }
}

// Sizes around and well past one and two 4096-byte pages: 4096, 8191, 8193 and 2097152 bytes.
TEST_F(DocumentFiles, DocumentEndingAtAPageBoundaryReadsWhole) {
    // The parser reads past the document's end: the padding must be there whatever the size.
    catalogue::DocumentReader reader;
    for (size_t size : {(size_t)4096, (size_t)8192 - 1, (size_t)8192 + 1, (size_t)2 << 20}) {
        SCOPED_TRACE(size);
        std::string json = R"([{"OBJECT_ID":"1998-067A","APOGEE":"1","OBJECT_NAME":")";
        const std::string tail = "\"}]";
        // The name fills whatever the fixed head and the three-character tail leave, so the
        // document is exactly size bytes long.
        const size_t nameLength = size - json.size() - tail.size();
        json += std::string(nameLength, 'N') + tail;
        ASSERT_EQ(json.size(), size);
        CatalogueRecords out;
        // The same file name is overwritten on each pass.
        ASSERT_TRUE(reader.readCatalogueFile(write("edge.json", json), out)) << reader.lastError();
        ASSERT_EQ(out.records.size(), 1u);
        EXPECT_EQ(out.records[0].objName, std::string(nameLength, 'N'));
    }
}

TEST_F(DocumentFiles, FilesThatCannotBeReadAreRejected) {
    catalogue::DocumentReader reader;
    CatalogueRecords out;
    // A missing file fails with an error that contains "cannot open".
    EXPECT_FALSE(reader.readCatalogueFile(dir + "/missing.json", out));
    EXPECT_NE(reader.lastError().find("cannot open"), std::string::npos) << reader.lastError();
    // A folder and an empty file are also rejected, and out is left with no records.
    EXPECT_FALSE(reader.readCatalogueFile(dir, out));   // a folder
    EXPECT_FALSE(reader.readCatalogueFile(write("empty.json", ""), out));
    EXPECT_TRUE(out.records.empty());
    // A missing file reports size 0, the same as an empty file would. "[1,2]" is 5 bytes.
    EXPECT_EQ(catalogue::fileSize(dir + "/missing.json"), 0u);
    EXPECT_EQ(catalogue::fileSize(write("five.json", "[1,2]")), 5u);
}

}  // namespace
