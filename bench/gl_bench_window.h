#pragma once
// A plain GL 2.1 window without vertical sync, with the kit's GL renderer
// installed: the benchmarks that draw for real (under Xvfb) share it.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <memory>

#include "ofAppRunner.h"
#include "ofGlRenderer.h"
#include "ofGraphics.h"

inline GLFWwindow* openBenchWindow(int width, int height, const char* title,
                                   std::shared_ptr<ofGlRenderer>& renderer) {
    if (!glfwInit()) return nullptr;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!window) return nullptr;
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return nullptr;
    glfwSwapInterval(0);
    renderer = std::make_shared<ofGlRenderer>();
    ofSetRenderer(renderer);
    ofSetWindowSize(width, height);
    ofResetGraphicsState();
    return window;
}

// Raw GL state for drawing pixel-space vertex arrays with per-vertex colour, as
// the kit's batches are drawn: the reference the kit is measured against.
inline void beginRawFrame(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(50 / 255.f, 50 / 255.f, 50 / 255.f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}
