#include "ofRenderer.h"

#include "ofRecordingRenderer.h"

namespace {
// Constant-initialised, so usable from other files' static initialisers.
std::shared_ptr<ofRenderer> current;
ofRenderer* currentRaw = nullptr;
uint64_t generation = 1;
}  // namespace

uint64_t ofGetRendererGeneration() { return generation; }

ofRenderer& ofGetRenderer() {
    if (!currentRaw) {
        current = std::make_shared<ofRecordingRenderer>();
        currentRaw = current.get();
    }
    return *currentRaw;
}

void ofSetRenderer(std::shared_ptr<ofRenderer> renderer) {
    if (current && current != renderer) current->flush();
    current = std::move(renderer);
    currentRaw = current.get();
    ++generation;
}
