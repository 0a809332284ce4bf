// Long run of the app without a window: the catalogue and element sets arrive as a
// download does and go through the program's own check and set-up (completeDownload),
// "GO" is clicked, then every frame gets bounded random input (mouse moves biased to
// the rings, releases, zoom and view changes, odd frame lengths; back on the start
// screen, releases on its buttons at random frame gaps, where a download started runs
// a curl stand-in that never ends). Checks that no frame draws a non-finite coordinate,
// that the selection flags stay consistent, that the main view never comes back with a
// download still under way or without its data, that the start screen always has a
// live button, and that resident memory stays flat after the warm-up.
//
//   lumora_soak --satcat satcat.json --gp gp.json [--frames 20000] [--seed 1]
//               [--data DATA_ROOT] [--warmup 2000] [--max-growth-mb 24]
//
// To chase a failure: SOAK_VERBOSE=1 logs every release and the ring latches each
// 1000 frames; SOAK_TRACE_FROM=N logs the state and the program's lines of frames N to N + 59.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app_harness.h"
#include "scoped_env.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#ifndef SOAK_UNDER_ASAN
#define SOAK_UNDER_ASAN 0
#endif

namespace {

struct Args {
    std::string satcat, gp, data;
    long frames = 20000;
    long warmup = 2000;
    unsigned seed = 1;
    double maxGrowthMb = 24;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "soak: %s\nusage: lumora_soak --satcat FILE --gp FILE [--frames N] [--seed S] "
                         "[--data DIR] [--warmup N] [--max-growth-mb MB]\n", why);
    std::exit(2);
}

Args parseArgs(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (i + 1 >= argc) usage(("missing value for " + k).c_str());
        const std::string v = argv[++i];
        if (k == "--satcat") a.satcat = v;
        else if (k == "--gp") a.gp = v;
        else if (k == "--data") a.data = v;
        else if (k == "--frames") a.frames = std::atol(v.c_str());
        else if (k == "--warmup") a.warmup = std::atol(v.c_str());
        else if (k == "--seed") a.seed = (unsigned)std::strtoul(v.c_str(), nullptr, 10);
        else if (k == "--max-growth-mb") a.maxGrowthMb = std::atof(v.c_str());
        else usage(("unknown option " + k).c_str());
    }
    if (a.satcat.empty() || a.gp.empty()) usage("--satcat and --gp are required");
    if (a.frames < 1) usage("--frames must be positive");
    if (a.warmup >= a.frames) a.warmup = a.frames / 10;
    return a;
}

std::string absolutePath(const std::string& p) {
    if (p.empty() || p[0] == '/') return p;
    char buf[4096];
    return std::string(getcwd(buf, sizeof buf) ? buf : ".") + "/" + p;
}

bool isDir(const std::string& p) {
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resident and peak resident memory of this process in kB (VmRSS, VmHWM).
void memoryKb(long& rss, long& hwm) {
    rss = hwm = -1;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) rss = std::atol(line.c_str() + 6);
        if (line.compare(0, 6, "VmHWM:") == 0) hwm = std::atol(line.c_str() + 6);
    }
}

int failures = 0;
void fail(long frame, const std::string& what) {
    if (++failures <= 20) std::fprintf(stderr, "soak: frame %ld: %s\n", frame, what.c_str());
}

// Every recorded point is finite and not absurdly far off screen.
void checkRecords(long frame, const ofRecordingRenderer& r) {
    for (const ofDrawRecord& rec : r.records)
        for (const ofVec3f& p : rec.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e6f || std::fabs(p.y) > 1e6f) {
                fail(frame, "a primitive was drawn at a non-finite or absurd coordinate (kind " +
                                std::to_string((int)rec.kind) + ")");
                return;
            }
}

}  // namespace

