// Program entry: a full-screen window and the application object, handed to the kit's loop.
#include <cstdio>

#include "ofApp.h"
#include "ofMain.h"

int main() {
    // The log is read through pipes (`lumora | tee log`) as it is written: every line
    // goes out at its '\n', not when a block fills. std::cout stays synchronised with
    // C stdio, so it writes through this line-buffered stdout.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ofSetupOpenGL(1024, 768, OF_FULLSCREEN);
    // The loop owns the object; every member starts at 0, false or empty before set-up.
    // A window or GL context that cannot be made ends the program with a failure status.
    return ofRunApp(new ofApp());
}
