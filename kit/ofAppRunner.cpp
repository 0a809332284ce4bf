// The GLFW window and its input callbacks, the signal guard, one frame of the app
// and the paced run loop.
#include "ofAppRunner.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ofClock.h"
#include "ofGlRenderer.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"

namespace {

// The one window and loop state of the process. Its fields are read by the ofGet* functions and
// written by the callbacks below, and they stay valid without a window, so tests and code that
// runs before ofRunApp see the requested size and mouse position.
struct Window {
    int width = 1024, height = 768;          // window size in screen coordinates
    int mouseX = 0, mouseY = 0;
    ofWindowMode requestedMode = OF_WINDOW;
    int requestedW = 1024, requestedH = 768;   // the windowed size asked for
    bool fullscreen = false;
    bool verticalSync = true;
    bool cursorVisible = true;
    int buttonsDown = 0;                     // bit per mouse button
    int savedX = 0, savedY = 0, savedW = 1024, savedH = 768;   // windowed placement while full screen
    GLFWwindow* handle = nullptr;
    ofBaseApp* app = nullptr;
    bool running = false;
    bool exitRequested = false;
    int exitStatus = 0;
};

// A function-local static is built on first use, whatever order the other static objects are
// initialised in.
Window& win() {
    static Window w;
    return w;
}

// Set from signal handlers: nothing else may happen there.
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal flag must be lock-free");

// Only an atomic store happens here; the loop reads the flag in shouldStop before each frame.
void onTerminationSignal(int) { signalled.store(true); }

struct SignalGuard {
    struct sigaction oldInt {}, oldTerm {}, oldHup {};
    SignalGuard() {
        struct sigaction sa {};
        sa.sa_handler = onTerminationSignal;
        sigemptyset(&sa.sa_mask);
        // With SA_RESTART, system calls that a signal interrupts are resumed instead of failing
        // with EINTR. The loop notices the flag at its next check.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, &oldInt);
        sigaction(SIGTERM, &sa, &oldTerm);
        // A closed terminal or a lost session ends the program as cleanly as SIGTERM.
        sigaction(SIGHUP, &sa, &oldHup);
    }
    // Puts back the handlers saved at construction, so once runLoop returns, these signals act as
    // they did before.
    ~SignalGuard() {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
        sigaction(SIGHUP, &oldHup, nullptr);
    }
};

// Keys that produce no character callback, as the codes the app sees.
int specialKey(int key) {
    // Enter, Backspace, Tab and Delete map to their ASCII control codes. -1 means the key is not
    // special and its press is left to onChar.
    switch (key) {
    case GLFW_KEY_ESCAPE: return OF_KEY_ESC;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: return 13;
    case GLFW_KEY_BACKSPACE: return 8;
    case GLFW_KEY_TAB: return 9;
    case GLFW_KEY_DELETE: return 127;
    default: return -1;
    }
}

// The character a released printable key stands for (GLFW reports no character on release).
int releasedCharacter(int key, int mods) {
    // GLFW's codes for A to Z equal the uppercase ASCII letters, and adding 32 gives lowercase:
    // GLFW_KEY_A (65) released without Shift gives 97, 'a'. Only Shift is checked, not Caps Lock.
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return (mods & GLFW_MOD_SHIFT) ? key : key + 32;
    // Other printable keys are reported by their GLFW code, the unshifted character. '1' released
    // with Shift held is still 49.
    if (key >= 32 && key < 127) return key;
    return -1;
}

// Printable presses reach the app through onChar, so only special keys are pressed from here, and
// key repeat fires keyPressed again. Releases of both kinds are sent from here.
void onKey(GLFWwindow*, int key, int, int action, int mods) {
    Window& w = win();
    if (!w.app) return;
    int special = specialKey(key);
    if (action == GLFW_PRESS || action == GLFW_REPEAT) {
        if (special >= 0) {
            w.app->keyPressed(special);
            // shouldStop sees the flag, so the loop ends after the frame in progress.
            if (special == OF_KEY_ESC) w.exitRequested = true;   // ESC ends the program
        }
    } else if (action == GLFW_RELEASE) {
        int code = special >= 0 ? special : releasedCharacter(key, mods);
        if (code >= 0) w.app->keyReleased(code);
    }
}

void onChar(GLFWwindow*, unsigned int codepoint) {
    Window& w = win();
    // The Unicode code point is passed as is, so non-ASCII text arrives as values above 127.
    if (w.app) w.app->keyPressed((int)codepoint);
}

void onCursor(GLFWwindow*, double x, double y) {
    Window& w = win();
    w.mouseX = (int)x;
    w.mouseY = (int)y;
    if (!w.app) return;
    // While any button is held, motion is a drag with the lowest-numbered held button: buttonsDown
    // 0b110 gives button 1. The scan ends because a non-zero mask has a set bit, and onButton only
    // ever sets bits 0 to 15.
    if (w.buttonsDown) {
        int button = 0;
        while (!(w.buttonsDown & (1 << button))) ++button;
        w.app->mouseDragged(w.mouseX, w.mouseY, button);
    } else {
        w.app->mouseMoved(w.mouseX, w.mouseY);
    }
}

void onButton(GLFWwindow*, int button, int action, int) {
    Window& w = win();
    // Buttons outside 0 to 15 are dropped, which keeps each shift inside an int.
    if (button < 0 || button > 15) return;
    if (action == GLFW_PRESS) {
        w.buttonsDown |= 1 << button;
        if (w.app) w.app->mousePressed(w.mouseX, w.mouseY, button);
    } else {
        w.buttonsDown &= ~(1 << button);
        if (w.app) w.app->mouseReleased(w.mouseX, w.mouseY, button);
    }
}

void onScroll(GLFWwindow*, double sx, double sy) {
    Window& w = win();
    if (w.app) w.app->mouseScrolled(w.mouseX, w.mouseY, (float)sx, (float)sy);
}

void onEnter(GLFWwindow*, int entered) {
    Window& w = win();
    if (!w.app) return;
    if (entered) w.app->mouseEntered(w.mouseX, w.mouseY);
    else w.app->mouseExited(w.mouseX, w.mouseY);
}

void onResize(GLFWwindow*, int width, int height) {
    Window& w = win();
    // A minimised window reports 0 x 0. Ignoring that keeps the stored size positive for the
    // viewport and the app.
    if (width <= 0 || height <= 0) return;   // minimised
    // windowResized is only sent on a real change. ofSetFullscreen calls this directly, and a
    // later GLFW callback with the same size is then silent.
    if (width == w.width && height == w.height) return;
    w.width = width;
    w.height = height;
    if (w.app) w.app->windowResized(width, height);
}

void onGlfwError(int code, const char* text) { std::fprintf(stderr, "[ error ] window: GLFW %d: %s\n", code, text); }

bool openWindow() {
    Window& w = win();
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) return false;
    // An OpenGL 2.1 context with a 24-bit depth buffer and an 8-bit stencil buffer.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    // A full-screen window would otherwise warp the pointer to its centre, and a
    // real move onto that same pixel would then never be reported.
    glfwWindowHint(GLFW_CENTER_CURSOR, GLFW_FALSE);
    GLFWmonitor* monitor = nullptr;
    int width = w.requestedW, height = w.requestedH;
    // Without a primary monitor or its video mode, monitor goes back to null and the window opens
    // windowed at the requested size.
    if (w.requestedMode == OF_FULLSCREEN) {
        monitor = glfwGetPrimaryMonitor();
        if (const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr) {
            width = mode->width;
            height = mode->height;
            glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
        } else {
            monitor = nullptr;
        }
    }
    // If the window starts in full screen, leaving it restores the requested windowed size at
    // position 0, 0 (savedX and savedY keep their zero start).
    w.savedW = w.requestedW;
    w.savedH = w.requestedH;
    w.handle = glfwCreateWindow(width, height, "", monitor, nullptr);
    // The fallback window is borderless at 0, 0 with the monitor's size. Because monitor is still
    // set, fullscreen is recorded as true for it.
    if (!w.handle && monitor) {
        // Some servers refuse the mode switch: a window of the monitor's size will do.
        glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
        w.handle = glfwCreateWindow(width, height, "", nullptr, nullptr);
        if (w.handle) glfwSetWindowPos(w.handle, 0, 0);
    }
    // glfwTerminate undoes the glfwInit above, so a failed open leaves GLFW uninitialised.
    if (!w.handle) {
        glfwTerminate();
        return false;
    }
    w.fullscreen = monitor != nullptr;
    glfwMakeContextCurrent(w.handle);
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    if (err != GLEW_OK) {
        std::fprintf(stderr, "[ error ] window: GLEW: %s\n", (const char*)glewGetErrorString(err));
        glfwDestroyWindow(w.handle);
        w.handle = nullptr;
        glfwTerminate();
        return false;
    }
    glfwSwapInterval(w.verticalSync ? 1 : 0);
    // The window's real size is read back, since the window system or the video mode may not give
    // the size asked for.
    glfwGetWindowSize(w.handle, &w.width, &w.height);
    double mx, my;
    // Seeds the mouse position so ofGetMouseX and the first callbacks have a real value before any
    // motion.
    glfwGetCursorPos(w.handle, &mx, &my);
    w.mouseX = (int)mx;
    w.mouseY = (int)my;
    glfwSetInputMode(w.handle, GLFW_CURSOR, w.cursorVisible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
    // The callbacks only reach the app once runLoop sets w.app. Before that, they update the
    // stored state only.
    glfwSetKeyCallback(w.handle, onKey);
    glfwSetCharCallback(w.handle, onChar);
    glfwSetCursorPosCallback(w.handle, onCursor);
    glfwSetMouseButtonCallback(w.handle, onButton);
    glfwSetScrollCallback(w.handle, onScroll);
    glfwSetCursorEnterCallback(w.handle, onEnter);
    glfwSetWindowSizeCallback(w.handle, onResize);
    return true;
}

// Returns at once without a window, so GLFW is not terminated a second time after a failed open.
void closeWindow() {
    Window& w = win();
    if (!w.handle) return;
    glfwDestroyWindow(w.handle);
    w.handle = nullptr;
    glfwTerminate();
}

// The framebuffer can have more pixels than the window has screen coordinates (high-DPI displays).
// Without a window, the stored window size is used.
void framebufferSize(int& fw, int& fh) {
    Window& w = win();
    fw = w.width;
    fh = w.height;
    if (w.handle) glfwGetFramebufferSize(w.handle, &fw, &fh);
}

// One frame of the app: clock, update, the default screen, draw.
void runFrame(ofBaseApp& app) {
    int fw, fh;
    framebufferSize(fw, fh);
    // Ticking before update keeps ofGetFrameNum the same in update and draw.
    ofFrameClockTick();
    ofRenderer& r = ofGetRenderer();
    r.beginFrame(fw, fh);
    ofSetViewportSize(0, 0);
    ofSetupScreen();
    app.update();
    // The viewport and default screen are set up again before draw, so changes made in update do
    // not carry into draw.
    ofSetViewportSize(0, 0);
    ofSetupScreen();
    app.draw();
    ofGetRenderer().endFrame();
}

bool shouldStop() {
    Window& w = win();
    if (signalled.load()) return true;
    if (w.exitRequested) return true;
    return w.handle && glfwWindowShouldClose(w.handle);
}

int runLoop(ofBaseApp* app) {
    Window& w = win();
    // Handlers are installed before the window opens and restored on every return from runLoop,
    // including the failure path.
    SignalGuard signals;
    // Clears a signal or exit request left from an earlier run in this process.
    signalled.store(false);
    w.exitRequested = false;
    if (!openWindow()) {
        std::fprintf(stderr, "[ error ] ofRunApp: cannot open an OpenGL 2.1 window\n");
        return 1;
    }
    // The GL renderer is installed only once a context has been made current.
    ofSetRenderer(std::make_shared<ofGlRenderer>());
    ofResetFrameClock();
    w.app = app;
    w.running = true;

    int fw, fh;
    framebufferSize(fw, fh);
    // setup runs inside a renderer frame of its own with the default screen, like update and draw.
    ofGetRenderer().beginFrame(fw, fh);
    ofSetViewportSize(0, 0);
    ofSetupScreen();
    app->setup();
    ofGetRenderer().endFrame();

    ofFramePacer pacer;
    // The schedule starts now, so the first frame begins without waiting.
    pacer.start(ofGetSystemTimeMicros());
    while (!shouldStop()) {
        runFrame(*app);
        glfwSwapBuffers(w.handle);
        // Input gathered here reaches the app between frames, after the buffers are swapped.
        glfwPollEvents();

        // Pace to the target rate by sleeping: vertical sync may do nothing
        // (virtual displays), and must not be relied on.
        const uint64_t wait = pacer.waitAfterFrame(ofGetSystemTimeMicros(), ofGetTargetFrameRate());
        if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }

    w.running = false;
    // exit is called once after the loop. Clearing w.app afterwards keeps later callbacks away
    // from an app that is about to be destroyed.
    app->exit();
    w.app = nullptr;
    return w.exitStatus;
}

}  // namespace

