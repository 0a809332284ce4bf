// Start screen: typing, which buttons are live in each screen, hit tests, releases, the fade,
// and the rows of a failure or wait reason under the fetch rows.
#include <gtest/gtest.h>

#include "kit_scene_test.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include <FreeImage.h>

#include "AnswerLimits.h"
#include "CatalogueDocuments.h"
#include "FetchFailure.h"
#include "StartScreen.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"
#include "test_files.h"

namespace {

const Palette kPalette;   // the program's own colours
using Line = StartScreen::TypedLine;
constexpr float kGoRadius = 150;   // window 1024 x 768: centre (512, 384)

class StartScreenTest : public KitSceneTest {
protected:
    void SetUp() override {
        beginScene(1024, 768);
        ofTrueTypeFont title, button, symbol;
        title.load("DejaVu Sans", 24);
        button.load("DejaVu Sans", 10);
        symbol.load("DejaVu Sans", 100);
        oldCout = std::cout.rdbuf(log.rdbuf());
        screen.setup(title, button, symbol, 20);
    }
    void TearDown() override {
        std::cout.rdbuf(oldCout);
        KitSceneTest::TearDown();
    }

    // One frame of the start screen as ofApp drives it: the updates, then draw.
    void frame(bool startScreenActive = true, bool dataLoaded = false, uint64_t micros = 16'667) {
        clock.micros += micros;
        ofFrameClockTick();
        renderer->reset();
        screen.update(startScreenActive);
        screen.updateShown({kGoRadius, dataLoaded, "2026/12/14", "09:30:00"});
        screen.draw(kPalette);
    }
    void frames(int n, bool startScreenActive = true, bool dataLoaded = false) {
        for (int i = 0; i < n; ++i) frame(startScreenActive, dataLoaded);
    }
    // Past the title delay, with every row of the offer typed.
    void typeOffer(bool startScreenActive = true, bool dataLoaded = false) {
        frame(startScreenActive, dataLoaded, 2'001'000);
        frames(500, startScreenActive, dataLoaded);
    }
    void moveAndRelease(float x, float y) {
        ofSetMousePosition((int)x, (int)y);
        screen.mouseMoved((int)x, (int)y);
        screen.mouseReleased((int)x, (int)y);
    }
    const ofDrawRecord* textRecord(const std::string& s) const {
        for (const auto& r : renderer->records)
            if (r.kind == ofDrawRecord::Text && r.text == s) return &r;
        return nullptr;
    }

