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