void ofSetupOpenGL(int width, int height, ofWindowMode mode) {
    Window& w = win();
    w.width = w.requestedW = width;
    w.height = w.requestedH = height;
    w.requestedMode = mode;
    // Full screen takes the monitor's size: report it already, so code that runs
    // before the loop (the app's constructor) sees the size the window will have.
    if (mode == OF_FULLSCREEN) {
        // glfwInit here is not undone. When openWindow calls glfwInit again, the call succeeds on
        // the library that is already initialised.
        glfwSetErrorCallback(onGlfwError);
        if (glfwInit()) {
            GLFWmonitor* monitor = glfwGetPrimaryMonitor();
            if (const GLFWvidmode* vm = monitor ? glfwGetVideoMode(monitor) : nullptr) {
                w.width = vm->width;
                w.height = vm->height;
            }
        }
    }
}

int ofRunApp(ofBaseApp* app) {
    std::unique_ptr<ofBaseApp> owned(app);
    int status = runLoop(app);
    // Release the app's GL resources while the context still exists.
    owned.reset();
    // The recording renderer replaces the GL one before closeWindow destroys the context.
    ofSetRenderer(std::make_shared<ofRecordingRenderer>());
    closeWindow();
    return status;
}

int ofRunApp(std::shared_ptr<ofBaseApp> app) {
    int status = runLoop(app.get());
    // Only this reference is dropped. An app the caller still holds outlives the context.
    app.reset();
    ofSetRenderer(std::make_shared<ofRecordingRenderer>());
    closeWindow();
    return status;
}