int main(int argc, char** argv) {
    const Args args = parseArgs(argc, argv);
    const std::string satcat = absolutePath(args.satcat), gp = absolutePath(args.gp);
    AppHarness::Options opt;
    opt.dataRoot = isDir(args.data) ? absolutePath(args.data) : std::string();
    if (opt.dataRoot.empty()) std::fprintf(stderr, "soak: no data root: fonts and images stay unloaded\n");

    AppHarness h(opt);
    ofRecordingRenderer& rec = h.renderer();
    rec.recording = false;

    // The download's last step: both answers in, the program checks, stores and sets them up.
    if (!h.deliverDownloadFiles(satcat, gp)) {
        std::fprintf(stderr, "soak: the download of %s and %s was rejected: %s\n", satcat.c_str(), gp.c_str(),
                     h->startScreen.downloadFailureReason.c_str());
        return 1;
    }
    std::fprintf(stderr, "soak: loaded %d kept objects, %d element sets\n", h->numResults_SATCAT, h->numResults_TLE);
    const int loadedObjects = h->numResults_SATCAT;
    // A download started on the start screen runs until the program ends it.
    const std::string endlessCurl = writeEndlessCurl(h.workDir());
    // Both set until main returns, whichever way: the endless curl first on PATH, and a
    // service address nothing answers on.
    const ScopedEnv path("PATH", endlessCurl + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    const ScopedEnv url("SPACETRACK_URL", "https://127.0.0.1:9");
    if (h->numResults_SATCAT <= 0) {
        std::fprintf(stderr, "soak: the catalogue loaded no objects\n");
        return 1;
    }

    // Start screen: wait for "GO", click it, wait for the main view and the record pass.
    const ofVec3f centre(ofGetWidth() / 2.f, ofGetHeight() / 2.f, 0);
    long frame = 0;
    for (; frame < 3000 && !(h->phase == Phase::MainView && h->isSatDataAllocated); ++frame) {
        if (h->startScreen.isGoBtnLive() && !h->startScreen.isGoBtnReleased) {
            h.moveMouse((int)centre.x, (int)centre.y);
            h.release((int)centre.x, (int)centre.y);
        }
        h.step(1, 50000);
        h.out.clear();
    }
    if (!(h->phase == Phase::MainView && h->isSatDataAllocated)) {
        std::fprintf(stderr, "soak: the main view never opened\n");
        return 1;
    }
    std::fprintf(stderr, "soak: main view after %ld frames\n", frame);

    std::mt19937 rng(args.seed);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    const int W = ofGetWidth(), H = ofGetHeight();
    int mx = (int)centre.x, my = (int)centre.y;
    long releases = 0, zooms = 0, selections = 0, logLines = 0;
    int deepest = -1;
    long goClicks = 0, startScreenFrames = 0, depthMismatchFrames = 0, startScreenReleases = 0, downloads = 0;
    long framesWithoutLiveButton = 0, reloads = 0;
    long rssWarm = -1, rssMin = -1, rssMax = -1, rss = 0, hwm = 0;
    const long sampleEvery = 250;

    for (long f = 0; f < args.frames; ++f) {
        const float roll = unit(rng);
        const bool goLive = h->startScreen.isGoBtnLive(), cancelLive = h->startScreen.isCancelBtnLive();
        if (h->phase == Phase::MainView && h->controlMenu.areContentsOnScreen() && unit(rng) < 0.0015f) {
            // Now and then RELOAD DATA, so the start screen's buttons get their share.
            const ofVec3f target = h->controlMenu.reloadBtnBox.getCenter();
            mx = (int)target.x;
            my = (int)target.y;
            h.moveMouse(mx, my);
            h.release(mx, my);
            ++reloads;
        } else if (h->phase == Phase::StartAgain && unit(rng) < 0.05f) {
            // A release on one of the start screen's buttons, live or not, at a random gap
            // after the last one: a cancel and a download within one fade, a download and
            // its cancel, a release on a button the fade has taken away.
            const float which = unit(rng);
            const ofRectangle& box = which < 0.4f ? h->startScreen.downloadBtnRect : h->startScreen.cancelBtnRect;
            const ofVec3f target = which < 0.8f ? box.getCenter() : centre;
            mx = (int)target.x;
            my = (int)target.y;
            h.moveMouse(mx, my);
            const bool wasRequested = h->startScreen.isDownloadRequested;
            h.release(mx, my);
            if (!wasRequested && h->startScreen.isDownloadRequested) ++downloads;
            ++startScreenReleases;
        } else if (h->phase != Phase::MainView && (goLive || cancelLive) && unit(rng) < 0.02f) {
            // Back on the start screen (a release reached "RELOAD DATA"): "GO" or
            // "CANCEL & GO BACK" returns to the main view.
            const ofVec3f target = goLive ? centre : h->startScreen.cancelBtnRect.getCenter();
            mx = (int)target.x;
            my = (int)target.y;
            h.moveMouse(mx, my);
            h.release(mx, my);
            ++goClicks;
        } else if (roll < 0.55f) {
            // Mouse move: mostly into the band of the next ring to choose (so the run
            // drills down), then any ring band, then anywhere in the window or a little
            // outside it; with an object selected, often onto the back button.
            const float where = unit(rng);
            if (h->filter.isSatSelected && where < 0.3f) {
                mx = (int)h->backBtnRect.getCenter().x;
                my = (int)h->backBtnRect.getCenter().y;
            } else if (where < 0.75f) {
                const int ring = where < 0.5f ? std::min(5, std::max(0, h->arcs.depth + 1)) : (int)(unit(rng) * 6);
                const float a = unit(rng) * 6.2831853f;
                const float d = h->earthRadiusPx - 50.f * ring - 2.f - unit(rng) * 46.f;
                mx = (int)(centre.x + d * std::cos(a));
                my = (int)(centre.y + d * std::sin(a));
            } else {
                mx = (int)(unit(rng) * (W + 40)) - 20;
                my = (int)(unit(rng) * (H + 40)) - 20;
            }
            h.moveMouse(mx, my);
        } else if (roll < 0.63f) {
            if (std::getenv("SOAK_VERBOSE"))
                std::fprintf(stderr, "soak: frame %ld release at %d,%d depth %d zoom %g selected %d back %d\n", f, mx,
                             my, h->arcs.depth, h->kmPerPx, (int)h->filter.isSatSelected, (int)h->isBackBtnHovered);
            h.release(mx, my, (int)(unit(rng) * 3));
            ++releases;
        } else if (roll < 0.634f) {
            // A zoom change as the menu's buttons request it, mostly back to low orbit
            // where the rings live.
            const float z = unit(rng);
            if (z < 0.6f) h->zoom.request(Zoom::Low);
            else if (z < 0.9f) h->zoom.request(Zoom::Medium);
            else h->zoom.request(Zoom::High);
            ++zooms;
        } else if (roll < 0.637f) {
            const int v = (int)(unit(rng) * 3) % 3;
            h->viewState = v == 0 ? OrbitView::Apogee : v == 1 ? OrbitView::Perigee : OrbitView::Both;
        } else if (roll < 0.639f) {
            h->isAltitudeDataShown = !h->isAltitudeDataShown;
        }

        // Frame length: mostly 60 fps, sometimes slow, now and then a long stall.
        uint64_t micros = 16667;
        const float t = unit(rng);
        if (t < 0.05f) micros = 50000;
        else if (t < 0.06f) micros = 600000;
        else if (t < 0.08f) micros = 5000;

        const bool check = f % sampleEvery == 0;
        rec.recording = check;
        h.step(1, micros);
        if (check) {
            checkRecords(f, rec);
            rec.reset();
        }
        rec.count = 0;

        if (const char* from = std::getenv("SOAK_TRACE_FROM"); from && f >= std::atol(from) && f < std::atol(from) + 60) {
            std::string sel;
            for (int L = 0; L < 6; ++L) {
                int idx = -1;
                for (size_t i = 0; i < h->arcs.arcSelected[(size_t)L].size(); ++i)
                    if (h->arcs.arcSelected[(size_t)L][i]) idx = (int)i;
                sel += std::to_string(idx) + " ";
            }
            std::string hov;
            for (int L = 0; L < 6; ++L) {
                for (size_t i = 0; i < h->arcs.arcHovered[(size_t)L].size(); ++i)
                    if (h->arcs.arcHovered[(size_t)L][i]) hov += std::to_string(L) + ":" + std::to_string(i) + " ";
            }
            sel += "hovered " + hov;
            std::string latched;
            for (bool b : h->arcs.levelSelected) latched += b ? '1' : '0';
            std::fprintf(stderr, "trace %ld: arcs %s latched %s depth %d satSel %d relBack %d backHov %d tle %d km %g "
                                 "menuHov %d zone %d\n", f,
                         sel.c_str(), latched.c_str(), h->arcs.depth, (int)h->filter.isSatSelected, (int)h->isReleased_backBtn,
                         (int)h->isBackBtnHovered, (int)h->isDataAllocated_TLE, h->kmPerPx,
                         (int)h->controlMenu.isMenuHovered, (int)h->isAltitudeDataShown);
            if (!hov.empty()) {
                const std::vector<float>* lists[6] = {&h->filter.levels[0].boundaryAngles, &h->filter.levels[1].boundaryAngles, &h->filter.levels[2].boundaryAngles,
                                                      &h->filter.levels[3].boundaryAngles, &h->filter.levels[4].boundaryAngles, &h->filter.levels[5].boundaryAngles};
                const int L = hov[0] - '0';
                std::fprintf(stderr, "   ring %d angles:", L);
                for (float a : *lists[L]) std::fprintf(stderr, " %.2f", a * 180 / 3.14159265);
                std::fprintf(stderr, "\n");
            }
            for (const std::string& l : h.out.lines()) std::fprintf(stderr, "   log: %s\n", l.c_str());
        }
        if (h->filter.isSatSelected) ++selections;
        deepest = std::max(deepest, h->arcs.depth);
        if (h->phase != Phase::MainView) ++startScreenFrames;
        // Back in the main view, the start screen's download has ended and the data is the one loaded.
        if (h->phase == Phase::MainView) {
            if (h->download.isRunning() || h->startScreen.isDownloadRequested || h->startScreen.isDownloading)
                fail(f, "the main view came back with a download under way (child " +
                            std::to_string(h->download.childPid()) + ")");
            if (!h->areVarsInitiated || h->numResults_SATCAT != loadedObjects)
                fail(f, "the main view came back without its data (" + std::to_string(h->numResults_SATCAT) +
                            " objects)");
        }
        // The start screen after RELOAD DATA always has a way on once its rows are typed.
        const bool anyLive = h->startScreen.isGoBtnLive() || h->startScreen.isDownloadBtnLive() ||
                             h->startScreen.isCancelBtnLive() || h->startScreen.isGoBtnReleased ||
                             h->startScreen.isCancelBtnReleased;
        framesWithoutLiveButton = h->phase == Phase::StartAgain && !anyLive ? framesWithoutLiveButton + 1 : 0;
        if (framesWithoutLiveButton == 600) fail(f, "the start screen has shown no live button for 600 frames");
        // depth names the deepest ring with a selected arc (the back button's step
        // settles within a few frames).
        int selectedDeepest = -1;
        for (int L = 0; L < 6; ++L)
            for (bool b : h->arcs.arcSelected[(size_t)L])
                if (b) selectedDeepest = L;
        const bool settling = h->isReleased_backBtn;   // lowered on the release, undone at low orbit
        depthMismatchFrames = selectedDeepest == h->arcs.depth || settling ? 0 : depthMismatchFrames + 1;
        if (depthMismatchFrames == 30)
            fail(f, "ring depth " + std::to_string(h->arcs.depth) + " but the deepest selected ring is " +
                        std::to_string(selectedDeepest));
        if (!h->filter.isSatSelected && h->isDataAllocated_TLE)
            fail(f, "element set marked allocated with no object selected");
        if (h->arcs.depth < -1 || h->arcs.depth > 5) fail(f, "ring depth " + std::to_string(h->arcs.depth));
        if (h->kmPerPx < 18 - 1e-3f || h->kmPerPx > 570 + 1e-3f) fail(f, "zoom out of range: " + std::to_string(h->kmPerPx));
        logLines += (long)h.out.lines().size();
        h.out.clear();

        if (f % 1000 == 999 || f == args.frames - 1) {
            memoryKb(rss, hwm);
            if (f >= args.warmup) {
                if (rssWarm < 0) rssWarm = rss;
                rssMin = rssMin < 0 ? rss : std::min(rssMin, rss);
                rssMax = std::max(rssMax, rss);
            }
            if (std::getenv("SOAK_VERBOSE")) {
                std::string sel, hov;
                for (bool b : h->arcs.levelSelected) sel += b ? '1' : '0';
                for (bool b : h->arcs.levelHovered) hov += b ? '1' : '0';
                std::fprintf(stderr, "soak:   levelSelected %s levelHovered %s ringsDrawn %d zone %d anim %d/%d "
                                     "zoomState %d%d%d mouse %d,%d locked %d main %d\n",
                             sel.c_str(), hov.c_str(), (int)h->wereFilterRingsDrawn, (int)h->isAltitudeDataShown,
                             (int)h->filter.isFirstFilterAnimationDone, (int)h->filter.isThisFilterAnimationDone,
                             (int)(h->zoom.zoomState == Zoom::Low), (int)(h->zoom.zoomState == Zoom::Medium), (int)(h->zoom.zoomState == Zoom::High), mx, my,
                             (int)h->arcs.isLocked, (int)(h->phase == Phase::MainView));
            }
            std::fprintf(stderr, "soak: frame %6ld  rss %7.1f MB  peak %7.1f MB  depth %d  selected %d  zoom %g\n",
                         f + 1, rss / 1024.0, hwm / 1024.0, h->arcs.depth, (int)h->filter.isSatSelected, h->kmPerPx);
        }
        if (failures > 20) break;
    }

    h.exitApp();
    std::fprintf(stderr, "soak: %ld frames, %ld releases, %ld zoom requests, %ld frames with a selection, "
                         "%ld log lines, deepest ring %d, %ld frames on the start screen, %ld clicks on GO or CANCEL, "
                         "%ld clicks on RELOAD DATA, %ld releases on the start screen's buttons starting %ld downloads\n",
                 args.frames, releases, zooms, selections, logLines, deepest, startScreenFrames, goClicks, reloads,
                 startScreenReleases, downloads);
    if (rssWarm > 0) {
        const double growthMb = (rssMax - rssWarm) / 1024.0;
        std::fprintf(stderr, "soak: rss after warm-up %.1f MB, min %.1f MB, max %.1f MB, growth %.1f MB, peak %.1f MB\n",
                     rssWarm / 1024.0, rssMin / 1024.0, rssMax / 1024.0, growthMb, hwm / 1024.0);
        // The address sanitizer's quarantine holds freed memory back, so its figure is not checked.
        if (!SOAK_UNDER_ASAN && growthMb > args.maxGrowthMb)
            fail(args.frames, "resident memory grew by " + std::to_string(growthMb) + " MB after the warm-up");
    }
    if (failures) {
        std::fprintf(stderr, "soak: FAILED (%d problems)\n", failures);
        return 1;
    }
    std::fprintf(stderr, "soak: ok\n");
    return 0;
}
