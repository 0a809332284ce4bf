// Conversions, maths helpers, time stamps, the data path and the error log.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <memory>
#include <string>
#include <utility>

#include "scoped_env.h"
#include "ofClock.h"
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
    {"1e999", 1, 0.0},   // out of range for a double: neither infinity nor the largest double
    {".5", 0, 0.5},
    {"0x1A", 0, 0.0},
};

TEST(KitConversions, TextToNumberFollowsStreamSemantics) {
    for (const auto& c : kTextCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(ofToInt(c.text), c.asInt);
        double d = ofToDouble(c.text);
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_DOUBLE_EQ(d, c.asDouble);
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

// Stamps read the installed clock's calendar: on a manual clock two runs of a test show
// the same stamp, and the stamp moves with the clock.
TEST(KitTime, TimestampsFollowTheInstalledClock) {
    struct UtcForTheTest {
        const ScopedEnv tz{"TZ", "UTC"};
        UtcForTheTest() { tzset(); }
        ~UtcForTheTest() { tzset(); }   // after tz puts the old zone back
    } utc;
    ofManualClock clock;
    clock.calendarStartMicros = 1767225600LL * 1000000 - 1;   // 1 us before 2026-01-01
    ofSetTimeSource(&clock);
    EXPECT_EQ(ofGetTimestampString(), "2025-12-31-23-59-59-999");
    clock.advanceMillis(3723001);
    EXPECT_EQ(ofGetTimestampString(), "2026-01-01-01-02-03-000");
    EXPECT_EQ(ofGetTimestampString("%Y/%m/%d %H:%M:%S"), "2026/01/01 01:02:03");
    ofSetTimeSource(nullptr);
}

// Where a relative data path lands: a relative root (the program's "./") lies inside the
// data folder, which is $LUMORA_DATA when set and not empty, else "data" beside the
// executable, whatever the working directory; an absolute root or path stands as it is.
struct DataPathCase {
    const char* root;
    const char* setting;   // LUMORA_DATA; nullptr: unset
    const char* path;
    const char* expected;  // "{exe}": the executable's folder, "{cwd}": the working directory
};

const DataPathCase kDataPathCases[] = {
    {"./", nullptr, "auth.json", "{exe}/data/auth.json"},
    {"./", nullptr, "img/earthHeightMap1k_opaque.png", "{exe}/data/img/earthHeightMap1k_opaque.png"},
    {"./", "", "auth.json", "{exe}/data/auth.json"},
    {"./", "/opt/lumora-data", "auth.json", "/opt/lumora-data/auth.json"},
    {"./", "/opt/lumora-data/", "cookies.txt", "/opt/lumora-data/cookies.txt"},
    {"./", "demo-data", "auth.json", "{cwd}/demo-data/auth.json"},
    {".", nullptr, "DINBla.ttf", "{exe}/data/DINBla.ttf"},
    {"", nullptr, "DINBla.ttf", "{exe}/data/DINBla.ttf"},
    {"fonts", nullptr, "DINBla.ttf", "{exe}/data/fonts/DINBla.ttf"},
    {"./fonts/", "/opt/lumora-data", "DINBla.ttf", "/opt/lumora-data/fonts/DINBla.ttf"},
    {"../shared", "/opt/lumora-data", "DINBla.ttf", "/opt/lumora-data/../shared/DINBla.ttf"},
    {"/srv/data", nullptr, "img/earth.png", "/srv/data/img/earth.png"},
    {"/srv/data", "/opt/lumora-data", "img/earth.png", "/srv/data/img/earth.png"},
    {"./", nullptr, "/etc/hosts", "/etc/hosts"},
    {"./", "/opt/lumora-data", "/etc/hosts", "/etc/hosts"},
    {"/srv/data", nullptr, "/etc/hosts", "/etc/hosts"},
};

std::string realFolder(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string expand(std::string text) {
    const std::pair<std::string, std::string> marks[] = {{"{exe}", realFolder(LUMORA_BINARY_DIR)},
                                                         {"{cwd}", realFolder(".")}};
    for (const auto& m : marks)
        for (size_t at; (at = text.find(m.first)) != std::string::npos;) text.replace(at, m.first.size(), m.second);
    return text;
}

// Restores the data root and the LUMORA_DATA setting a test changed.
class KitDataPath : public testing::Test {
protected:
    void TearDown() override {
        ofSetDataPathRoot("./");
        ofSetDataFolder("");
    }
    void setSetting(const char* value) {
        setting_.reset();   // the setting before goes back first, so it is not put back over this one
        setting_ = std::make_unique<ScopedEnv>("LUMORA_DATA", value);
    }

private:
    const ScopedEnv original_{"LUMORA_DATA", std::getenv("LUMORA_DATA")};
    std::unique_ptr<ScopedEnv> setting_;
};

TEST_F(KitDataPath, RelativePathsResolveInTheDataFolderNotTheWorkingDirectory) {
    for (const auto& c : kDataPathCases) {
        setSetting(c.setting);
        ofSetDataPathRoot(c.root);
        EXPECT_EQ(ofToDataPath(c.path), expand(c.expected))
            << "root \"" << c.root << "\", LUMORA_DATA " << (c.setting ? std::string("\"") + c.setting + "\"" : "unset")
            << ", path \"" << c.path << "\"";
    }
}

TEST_F(KitDataPath, AFolderNamedOutrightComesBeforeTheSettingUntilCleared) {
    setSetting("/opt/lumora-data");
    ofSetDataPathRoot("./");
    ofSetDataFolder("/tmp/lumora-run");
    EXPECT_EQ(ofGetDataFolder(), "/tmp/lumora-run");
    EXPECT_EQ(ofToDataPath("spaceTrackQuery_SATCAT.json"), "/tmp/lumora-run/spaceTrackQuery_SATCAT.json");
    ofSetDataFolder("run");   // taken from the working directory when named
    EXPECT_EQ(ofToDataPath("auth.json"), expand("{cwd}/run/auth.json"));
    ofSetDataFolder("");
    EXPECT_EQ(ofToDataPath("auth.json"), "/opt/lumora-data/auth.json");
    setSetting(nullptr);
    EXPECT_EQ(ofGetDataFolder(), expand("{exe}/data"));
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
