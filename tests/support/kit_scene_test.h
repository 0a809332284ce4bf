#pragma once
// Base of window-less widget tests: a fresh drawing state, a recording renderer
// and a manual clock at 1 s, with the window size and mouse the test names.
#include <gtest/gtest.h>

#include <memory>

#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"

class KitSceneTest : public testing::Test {
protected:
    void beginScene(int width, int height, int mouseX = 0, int mouseY = 0) {
        ofResetGraphicsState();
        renderer = std::make_shared<ofRecordingRenderer>();
        ofSetRenderer(renderer);
        clock.micros = 1'000'000;
        ofSetTimeSource(&clock);
        ofResetFrameClock();
        ofSetWindowSize(width, height);
        ofSetMousePosition(mouseX, mouseY);
    }
    void TearDown() override {
        ofSetTimeSource(nullptr);
        ofSetRenderer(std::make_shared<ofRecordingRenderer>());
    }

    std::shared_ptr<ofRecordingRenderer> renderer;
    ofManualClock clock;
};
