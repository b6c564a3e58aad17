// The engine object: the state of every subsystem of one run (drawing, video, the resource loaders, the
// mixer) in one place, and the links that hand each subsystem its part.
#pragma once

#include "audio/zaxo.h"
#include "audio/zaxo_internal.h"
#include "render/draw_state.h"
#include "resources/resources_state.h"
#include "video/video_host.h"
#include "video/video_state.h"

namespace kbz {

// What each subsystem gets from the host and the platform with its link.
struct EngineLinks {
  VideoHost video;
  ResourceLinks resources;
  AudioPlatform audio;
};

// Created by the run (HostContext::engine) or by a test. The C services have no context argument: each
// subsystem reaches its part through its own link (one pointer, set by Link, cleared by Unlink).
class Engine {
 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Links every subsystem to its part in start-up order: render, video, resources, audio.
  void Link(const EngineLinks& links);
  // Unlinks in the reverse order (audio, resources, video, render), clearing every hook Link set. The mixer
  // must be shut down first: its feeding step uses the link.
  void Unlink();
  bool Linked() const { return linked_; }

  DrawState draw;
  VideoState video;
  ResourcesState resources;
  zaxo::AudioState audio;

 private:
  bool linked_ = false;
};

}  // namespace kbz
