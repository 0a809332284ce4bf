#pragma once
// A kept layer: what a frame draws first, kept as a copy of the window's pixels in a frame
// buffer and shown from it for as long as every input of its key stays as it was. The
// buffer, the key comparison and the step of each frame (draw, draw and keep, show) live
// here once; the application holds one kept layer per picture it keeps (StaticLayer.h
// has their keys).
#include "ofFbo.h"

// How a kept layer reaches the window this frame. While the key changes from frame to frame
// (a zoom tween, a moving hover, a turning globe) the layer is drawn into the window as if
// there were no buffer, so such a frame costs no more than before; the first frame whose
// key equals the last frame's draws it and keeps its pixels in the buffer, and from then on
// the buffer is shown for as long as the key is the buffer's (also when the key returns to it).
template <class Key>
class LayerCache {
public:
    enum class Step { Draw, DrawAndKeep, Show };
    // bufferUsable: the buffer exists on the current renderer at the window's size.
    Step next(const Key& key, bool bufferUsable) {
        const bool changed = !hasLastFrame_ || key != lastFrame_;
        if (changed) lastFrame_ = key;
        hasLastFrame_ = true;
        if (!bufferUsable) {
            hasBuffered_ = false;
            return Step::Draw;
        }
        if (hasBuffered_ && key == buffered_) return Step::Show;
        if (changed) return Step::Draw;
        buffered_ = key;
        hasBuffered_ = true;
        return Step::DrawAndKeep;
    }
    // The buffer's content is lost (reallocated, or a renderer change).
    void invalidate() { hasBuffered_ = false; }

private:
    Key lastFrame_, buffered_;
    bool hasLastFrame_ = false, hasBuffered_ = false;
};

// The buffer of a kept layer, whatever its key.
class KeptLayerBuffer {
public:
    // The buffer at the window's size on the current renderer, made when it is not (remade
    // then set: what it held is gone); false when none can be made.
    bool ready(bool& remade);
    // Takes the window's pixels as they are: a second rendering into the buffer could
    // place a line's end pixel differently.
    void keepWindow() { fbo_.loadScreenData(); }
    // An opaque copy over the background the frame began with: the kept pixels as they were.
    void show() const;
    ofFbo& fbo() { return fbo_; }

private:
    ofFbo fbo_;
};

template <class Key>
class KeptLayer {
public:
    using Step = typename LayerCache<Key>::Step;

    // Off (LUMORA_LAYER_CACHE=0, or no buffer could be made): the layer is drawn every frame.
    void setKept(bool kept) { kept_ = kept; }
    bool isKept() const { return kept_; }
    ofFbo& buffer() { return buffer_.fbo(); }

    // This frame's layer: drawLayer() draws it into the window; makeKey() gives every
    // input it reads as they stand now (asked for only while the layer is kept).
    template <class MakeKey, class DrawLayer>
    void draw(MakeKey&& makeKey, DrawLayer&& drawLayer) {
        if (!kept_) {
            drawLayer();
            return;
        }
        const Key key = makeKey();
        bool remade = false;
        if (!buffer_.ready(remade)) kept_ = false;
        if (remade) cache_.invalidate();
        switch (cache_.next(key, kept_)) {
        case Step::Draw:
            drawLayer();
            return;
        case Step::DrawAndKeep:
            drawLayer();
            buffer_.keepWindow();
            return;
        case Step::Show:
            buffer_.show();
            return;
        }
    }

private:
    bool kept_ = true;
    KeptLayerBuffer buffer_;
    LayerCache<Key> cache_;
};