    StartScreen screen;
    std::ostringstream log;
    std::streambuf* oldCout = nullptr;
};

TEST_F(StartScreenTest, TitleWaitsThenTypesAndRowsKeepTheFirstRowsWidth) {
    frames(10);
    EXPECT_EQ(screen.typed(Line::Title).count, 0);   // only the logo during the first 2000 ms
    frame(true, false, 1'000'000 + 2'000'000 - clock.micros);   // the clock at 2000 ms
    EXPECT_EQ(screen.typed(Line::Title).count, 0);
    frames(2);   // past 2000 ms the title types, a letter every second frame
    EXPECT_GT(screen.typed(Line::Title).count, 0);
    typeOffer();
    for (Line line : {Line::Title, Line::TaglineStart, Line::TaglineEnd, Line::Version, Line::FetchOffer,
                      Line::FetchPurpose, Line::FetchWait})
        EXPECT_TRUE(screen.isTyped(line)) << "row " << (int)line;
    EXPECT_EQ(screen.typed(Line::FetchPurpose).text, "to generate the visualization.");

    // Title block: x = 512 / 2 - (8 * 11 + 4) / 2 = 210, rows from y = 384, 15 px apart.
    const float row1Width = 8 * 32 + 4;
    int titleRows = 0, fetchRows = 0;
    for (const auto* r : renderer->ofKind(ofDrawRecord::Rectangle)) {
        if (r->points[0].x == 210) {
            ++titleRows;
            EXPECT_FLOAT_EQ(r->points[1].x - r->points[0].x, row1Width);
        }
        if (r->points[0].x == 612) {   // fetch block: 1024 * 0.75 - 308 / 2 - padding
            ++fetchRows;
            EXPECT_FLOAT_EQ(r->points[1].x - r->points[0].x, 308);
        }
    }
    EXPECT_EQ(titleRows, 3);
    EXPECT_EQ(fetchRows, 3);
    const ofDrawRecord* row3 = textRecord("Beta v0.9");
    ASSERT_NE(row3, nullptr);
    EXPECT_EQ(row3->points[0], ofVec3f(212, 384 + 30 + 12, 0));
    const ofDrawRecord* fetch = textRecord("Fetch the latest TLE data from the web");
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(fetch->points[0], ofVec3f(616, 384 + 12, 0));
}

struct LiveCase {
    const char* name;
    bool laterRun;       // came back through RELOAD DATA
    bool downloading;
    bool dataReady;
    bool dataLoaded;
    bool goLive, downloadLive, cancelLive;
};

TEST_F(StartScreenTest, ButtonsTakeTheMouseOnlyWhileDrawnLive) {
    // Where the buttons sit once drawn: the label boxes of a later-run offer.
    screen.isFirstRun = false;
    typeOffer(false);
    const ofRectangle downloadBox = screen.downloadBtnRect;
    const ofRectangle cancelBox = screen.cancelBtnRect;
    ASSERT_GT(cancelBox.x, downloadBox.getMaxX());

    const LiveCase cases[] = {
        {"first run, offer", false, false, false, false, false, true, false},
        {"first run, downloading", false, true, false, false, false, false, false},
        {"first run, data in", false, false, true, true, true, false, false},
        {"later run, offer, old data still loaded", true, false, false, true, false, true, true},
        {"later run, downloading: the way back stays open", true, true, false, true, false, false, true},
        {"later run, new data in", true, false, true, true, true, false, false},
    };
    for (const LiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        screen.reset();
        screen.isGoBtnHovered = false;
        screen.isDownloading = c.downloading;
        screen.isDataReady = c.dataReady;
        typeOffer(!c.laterRun, c.dataLoaded);
        EXPECT_EQ(screen.isGoBtnLive(), c.goLive);
        EXPECT_EQ(screen.isDownloadBtnLive(), c.downloadLive);
        EXPECT_EQ(screen.isCancelBtnLive(), c.cancelLive);
        EXPECT_EQ(textRecord("GO") != nullptr, c.goLive);

        moveAndRelease(512, 384);
        EXPECT_EQ(screen.isGoBtnReleased, c.goLive);
        moveAndRelease(downloadBox.getCenter().x, downloadBox.getCenter().y);
        EXPECT_EQ(screen.isDownloadRequested, c.downloadLive);
        moveAndRelease(cancelBox.getCenter().x, cancelBox.getCenter().y);
        EXPECT_EQ(screen.isCancelBtnReleased, c.cancelLive);
    }
}

TEST_F(StartScreenTest, NoButtonBeforeTheThirdTitleLineIsTyped) {
    typeOffer();
    const ofRectangle downloadBox = screen.downloadBtnRect;
    screen.reset();
    frames(60);   // title typed, rows 1 and 2 still typing
    ASSERT_TRUE(screen.isTyped(Line::Title));
    ASSERT_FALSE(screen.isTyped(Line::TaglineEnd));
    EXPECT_EQ(textRecord("FETCH SATELLITE DATA"), nullptr);
    moveAndRelease(downloadBox.getCenter().x, downloadBox.getCenter().y);
    EXPECT_FALSE(screen.isDownloadBtnHovered);
    EXPECT_FALSE(screen.isDownloadRequested);
    moveAndRelease(0, 0);   // the top-left corner does nothing either
    EXPECT_FALSE(screen.isDownloadRequested || screen.isGoBtnReleased || screen.isCancelBtnReleased);
}

TEST_F(StartScreenTest, StaleHoverDoesNotFireAButtonThatStoppedBeingLive) {
    typeOffer();
    const ofVec3f c = screen.downloadBtnRect.getCenter();
    ofSetMousePosition((int)c.x, (int)c.y);
    screen.mouseMoved((int)c.x, (int)c.y);
    ASSERT_TRUE(screen.isDownloadBtnHovered);
    // The download completes without a mouse move: the button is gone.
    screen.isDataReady = true;
    frame(true, true);
    screen.mouseReleased((int)c.x, (int)c.y);
    EXPECT_FALSE(screen.isDownloadRequested);
    EXPECT_EQ(textRecord("FETCH SATELLITE DATA"), nullptr);
}

// A release acts where it happens, as if the mouse had moved there first: a button that
// appeared under a resting cursor takes the click, and a hover flag left from an earlier
// move fires nothing once the release comes from elsewhere.
TEST_F(StartScreenTest, ReleaseActsWhereItHappens) {
    // Where the buttons of a later-run offer sit once drawn.
    screen.isFirstRun = false;
    typeOffer(false);
    const ofVec3f download = screen.downloadBtnRect.getCenter(), cancel = screen.cancelBtnRect.getCenter();
    const ofVec3f go(512, 384, 0), empty(5, 5, 0), none(-1, -1, 0);

    enum Button { None, Go, Download, Cancel };
    struct Case {
        const char* name;
        bool laterRun, dataReady;
        ofVec3f restAt;       // the last move before the buttons were drawn
        ofVec3f hoverAt;      // a move while they are drawn (none: no such move)
        ofVec3f releaseAt;
        Button fired;
    };
    const Case cases[] = {
        {"FETCH typed out under a resting cursor", false, false, download, none, download, Download},
        {"DOWNLOAD NEW DATA under a resting cursor", true, false, download, none, download, Download},
        {"CANCEL & GO BACK under a resting cursor", true, false, cancel, none, cancel, Cancel},
        {"GO shown under a resting cursor", false, true, go, none, go, Go},
        {"FETCH hovered, released over empty space", false, false, empty, download, empty, None},
        {"GO hovered, released over empty space", false, true, empty, go, empty, None},
        {"empty space only", false, false, empty, none, empty, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.reset();
        screen.isGoBtnHovered = false;
        ofSetMousePosition((int)c.restAt.x, (int)c.restAt.y);
        screen.mouseMoved((int)c.restAt.x, (int)c.restAt.y);
        ASSERT_FALSE(screen.isGoBtnHovered || screen.isDownloadBtnHovered || screen.isCancelBtnHovered);
        screen.isDataReady = c.dataReady;
        typeOffer(!c.laterRun, c.dataReady);
        if (!(c.hoverAt == none)) {
            screen.mouseMoved((int)c.hoverAt.x, (int)c.hoverAt.y);
            ASSERT_TRUE(screen.isGoBtnHovered || screen.isDownloadBtnHovered);
        }
        ofSetMousePosition((int)c.releaseAt.x, (int)c.releaseAt.y);
        screen.mouseReleased((int)c.releaseAt.x, (int)c.releaseAt.y);
        EXPECT_EQ(screen.isGoBtnReleased, c.fired == Go);
        EXPECT_EQ(screen.isDownloadRequested, c.fired == Download);
        EXPECT_EQ(screen.isCancelBtnReleased, c.fired == Cancel);
    }
}

TEST_F(StartScreenTest, GoHitTestIsStrictlyInsideTheCircle) {
    screen.isDataReady = true;
    typeOffer(true, true);
    const std::pair<int, int> offsets[] = {{0, 0}, {149, 0}, {150, 0}, {0, -150}, {106, 106}, {107, 106}, {-151, 0}};
    for (const auto& o : offsets) {
        const float d = std::sqrt((float)(o.first * o.first + o.second * o.second));
        screen.mouseMoved(512 + o.first, 384 + o.second);
        EXPECT_EQ(screen.isGoBtnHovered, d < kGoRadius) << "offset " << o.first << "," << o.second;
    }
}

TEST_F(StartScreenTest, DownloadHoverIncludesTheFivePixelMargin) {
    typeOffer();
    const ofRectangle r = screen.downloadBtnRect;
    const int yMid = (int)r.getCenter().y, xMid = (int)r.getCenter().x;
    const int left = (int)std::ceil(r.getMinX() - 5), right = (int)std::floor(r.getMaxX() + 5);
    const int top = (int)std::ceil(r.getMinY() - 5), bottom = (int)std::floor(r.getMaxY() + 5);
    const struct {
        int x, y;
        bool hovered;
    } cases[] = {
        {left, yMid, true}, {left - 1, yMid, false}, {right, yMid, true}, {right + 1, yMid, false},
        {xMid, top, true},  {xMid, top - 1, false},  {xMid, bottom, true}, {xMid, bottom + 1, false},
    };
    for (const auto& c : cases) {
        screen.mouseMoved(c.x, c.y);
        EXPECT_EQ(screen.isDownloadBtnHovered, c.hovered) << c.x << "," << c.y;
    }
}

TEST_F(StartScreenTest, LabelsOfFirstAndLaterRunsAndTheDownloadingRow) {
    typeOffer();
    EXPECT_NE(nullptr, textRecord("FETCH SATELLITE DATA"));
    EXPECT_EQ(textRecord("CANCEL & GO BACK"), nullptr);

    screen.reset();
    typeOffer(false, true);
    EXPECT_NE(nullptr, textRecord("DOWNLOAD NEW DATA"));
    EXPECT_NE(nullptr, textRecord("CANCEL & GO BACK"));
    EXPECT_EQ(screen.typed(Line::FetchPurpose).text, "to update the visualization.");

    // A download starts while the button is hovered: inert, no hover fill, the row under the title.
    const ofVec3f c = screen.downloadBtnRect.getCenter();
    screen.mouseMoved((int)c.x, (int)c.y);
    ASSERT_TRUE(screen.isDownloadBtnHovered);
    screen.isDownloading = true;
    frame(false, false);
    const ofDrawRecord* label = textRecord("DOWNLOAD NEW DATA");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->color.a, 127);
    for (const auto* r : renderer->ofKind(ofDrawRecord::Rectangle))
        EXPECT_FALSE(r->fill && r->points[0].x == screen.downloadBtnRect.x - 5) << "hover fill drawn";
    const ofDrawRecord* row = textRecord("Downloading latest TLE data...");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->points[0], ofVec3f(616, 384 + 30 + 12, 0));
    // After RELOAD DATA the way back stays live beside it, pulsing as on the offer.
    const ofDrawRecord* cancel = textRecord("CANCEL & GO BACK");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->color.a, (int)screen.currentPulseAlpha);
}

