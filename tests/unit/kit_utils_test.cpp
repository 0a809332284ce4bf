// Conversions, maths helpers, time stamps, the data path and the error log.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "ofUtils.h"

namespace {

struct TextCase {
    const char* text;
    int asInt;
    double asDouble;
};

// Stream semantics: leading blanks skipped, reading stops at the first character that
// does not continue the number, nothing readable gives 0, no NaN or infinity.
const TextCase kTextCases[] = {
    {"", 0, 0.0},
    {"abc", 0, 0.0},
    {"12abc", 12, 12.0},
    {" 7", 7, 7.0},
    {"-42", -42, -42.0},
    {"+5", 5, 5.0},
    {"3.75", 3, 3.75},
    {"35786.5 km", 35786, 35786.5},
    {"1e3", 1, 1000.0},
    {"-0.0001", 0, -0.0001},
    {"nan", 0, 0.0},
    {"NaN", 0, 0.0},
    {"inf", 0, 0.0},
    {"-infinity", 0, 0.0},
    {"1e999", 1, 0.0},   // out of range for a double: never infinity
    {".5", 0, 0.5},
    {"0x1A", 0, 0.0},
};

TEST(KitConversions, TextToNumberFollowsStreamSemantics) {
    for (const auto& c : kTextCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(ofToInt(c.text), c.asInt);
        double d = ofToDouble(c.text);
        EXPECT_TRUE(std::isfinite(d));
        if (std::string(c.text) != "1e999") {
            EXPECT_DOUBLE_EQ(d, c.asDouble);
        }
        float f = ofToFloat(c.text);
        EXPECT_TRUE(std::isfinite(f));
    }
    EXPECT_TRUE(std::isfinite(ofToFloat("1e60")));   // beyond float range
}

TEST(KitConversions, ToStringUsesSixSignificantDigitsOrFixedDecimals) {
    EXPECT_EQ(ofToString(0.1234567), "0.123457");
    EXPECT_EQ(ofToString(1234567.0), "1.23457e+06");
    EXPECT_EQ(ofToString(42), "42");
    EXPECT_EQ(ofToString(3.14159, 2), "3.14");
    EXPECT_EQ(ofToString(2.0f, 0), "2");
}

struct MapCase {
    float value, inMin, inMax, outMin, outMax;
    bool clamp;
    float expected;
};

TEST(KitMaths, MapIsLinearAndUnclampedByDefault) {
    const MapCase cases[] = {
        {5, 0, 10, 0, 100, false, 50},
        {15, 0, 10, 0, 100, false, 150},     // extrapolates
        {-5, 0, 10, 0, 100, false, -50},
        {15, 0, 10, 0, 100, true, 100},
        {-5, 0, 10, 100, 0, true, 100},      // reversed output range clamps too
        {3, 10, 0, 0, 1, false, 0.7f},       // reversed input range
        {7, 4, 4, 9, 20, false, 9},          // empty input range gives outMin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(ofMap(c.value, c.inMin, c.inMax, c.outMin, c.outMax, c.clamp), c.expected, 1e-5);
    }
}

TEST(KitMaths, DistanceAndAngles) {
    EXPECT_FLOAT_EQ(ofDist(1, 2, 4, 6), 5.0f);
    EXPECT_FLOAT_EQ(ofDegToRad(180), (float)OF_PI);
    EXPECT_FLOAT_EQ(ofRadToDeg((float)HALF_PI), 90.0f);
    EXPECT_FLOAT_EQ(ofClamp(5, 0, 3), 3.0f);
}

TEST(KitTime, TimestampDefaultAndStrftimeForms) {
    EXPECT_TRUE(std::regex_match(ofGetTimestampString(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}-\d{3})")));
    EXPECT_TRUE(std::regex_match(ofGetTimestampString("%Y/%m/%d"), std::regex(R"(\d{4}/\d{2}/\d{2})")));
    EXPECT_TRUE(std::regex_match(ofGetTimestampString("%H:%M:%S"), std::regex(R"(\d{2}:\d{2}:\d{2})")));
    EXPECT_EQ(ofGetTimestampString("100%% at %%i"), "100% at %i");
    EXPECT_EQ(ofGetTimestampString(""), "");
}

TEST(KitDataPath, RelativePathsResolveAgainstTheRoot) {
    ofSetDataPathRoot("/srv/data");
    EXPECT_EQ(ofToDataPath("img/earth.png"), "/srv/data/img/earth.png");
    EXPECT_EQ(ofToDataPath("/etc/hosts"), "/etc/hosts");
    ofSetDataPathRoot("./");
    EXPECT_EQ(ofToDataPath("auth.json"), "./auth.json");
}

TEST(KitLog, ErrorsGoToStandardErrorOnly) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ofLogError("ofApp::setup", "Failed to parse JSON in SATCAT file.");
    ofLogWarning("ofImage", "not found");
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "[ error ] ofApp::setup: Failed to parse JSON in SATCAT file.\n"
                   "[ warning ] ofImage: not found\n");
    EXPECT_EQ(out, "");
}

}  // namespace
