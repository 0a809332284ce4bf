// Numbers read from the documents are finite: text that does not read as a finite
// number ("inf", "nan", "1e999") counts as 0, whatever member it stands in, so no
// entry is kept for such an apogee and no element of an orbit is infinite.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CatalogueDocuments.h"
#include "ofUtils.h"

namespace {

struct Spelling {
    const char* text;
    double value;
};

// The rule for member text: leading blanks skipped, the longest leading decimal number
// taken, 0 when none reads, and 0 for what is not a finite number.
const Spelling kSpellings[] = {
    {"inf", 0},        {"INF", 0},         {"-inf", 0},         {"+inf", 0},       {"nan", 0},
    {"NaN", 0},        {"-nan", 0},        {"infinity", 0},     {"Infinity", 0},   {"1e999", 0},
    {"-1e999", 0},     {"1E400", 0},       {"1e999 km", 0},     {"1e308", 1e308},  {"-1e308", -1e308},
    {"1e-999", 0},     {"0x1p3", 0},       {"0x10", 0},         {"", 0},           {" ", 0},
    {"abc", 0},        {"12.5", 12.5},     {" 12", 12},         {"\t-3.5", -3.5},  {"+5", 5},
    {".5", 0.5},       {"5.", 5},          {"12abc", 12},       {"1e3", 1000},     {"35786.5 km", 35786.5},
    // 400 nines: a plain decimal past the range of a double.
    {"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
     "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
     "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
     "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
     0},
};

TEST(FiniteNumbers, TextThatIsNotAFiniteNumberReadsAsZero) {
    for (const Spelling& s : kSpellings) {
        SCOPED_TRACE(std::string("\"") + s.text + "\"");
        const double member = catalogue::textToDouble(s.text);
        EXPECT_TRUE(std::isfinite(member));
        EXPECT_EQ(member, s.value);
        EXPECT_EQ(ofToDouble(s.text), s.value);
        const float single = ofToFloat(s.text);
        EXPECT_TRUE(std::isfinite(single));
    }
    EXPECT_EQ(ofToFloat("1e60"), 0.0f);   // past the range of a float
    EXPECT_EQ(ofToFloat("1e30"), 1e30f);
}

// Every number member goes through the one reading: an apogee that is not a finite number
// leaves its entry out, as an apogee of 0 does, and element sets get 0 for such elements.
TEST(FiniteNumbers, DocumentsGetNoInfiniteValue) {
    catalogue::DocumentReader reader;
    CatalogueRecords catalogue;
    ASSERT_TRUE(reader.readCatalogue(
        R"J([{"OBJECT_ID":"2000-001A","APOGEE":"inf","COMMENT":null},
             {"OBJECT_ID":"2000-002A","APOGEE":"nan","COMMENT":null},
             {"OBJECT_ID":"2000-003A","APOGEE":"1e999","COMMENT":null},
             {"OBJECT_ID":"2000-004A","APOGEE":"-1e999","COMMENT":null},
             {"OBJECT_ID":"2000-005A","APOGEE":"0","COMMENT":null},
             {"OBJECT_ID":"2000-006A","APOGEE":"500","PERIGEE":"1e999","COMMENT":null},
             {"OBJECT_ID":"2000-007A","APOGEE":"Infinity","PERIGEE":"-inf","COMMENT":null}])J",
        catalogue))
        << reader.lastError();
    EXPECT_EQ(catalogue.entryCount, 7u);
    ASSERT_EQ(catalogue.records.size(), 1u);
    EXPECT_EQ(catalogue.records[0].objID, "2000-006A");
    EXPECT_EQ(catalogue.records[0].apogee, 500);
    EXPECT_EQ(catalogue.records[0].perigee, 0);

    // A number token past the range of a double is no number the document can hold.
    CatalogueRecords huge;
    const bool taken = reader.readCatalogue(R"J([{"OBJECT_ID":"2000-008A","APOGEE":1e999,"COMMENT":null}])J", huge);
    EXPECT_TRUE(huge.records.empty()) << "taken: " << taken << ", apogee " << huge.records[0].apogee;

    ElementSetRecords sets;
    ASSERT_TRUE(reader.readElementSets(
        R"J([{"OBJECT_ID":"2000-006A","ECCENTRICITY":"nan","SEMIMAJOR_AXIS":"1e999","INCLINATION":"-1e999",
              "RA_OF_ASC_NODE":"inf","ARG_OF_PERICENTER":"12.5","MEAN_ANOMALY":"-infinity"}])J",
        sets))
        << reader.lastError();
    const ElementSet* set = sets.index.find("2000-006A");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->eccentricity, 0);
    EXPECT_EQ(set->semimajorAxis, 0);
    EXPECT_EQ(set->inclination, 0);
    EXPECT_EQ(set->longOfAscNode, 0);
    EXPECT_EQ(set->argOfPeri, 12.5);
    EXPECT_EQ(set->meanAnomaly, 0);
}

}  // namespace
