// Rectangle helpers.
#include "ofTypes.h"

void ofRectangle::set(float x_, float y_, float w, float h) {
    // Keep (x, y) the top-left corner whatever the sign of the size.
    if (w < 0) {
        x_ += w;
        w = -w;
    }
    if (h < 0) {
        y_ += h;
        h = -h;
    }
    x = x_;
    y = y_;
    width = w;
    height = h;
}
