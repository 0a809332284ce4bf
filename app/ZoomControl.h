#pragma once
// The zoom between low, medium and high orbit: the requests the menu and the program
// make, the eased tween that serves them, and the level the zoom last sat on exactly.
// The scale itself (kilometres per pixel) stays with the application; update steps it.
#include <deque>

#include "OrbitView.h"
#include "ofxTween.h"

class ZoomControl {
public:
    static constexpr unsigned tweenMillis = 1000;

    // Sets request k (0 low, 1 medium from closer, 2 medium from farther, 3 high) as the
    // user's latest choice. A request made while a tween runs is served after it, and of
    // several such requests the last one decides where the zoom goes.
    void request(int k);
    // One frame: ends or steps the running tween (writing kmPerPx), starts the next one
    // for the pending requests, and moves zoomState when kmPerPx sits exactly on a level.
    void update(float& kmPerPx);
    bool isPending() const;   // a request waits or a tween runs

    // Pending requests by index, as above; set directly or through request().
    std::deque<bool> zoomRequest = std::deque<bool>(4, false);
    Zoom zoomState = Zoom::High;
    ofxTween tweenZoom;
    bool isZoomTweenStarted = false;

private:
    ofxEasingSine easingSine;
    // The requests the running tween serves; a request made while it runs stays pending.
    std::deque<bool> served = std::deque<bool>(4, false);
    // The user's last choice not yet served (-1: none).
    int latest = -1;
    bool isLatestNamed = false;   // request() named it since the last update
    std::deque<bool> seen = std::deque<bool>(4, false);   // the flags the last update left
};