TEST_F(StartScreenTest, GoFadesOnceAndResetRetypesAtOnce) {
    screen.isDataReady = true;
    typeOffer(true, true);
    EXPECT_EQ(screen.typed(Line::FetchedOn).text, "Data fetched on 2026/12/14 at 09:30:00");
    moveAndRelease(512, 384);
    ASSERT_TRUE(screen.isGoBtnReleased);

    auto fadeAlpha = [this]() {
        for (const auto* r : renderer->ofKind(ofDrawRecord::Rectangle))
            if (r->points[0] == ofVec3f(0, 0, 0) && r->points[1] == ofVec3f(1024, 768, 0)) return (int)r->color.a;
        return -1;
    };
    frame(true, true);
    EXPECT_TRUE(screen.fadeOutOnce);
    EXPECT_EQ(fadeAlpha(), 0);
    frame(true, true, 200'000);
    const int before = fadeAlpha();
    EXPECT_GT(before, 150);
    screen.mouseReleased(512, 384);   // a second release during the fade restarts nothing
    frame(true, true, 100'000);
    EXPECT_EQ(fadeAlpha(), 255);
    EXPECT_TRUE(screen.tweenFadeOut.isCompleted());
    const std::string out = log.str();
    EXPECT_NE(out.find("go button pressed\n"), std::string::npos);
    size_t fades = 0;
    for (size_t p = out.find("fadeOutOnce = true\n"); p != std::string::npos; p = out.find("fadeOutOnce = true\n", p + 1))
        ++fades;
    EXPECT_EQ(fades, 1u);

    // RELOAD DATA: back to the offer; GO stays hidden until a new download completes.
    screen.reset();
    frames(2, false, true);
    EXPECT_FALSE(screen.fadeOutOnce);
    EXPECT_EQ(screen.typed(Line::Title).count, 1);   // the title types again at once
    moveAndRelease(512, 384);
    EXPECT_FALSE(screen.isGoBtnReleased);
}

// One row of a reason as drawn: its dark box, then its text.
struct ReasonRow {
    ofDrawRecord box, text;
    ofRectangle boxRect() const {
        return ofRectangle(box.points[0].x, box.points[0].y, box.points[1].x - box.points[0].x,
                           box.points[1].y - box.points[0].y);
    }
};

// The reason rows drawn after the row whose text is `anchor` (the last fetch row, or the
// downloading row), each a box and then its text; a text without a box is a failure.
std::vector<ReasonRow> rowsAfter(const std::vector<ofDrawRecord>& recs, const std::string& anchor) {
    size_t i = 0;
    while (i < recs.size() && !(recs[i].kind == ofDrawRecord::Text && recs[i].text == anchor)) ++i;
    if (i == recs.size()) ADD_FAILURE() << "no row \"" << anchor << "\"";
    std::vector<ReasonRow> rows;
    const ofDrawRecord* box = nullptr;
    for (++i; i < recs.size(); ++i) {
        const ofDrawRecord& r = recs[i];
        if (r.kind == ofDrawRecord::Rectangle) box = &r;
        if (r.kind != ofDrawRecord::Text) continue;
        if (!box) {
            ADD_FAILURE() << "row \"" << r.text << "\" without a box";
            continue;
        }
        rows.push_back({*box, r});
        box = nullptr;
    }
    return rows;
}

std::string withoutSpaces(std::string t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return t;
}

// The longest reasons the program gives, each with its remedy or its point at the end.
std::vector<std::string> longestReasons() {
    // A refused login's own words, as long as they are shown (cut to 100 characters).
    std::string words;
    for (int i = 0; i < 40; ++i) words += "Your account is locked ";
    const std::string refused = download::fetchFailureReason(
        22 << 8, "curl: (22) The requested URL returned error: 401\n", words, "", false, "correct horse battery");
    // The same words after a login the service failed on (HTTP 503).
    const std::string failed = download::fetchFailureReason(
        22 << 8, "curl: (22) The requested URL returned error: 503\n", words, "", false, "correct horse battery", 0, 503);
    return {
        "Cannot download: spaceTrackQuery_pairs/current does not lead to a pair this program stored: remove it or "
        "move it aside.",
        "Cannot download: spaceTrackQuery_SATCAT.json is a link this program did not make: remove it or move it aside.",
        "Cannot store the downloads: spaceTrackQuery_pairs/current.next was not made by this program; remove it.",
        "Cannot create spaceTrackQuery_pairs/pair-0123456789abcdef/spaceTrackQuery_SATCAT.json.login: Permission "
        "denied.",
        "spaceTrackQuery_pairs is not a folder: remove it or move it aside.",
        "cookies.txt is not a regular file: remove it or move it aside.",
        refused,
        failed,
        download::kRepeatedPasswordReason,
        download::kTooSlowReason,
        download::kRateLimitReason,
        download::kAnotherCopyReason,
        download::answerTooLargeReason(),
        catalogue::tooManyEntriesReason(true),
    };
}

// Why the last download failed, under the fetch rows: every character shows inside its
// dark box (descenders and the underscore included), and a reason wider than the fetch
// block is wrapped onto as many rows as it needs. Only a reason longer than the room down
// to the frame-rate bar (y 748 in a 768-pixel window) is cut: its start, "...", and its
// end on the last row, where the remedy stands. No row is drawn past the fetch block's
// box (x 612 to 920 in a 1024-pixel window) or over the bar.
TEST_F(StartScreenTest, FailureReasonStaysInsideItsBoxWrappedOrCut) {
    struct Case {
        std::string reason;
        bool cut;
        std::string end = "";   // what the last row of a cut reason ends with
    };
    std::string longReason = "Login refused:";
    for (int i = 0; i < 40; ++i) longReason += " words";
    std::string tooLongReason = "Login refused:";
    for (int i = 0; i < 150; ++i) tooLongReason += " words";
    tooLongReason += ": remove it or move it aside.";
    std::vector<Case> cases = {
        {"gjpqy_|", false},
        {"SPACETRACK_URL must be an https:// address.", false},
        {"Unknown host: check SPACETRACK_URL and network.", false},
        {"curl is not installed (not found on PATH).", false},
        {"The service's rate limit was reached: wait a minute and try again.", false},
        {std::string(70, 'x'), false},   // one word wider than a row: broken across rows
        {longReason, false},
        {std::string(300, 'y'), false},
        {tooLongReason, true, "remove it or move it aside."},
        {std::string(3000, 'z') + "END", true, "zzzEND"},
    };
    for (const std::string& reason : longestReasons()) cases.push_back({reason, false});
    const float blockLeft = 612, blockRight = 920, barTop = 768 - 20;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        screen.reset();
        screen.downloadFailureReason = c.reason;
        typeOffer();

        // The rows follow the last fetch row; each is its box, then its text.
        const std::vector<ReasonRow> rows = rowsAfter(renderer->records, "Download may take a minute.");
        ASSERT_FALSE(rows.empty());
        std::vector<std::string> texts;
        size_t glyphs = 0;
        float lastBottom = 0;
        for (const ReasonRow& row : rows) {
            const ofDrawRecord& r = row.text;
            const ofRectangle b = row.boxRect();
            EXPECT_TRUE(row.box.fill);
            EXPECT_NE(row.box.color, r.color) << "text in the colour of its box";
            EXPECT_GE(b.getMinX(), blockLeft) << r.text;
            EXPECT_LE(b.getMaxX(), blockRight) << r.text;
            EXPECT_LE(b.getMaxY(), barTop) << r.text;
            EXPECT_GE(b.getMinY(), lastBottom) << "rows overlap at \"" << r.text << "\"";
            lastBottom = b.getMaxY();
            for (const ofRectangle& g : r.glyphs) {
                EXPECT_TRUE(g.getMinX() >= b.getMinX() && g.getMaxX() <= b.getMaxX() && g.getMinY() >= b.getMinY() &&
                            g.getMaxY() <= b.getMaxY())
                    << "a glyph of \"" << r.text << "\" at (" << g.x << ", " << g.y << ", " << g.width << " x "
                    << g.height << ") leaves its box (" << b.x << ", " << b.y << ", " << b.width << " x " << b.height
                    << ")";
            }
            glyphs += r.glyphs.size();
            texts.push_back(r.text);
        }
        std::string shown;
        for (const auto& row : texts) shown += row;
        EXPECT_EQ(glyphs, withoutSpaces(shown).size()) << "every character drawn";
        if (c.cut) {
            // The start down to "...", then the end: the last row is the reason's last words.
            ASSERT_GE(texts.size(), 2u);
            const std::string& beforeLast = texts[texts.size() - 2];
            ASSERT_GE(beforeLast.size(), 3u);
            EXPECT_EQ(beforeLast.substr(beforeLast.size() - 3), "...");
            std::string start;
            for (size_t k = 0; k + 1 < texts.size(); ++k) start += texts[k];
            const std::string kept = withoutSpaces(start.substr(0, start.size() - 3));
            EXPECT_EQ(withoutSpaces(c.reason).compare(0, kept.size(), kept), 0) << "the rows show the reason's start";
            const std::string end = withoutSpaces(texts.back());
            ASSERT_LE(end.size(), withoutSpaces(c.reason).size());
            EXPECT_EQ(withoutSpaces(c.reason).substr(withoutSpaces(c.reason).size() - end.size()), end)
                << "the last row shows the reason's end";
            EXPECT_EQ(texts.back().substr(texts.back().size() - c.end.size()), c.end) << "the remedy shows";
            EXPECT_LT(barTop - lastBottom, rows.front().boxRect().height + 1) << "the rows fill the room";
        } else {
            EXPECT_EQ(withoutSpaces(shown), withoutSpaces(c.reason)) << "the whole reason shows";
        }
    }
}

// fitRows on rows 10 characters wide: a reason that fits keeps every word; one that
// needs more rows than it may take keeps its start, "...", and its end on the last row.
TEST_F(StartScreenTest, FitRowsKeepsTheReasonsEndWhenItMustCut) {
    const float textX = 100, right = ofGetBitmapStringBox(std::string(10, 'm'), textX, 0).getMaxX();
    ASSERT_EQ(StartScreen::fitRows(std::string(10, 'm'), textX, right, 1), std::vector<std::string>{std::string(10, 'm')});
    ASSERT_EQ(StartScreen::fitRows(std::string(11, 'm'), textX, right, 2),
              (std::vector<std::string>{std::string(10, 'm'), "m"}));
    struct Case {
        const char* name;
        std::string text;
        int maxRows;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"fits on one row", "abc def", 3, {"abc def"}},
        {"wrapped at spaces", "one two three four five", 3, {"one two", "three four", "five"}},
        {"blanks of any kind between words", "one\ttwo\n\nthree  four\r\nfive", 3, {"one two", "three four", "five"}},
        {"a word wider than a row, broken", "abcdefghijklmnopqrstuvwxyz", 3, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
        {"one row short: the start, then the end", "one two three four five", 2, {"one two...", "four five"}},
        {"a single row: the end after ...", "one two three four five", 1, {"...five"}},
        {"the remedy kept", "x is not a folder: remove it.", 2, {"x is no...", "remove it."}},
        {"the end of a word wider than a row", "abcdefghijklmnopqrstuvwxyz", 2, {"abcdefg...", "qrstuvwxyz"}},
        {"the end of a word wider than a row, on one row", "abcdefghijklmnopqrstuvwxyz", 1, {"...tuvwxyz"}},
        {"no room", "abc", 0, {}},
        {"no words", " \n ", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartScreen::fitRows(c.text, textX, right, c.maxRows), c.rows);
    }
}

// The rows take the room there is under the fetch rows: down to the frame-rate bar at
// the window's foot (20 pixels), and to the logo's top where the fetch block reaches
// across the logo (an 800-pixel window). A reason that needs more rows than that keeps
// its end, the remedy; the program's longest reasons show whole in either window.
TEST_F(StartScreenTest, ReasonRowsTakeTheRoomDownToTheBarOrTheLogo) {
    // A logo of the program's size, loaded from a file of the test's own.
    const TempFolder folder;
    {
        FIBITMAP* bmp = FreeImage_Allocate(200, 168, 32);
        const std::string path = folder.path() + "/logo.png";
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, bmp, path.c_str(), 0));
        FreeImage_Unload(bmp);
        ASSERT_TRUE(screen.logo.load(path));
        screen.logo.resize(50, 42);
    }
    std::string tooLongReason = "Login refused:";
    for (int i = 0; i < 150; ++i) tooLongReason += " words";
    tooLongReason += ": remove it or move it aside.";
    struct Window {
        int width, height;
        bool acrossLogo;   // the fetch block reaches across the logo's columns
    };
    for (const Window& w : {Window{1024, 768, false}, Window{800, 600, true}}) {
        SCOPED_TRACE(testing::Message() << w.width << " x " << w.height);
        ofSetWindowSize(w.width, w.height);
        const ofRectangle logo((float)w.width - 100, (float)w.height - 20 - 50 - 42, 50, 42);
        const float blockLeft = (float)w.width * 0.75f - 154 - 2, blockRight = blockLeft + 308;
        ASSERT_EQ(blockRight > logo.getMinX() && blockLeft < logo.getMaxX(), w.acrossLogo);
        const float limit = w.acrossLogo ? logo.getMinY() : (float)w.height - 20;

        screen.reset();
        screen.downloadFailureReason = tooLongReason;
        typeOffer();
        const std::vector<ReasonRow> rows = rowsAfter(renderer->records, "Download may take a minute.");
        ASSERT_GE(rows.size(), 2u);
        for (const ReasonRow& row : rows) EXPECT_LE(row.boxRect().getMaxY(), limit) << row.text.text;
        const float step = rows[1].boxRect().y - rows[0].boxRect().y;
        EXPECT_GT(rows.back().boxRect().getMaxY() + step, limit) << "a row more would have fitted";
        const std::string remedy = ": remove it or move it aside.";
        const std::string& last = rows.back().text.text;
        ASSERT_GE(last.size(), remedy.size());
        EXPECT_EQ(last.substr(last.size() - remedy.size()), remedy);

        for (const std::string& reason : longestReasons()) {
            SCOPED_TRACE(reason);
            screen.reset();
            screen.downloadFailureReason = reason;
            typeOffer();
            std::string shown;
            for (const ReasonRow& row : rowsAfter(renderer->records, "Download may take a minute.")) {
                EXPECT_LE(row.boxRect().getMaxY(), limit) << row.text.text;
                shown += row.text.text;
            }
            EXPECT_EQ(withoutSpaces(shown), withoutSpaces(reason)) << "the whole reason shows";
        }
    }
}

