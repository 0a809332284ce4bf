// Program entry: a full-screen window and the application object, handed to the kit's loop.
#include "ofApp.h"
#include "ofMain.h"

int main() {
    ofSetupOpenGL(1024, 768, OF_FULLSCREEN);
    // The loop owns the object; every member starts at 0, false or empty before set-up.
    // A window or GL context that cannot be made ends the program with a failure status.
    return ofRunApp(new ofApp());
}
