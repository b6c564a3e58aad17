// The spine of the host: start-up in its fixed order, the main loop, the frame, and shutdown.
#pragma once

#include <cstdint>
#include <string>

namespace kbz {

struct HostContext;
struct HostOptions;
namespace platform {
class Backend;
}

// Runs the whole program on the backend, in a host context of its own; returns the process exit status. *abandoned
// tells that the run ended with the module still loaded (the window closed, or start-up failed after loading it): the
// program must then end at once, without tearing anything down.
int RunHost(platform::Backend& backend, const HostOptions& options, bool* abandoned);

// Hands video, the resource loaders and the mixer what they use of the host context and of its backend:
// RunHost does it at start-up, an in-process test after making a context of its own current.
// UnlinkSubsystems takes it all back.
void LinkSubsystems(HostContext& host);
void UnlinkSubsystems();

bool CoreInit();
bool AudioInit();
void RunFrame(int32_t elapsedMs);
void CoreShutdown();
void AudioShutdown();
void GraphicsShutdown();

}  // namespace kbz