// What a running download waits for shows under the downloading row in the place, boxes
// and colours of a failure reason, wrapped the same way; nothing while it is empty or
// before the download runs, and the offer shows the failure reason again once it ends.
TEST_F(StartScreenTest, WaitReasonShowsWhileDownloadingWhereTheFailureReasonShows) {
    const std::string reasons[] = {
        "Waiting for the data folder's lock, held by another copy of the program.",
        "Reading the downloaded answers.",
        longestReasons().front(),
    };
    auto texts = [](const std::vector<ReasonRow>& rows) {
        std::vector<std::string> out;
        for (const ReasonRow& row : rows) out.push_back(row.text.text);
        return out;
    };
    for (const std::string& reason : reasons) {
        SCOPED_TRACE(reason);
        screen.reset();
        screen.downloadFailureReason = reason;
        typeOffer();
        const std::vector<ReasonRow> failureRows = rowsAfter(renderer->records, "Download may take a minute.");
        ASSERT_FALSE(failureRows.empty());

        screen.downloadFailureReason.clear();
        screen.downloadWaitReason = reason;
        screen.isDownloading = true;
        frame();
        const std::vector<ReasonRow> waitRows = rowsAfter(renderer->records, "Downloading latest TLE data...");
        ASSERT_EQ(texts(waitRows), texts(failureRows));
        for (size_t k = 0; k < waitRows.size(); ++k) {
            SCOPED_TRACE(waitRows[k].text.text);
            EXPECT_EQ(waitRows[k].box.points, failureRows[k].box.points);
            EXPECT_EQ(waitRows[k].box.color, failureRows[k].box.color);
            EXPECT_EQ(waitRows[k].box.fill, failureRows[k].box.fill);
            EXPECT_EQ(waitRows[k].text.points, failureRows[k].text.points);
            EXPECT_EQ(waitRows[k].text.color, failureRows[k].text.color);
        }
    }

    // Empty: nothing under the downloading row.
    screen.downloadWaitReason.clear();
    frame();
    EXPECT_TRUE(rowsAfter(renderer->records, "Downloading latest TLE data...").empty());
    // Asked for but not yet running: not shown.
    screen.reset();
    typeOffer();
    screen.downloadWaitReason = "Reading the downloaded answers.";
    screen.isDownloadRequested = true;
    frame();
    EXPECT_TRUE(rowsAfter(renderer->records, "Downloading latest TLE data...").empty());
    // Running: the wait reason, not a failure reason left from before.
    screen.downloadFailureReason = "Could not connect: service down or unreachable.";
    screen.isDownloading = true;
    frame();
    EXPECT_EQ(texts(rowsAfter(renderer->records, "Downloading latest TLE data...")),
              std::vector<std::string>{"Reading the downloaded answers."});
    // Over: the offer shows the failure reason.
    screen.isDownloading = false;
    screen.isDownloadRequested = false;
    frame();
    EXPECT_EQ(textRecord("Downloading latest TLE data..."), nullptr);
    EXPECT_EQ(texts(rowsAfter(renderer->records, "Download may take a minute.")),
              (std::vector<std::string>{"Could not connect: service down or", "unreachable."}));
}

}  // namespace
