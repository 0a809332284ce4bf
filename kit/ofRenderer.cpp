// The installed renderer and how it is swapped.
#include "ofRenderer.h"

#include "ofRecordingRenderer.h"

namespace {
// Never destroyed: objects torn down during static destruction (textures held
// by globals) may still call into the renderer.
std::shared_ptr<ofRenderer>& holder() {
    static auto* current = new std::shared_ptr<ofRenderer>();
    return *current;
}
ofRenderer* currentRaw = nullptr;
uint64_t generation = 1;
}  // namespace

uint64_t ofGetRendererGeneration() { return generation; }

ofRenderer& ofGetRenderer() {
    if (!currentRaw) {
        holder() = std::make_shared<ofRecordingRenderer>();
        currentRaw = holder().get();
    }
    return *currentRaw;
}

void ofSetRenderer(std::shared_ptr<ofRenderer> renderer) {
    auto& current = holder();
    if (current && current != renderer) current->flush();
    current = std::move(renderer);
    currentRaw = current.get();
    ++generation;
}
