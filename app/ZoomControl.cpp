// The zoom requests, their tween and the zoom level (ZoomControl.h).
#include "ZoomControl.h"

#include <algorithm>

namespace {
float zoomTarget(int request) {
    return kmPerPxOf(request == 0 ? Zoom::Low : request == 3 ? Zoom::High : Zoom::Medium);
}
bool anySet(const std::deque<bool>& flags) { return std::find(flags.begin(), flags.end(), true) != flags.end(); }
}  // namespace

void ZoomControl::request(int k) {
    if (k < 0 || (size_t)k >= zoomRequest.size()) return;
    zoomRequest[(size_t)k] = true;
    latest = k;
    isLatestNamed = true;
}

bool ZoomControl::isPending() const { return isZoomTweenStarted || anySet(zoomRequest); }

void ZoomControl::update(float& kmPerPx) {
    if (seen.size() != zoomRequest.size()) seen.assign(zoomRequest.size(), false);
    if (served.size() != zoomRequest.size()) served.resize(zoomRequest.size(), false);
    // A flag set since the last update without request() is the latest choice as well; of
    // several set at once, the closest zoom is taken.
    if (!isLatestNamed)
        for (int k = (int)zoomRequest.size() - 1; k >= 0; --k)
            if (zoomRequest[(size_t)k] && !seen[(size_t)k]) latest = k;
    isLatestNamed = false;

    if (anySet(zoomRequest) || isZoomTweenStarted) {
        if (isZoomTweenStarted) {
            if (tweenZoom.isCompleted()) {
                // Only the requests this tween served are done.
                for (size_t k = 0; k < zoomRequest.size(); ++k) {
                    if (served[k]) zoomRequest[k] = false;
                    served[k] = false;
                }
                isZoomTweenStarted = false;
                // Requests made while it ran: the user's last choice alone decides where the
                // zoom goes next (nowhere, when this tween already went there).
                if (latest >= 0 && (size_t)latest < zoomRequest.size()) {
                    std::fill(zoomRequest.begin(), zoomRequest.end(), false);
                    if (zoomTarget(latest) != tweenZoom.getTarget())
                        zoomRequest[(size_t)latest] = true;
                    else
                        latest = -1;
                }
            } else {
                kmPerPx = tweenZoom.update();
            }
        }
        if (!isZoomTweenStarted && anySet(zoomRequest)) {
            int k = -1;
            if (latest >= 0 && (size_t)latest < zoomRequest.size() && zoomRequest[(size_t)latest])
                k = latest;
            else
                k = zoomRequest[0] ? 0 : zoomRequest[1] ? 1 : zoomRequest[2] ? 2 : 3;
            // This tween serves every pending request: the choice among them is made.
            served.assign(zoomRequest.begin(), zoomRequest.end());
            latest = -1;
            tweenZoom.setParameters(1, easingSine, ofxTween::easeInOut, kmPerPx, zoomTarget(k), tweenMillis, 0);
            isZoomTweenStarted = true;
        }
    }
    seen.assign(zoomRequest.begin(), zoomRequest.end());

    // The state changes only when the zoom sits exactly on a level.
    for (Zoom z : {Zoom::Low, Zoom::Medium, Zoom::High})
        if (kmPerPx == kmPerPxOf(z)) zoomState = z;
}
