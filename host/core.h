// The spine of the host: start-up in its fixed order, the main loop, the frame, and shutdown.
#pragma once

#include <cstdint>
#include <string>

namespace kbz {

struct HostOptions;

// Runs the whole program with a backend already current, in a host context of its own; returns the process
// exit status. *abandoned tells that the run ended with the module still loaded (the window closed, or
// start-up failed after loading it): the program must then end at once, without tearing anything down.
int RunHost(const HostOptions& options, bool* abandoned);

bool CoreInit();
bool AudioInit();
void RunFrame(int32_t elapsedMs);
void CoreShutdown();
void AudioShutdown();
void GraphicsShutdown();

}  // namespace kbz
