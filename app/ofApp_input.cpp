// Mouse and keyboard: hover tests on every move, clicks on every release (the
// button is not examined), and the full-screen key.
#include <iostream>

#include "ViewGeometry.h"
#include "ofApp.h"

namespace {
constexpr int kKeyToggleFullscreen = 'f';   // 102; the upper-case F (70) does nothing
constexpr float kBackBtnGrowPx = 5;
}  // namespace

void ofApp::keyPressed(int key) {
    if (key == kKeyToggleFullscreen) ofToggleFullscreen();
}

void ofApp::mouseMoved(int x, int y) {
    startScreen.mouseMoved(x, y);
    if (!isSatDataAllocated) return;

    if (filter.isSatSelected) {
        // The back button's box grown by 5 pixels on each side, strict comparisons.
        const float fx = (float)x, fy = (float)y;
        isBackBtnHovered = fx > backBtnRect.getMinX() - kBackBtnGrowPx && fx < backBtnRect.getMaxX() + kBackBtnGrowPx &&
                           fy > backBtnRect.getMinY() - kBackBtnGrowPx && fy < backBtnRect.getMaxY() + kBackBtnGrowPx;
        return;
    }

    if (zoom.zoomState == Zoom::Low) arcs.mouseMoved(x, y);
    if (isBackBtnHovered) std::cout << "Go back button NOT hovering anymore." << std::endl;
    isBackBtnHovered = false;

    updateRingHover(x, y);
}

// Which ring's band the mouse is in: ring L is the annulus R - kRingBandPx (L + 1) <= d < R - kRingBandPx L,
// and for L >= 1 it counts only while ring L - 1 has a selection (ring L is shown then).
void ofApp::updateRingHover(int x, int y) {
    if (ringHovered.size() < 6) ringHovered.resize(6, false);
    const float d = ofDist(windowCenter.x, windowCenter.y, (float)x, (float)y);
    const float R = earthRadiusPx;

    int ring = -2;   // -2: leave the flags as they are; -1: none hovered
    if (d >= R) {
        ring = -1;
    } else {
        for (int L = 0; L < 6; ++L) {
            const bool shown = L == 0 || ((size_t)(L - 1) < arcs.levelSelected.size() && arcs.levelSelected[(size_t)(L - 1)]);
            if (shown && d >= R - kRingBandPx * (float)(L + 1) && d < R - kRingBandPx * (float)L) {
                ring = L;
                break;
            }
        }
    }
    if (ring == -2) return;
    for (int L = 0; L < 6; ++L) ringHovered[(size_t)L] = (L == ring);
}

void ofApp::mouseReleased(int x, int y, int button) {
    // A release acts where it happens, exactly as if the mouse had moved there first: a
    // control that appeared under a resting cursor takes the click, and one the mouse has
    // left does not. The move brings the start screen's buttons, "< GO BACK" and the ring
    // bands up to date; the menu's hover follows from the shapes of its last draw.
    mouseMoved(x, y);
    controlMenu.updateHoverAt((float)x, (float)y);

    // The rings take a release only when the last frame showed them, and not through the
    // menu, which locks them while the mouse is over it.
    if (isSatDataAllocated && !filter.isSatSelected && zoom.zoomState == Zoom::Low && wereFilterRingsDrawn) {
        arcs.isLocked = controlMenu.isMenuHovered;
        arcs.mouseReleased(x, y);
    }

    // The menu serves every release while it is on screen, with or without records: a view
    // whose record pass found nothing keeps RELOAD DATA and the rest of the menu.
    controlMenu.mouseReleased(x, y);
    if (controlMenu.isMenuOpen) {
        // The band outlines are those of the open contents' last layout; while the
        // contents are not shown (the menu opening, or not on screen) no band is there.
        if (controlMenu.areContentsOnScreen()) {
            const float fx = (float)x, fy = (float)y;
            if (controlMenu.lowBand.inside(fx, fy)) {
                zoom.request(Zoom::Low);
            } else if (controlMenu.mediumBand.inside(fx, fy)) {
                // From either side alike; a click while the zoom sits exactly on it asks nothing.
                if (kmPerPx != kmPerPxOf(Zoom::Medium)) zoom.request(Zoom::Medium);
            } else if (controlMenu.highBand.inside(fx, fy)) {
                zoom.request(Zoom::High);
            }
        }

        if (controlMenu.isApogeeBtnHovered)
            viewState = OrbitView::Apogee;
        else if (controlMenu.isPerigeeBtnHovered)
            viewState = OrbitView::Perigee;

        isAltitudeDataShown = controlMenu.isZoneInfoModeOn;
    }

    for (SatInfoCard* card : satInfo)
        if (card) card->mouseReleased(x, y);

    // "< GO BACK" only where the last frame drew it. One step back per release: a second
    // release while the first is still pending would lower depth again although only one
    // level is undone.
    if (isSatDataAllocated && wasBackBtnDrawn && isBackBtnHovered && !isReleased_backBtn) {
        isReleased_backBtn = true;
        std::cout << "isReleased_backBtn = " << isReleased_backBtn << std::endl;
        if (zoom.zoomState != Zoom::Low) zoom.request(Zoom::Low);   // the step back happens at low orbit
        arcs.depth -= 1;
    }

    if (phase != Phase::MainView) startScreen.mouseReleased(x, y);
}
