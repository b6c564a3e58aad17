// The spine of the host: start-up in its fixed order, one pass at a time, the frame, and shutdown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/backend.h"

namespace kbz {

struct HostContext;
struct HostOptions;

// How a run ends: its exit status, and whether it was abandoned, that is ended with the module still loaded (the
// window closed, or start-up failed after loading it): the program must then end at once, without tearing anything
// down.
using HostEnded = std::function<void(int status, bool abandoned)>;

// Runs the whole program on the backend, in a host context of its own: HostStart, then the passes as the backend runs
// them (Backend::RunPasses), then HostStop; then calls ended once. Every native backend runs the last pass before
// RunPasses returns, so ended comes before StartHost returns; a backend whose platform's own loop runs the passes (a
// web page) returns at once and calls ended later, from that loop.
void StartHost(platform::Backend& backend, const HostOptions& options, HostEnded ended);

// StartHost for the backends that run every pass before RunPasses returns: the exit status, and in *abandoned
// whether the run was abandoned.
int RunHost(platform::Backend& backend, const HostOptions& options, bool* abandoned);

// The run in three steps, on the context made current with its backend set. HostStart starts the host in its fixed
// order (log, services, settings, subsystems, the module, core, the module's Init); false when start-up fails, with the
// exit status in *status. HostPass runs one pass: the backend's BeginPass, the message pump, hot reload, frame pacing,
// the wait for the next millisecond, then the frame (or an idle sleep while the window is inactive or hidden); Done
// once the module has asked to quit or a quit message ended the run. It never blocks but through the clock. HostStop
// ends the run after the last pass and returns the exit status: the quit message's code when the window went away (the
// run is then abandoned, nothing torn down), else 0 after the module's Shutdown and the core's shutdown.
bool HostStart(HostContext& host, const HostOptions& options, int* status);
platform::PassResult HostPass(HostContext& host);
int HostStop(HostContext& host);

// Makes the context's engine (host/engine.h) when it has none and links it: drawing, video, the resource
// loaders and the mixer each get their state and what they use of the host context and of its backend.
// RunHost does it at start-up, an in-process test after making a context of its own current.
// UnlinkSubsystems (on the current context) unlinks them in the reverse order, clearing every hook.
void LinkSubsystems(HostContext& host);
void UnlinkSubsystems();

bool CoreInit();
bool AudioInit();
void RunFrame(int32_t elapsedMs);
void CoreShutdown();
void AudioShutdown();
void GraphicsShutdown();

}  // namespace kbz