void ofExit(int status) {
    Window& w = win();
    w.exitStatus = status;
    // The loop stops at its next check, after the current frame is swapped and events are polled.
    w.exitRequested = true;
}

// These are in screen coordinates, not framebuffer pixels.
int ofGetWidth() { return win().width; }
int ofGetHeight() { return win().height; }
int ofGetWindowWidth() { return win().width; }
int ofGetWindowHeight() { return win().height; }
int ofGetMouseX() { return win().mouseX; }
int ofGetMouseY() { return win().mouseY; }

// In full screen the window keeps its size. Without a window, the size becomes the one openWindow
// asks for. In every case the stored size changes, and that is what the getters return.
void ofSetWindowSize(int width, int height) {
    Window& w = win();
    if (w.handle && !w.fullscreen) glfwSetWindowSize(w.handle, width, height);
    if (!w.handle) {
        w.requestedW = width;
        w.requestedH = height;
    }
    w.width = width;
    w.height = height;
}

void ofSetMousePosition(int x, int y) {
    Window& w = win();
    w.mouseX = x;
    w.mouseY = y;
    if (w.handle) glfwSetCursorPos(w.handle, x, y);
}

void ofSetFullscreen(bool full) {
    Window& w = win();
    // Before the window opens, only the mode that openWindow will use is recorded.
    if (!w.handle) {
        w.requestedMode = full ? OF_FULLSCREEN : OF_WINDOW;
        return;
    }
    // Returning early keeps the saved windowed placement from being overwritten by the full-screen
    // size.
    if (full == w.fullscreen) return;
    if (full) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        // Without a primary monitor or its mode, the window stays as it is.
        if (!mode) return;
        glfwGetWindowPos(w.handle, &w.savedX, &w.savedY);
        glfwGetWindowSize(w.handle, &w.savedW, &w.savedH);
        glfwSetWindowMonitor(w.handle, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        glfwSetWindowMonitor(w.handle, nullptr, w.savedX, w.savedY, w.savedW, w.savedH, 0);
    }
    w.fullscreen = full;
    // The vertical sync setting is applied again after the switch so that it holds in the new
    // mode.
    glfwSwapInterval(w.verticalSync ? 1 : 0);
    int width, height;
    glfwGetWindowSize(w.handle, &width, &height);
    // Reports the new size to the app now. onResize skips the call if the size did not change.
    onResize(w.handle, width, height);
}

void ofToggleFullscreen() {
    Window& w = win();
    ofSetFullscreen(w.handle ? !w.fullscreen : w.requestedMode != OF_FULLSCREEN);
}

bool ofIsFullscreen() {
    Window& w = win();
    return w.handle ? w.fullscreen : w.requestedMode == OF_FULLSCREEN;
}

void ofShowCursor() {
    Window& w = win();
    w.cursorVisible = true;
    if (w.handle) glfwSetInputMode(w.handle, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
}

void ofHideCursor() {
    Window& w = win();
    w.cursorVisible = false;
    if (w.handle) glfwSetInputMode(w.handle, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
}

void ofSetVerticalSync(bool sync) {
    Window& w = win();
    // The setting is stored so openWindow and ofSetFullscreen apply it to any later window.
    w.verticalSync = sync;
    if (w.handle) glfwSwapInterval(sync ? 1 : 0);
}

// Without a window, runFrame begins the frame at the stored window size.
void ofStepFrame(ofBaseApp& app) { runFrame(app); }
