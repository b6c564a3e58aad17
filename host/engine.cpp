// The engine object's links: each subsystem linked to its part of the engine in start-up order, unlinked in
// the reverse order.
#include "host/engine.h"

namespace kbz {

void Engine::Link(const EngineLinks& links) {
  LinkDrawState(draw);
  LinkVideo(video, links.video);
  LinkResources(resources, links.resources);
  LinkAudio(audio, links.audio);
  linked_ = true;
}

void Engine::Unlink() {
  UnlinkAudio();
  UnlinkResources();
  UnlinkVideo();
  UnlinkDrawState();
  linked_ = false;
}

}  // namespace kbz
