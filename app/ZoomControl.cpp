// The zoom requests, their tween and the zoom level (ZoomControl.h).
#include "ZoomControl.h"

void ZoomControl::request(Zoom level) { pending = level; }

void ZoomControl::update(float& kmPerPx) {
    if (isZoomTweenStarted) {
        if (tweenZoom.isCompleted()) {
            isZoomTweenStarted = false;
            // A choice made while it ran for the level it went to is served by it.
            if (pending && kmPerPxOf(*pending) == tweenZoom.getTarget()) pending.reset();
        } else {
            kmPerPx = tweenZoom.update();
        }
    }
    if (!isZoomTweenStarted && pending) {
        tweenZoom.setParameters(1, easingSine, ofxTween::easeInOut, kmPerPx, kmPerPxOf(*pending), tweenMillis, 0);
        isZoomTweenStarted = true;
        pending.reset();
    }

    // The state changes only when the zoom sits exactly on a level.
    for (Zoom z : {Zoom::Low, Zoom::Medium, Zoom::High})
        if (kmPerPx == kmPerPxOf(z)) zoomState = z;
}
