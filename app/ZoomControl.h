#pragma once
// The zoom between low, medium and high orbit: the requests the menu and the program
// make, the eased tween that serves them, and the level the zoom last sat on exactly.
// The scale itself (kilometres per pixel) stays with the application; update steps it.
#include <optional>

#include "OrbitView.h"
#include "ofxTween.h"

class ZoomControl {
public:
    static constexpr unsigned tweenMillis = 1000;

    // The user's latest choice of where the zoom goes. A request made while a tween runs
    // is served after it, unless that tween already goes there; of several requests not
    // yet served, the last one decides.
    void request(Zoom level);
    // One frame: ends or steps the running tween (writing kmPerPx), starts the tween for
    // the pending request, and moves zoomState when kmPerPx sits exactly on a level.
    void update(float& kmPerPx);
    bool isPending() const { return isZoomTweenStarted || pending.has_value(); }   // a request waits or a tween runs
    // The choice no tween has taken up yet, if any.
    const std::optional<Zoom>& pendingRequest() const { return pending; }

    Zoom zoomState = Zoom::High;
    ofxTween tweenZoom;
    bool isZoomTweenStarted = false;

private:
    ofxEasingSine easingSine;
    std::optional<Zoom> pending;
};
