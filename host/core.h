// The spine of the host: start-up in its fixed order, the main loop, the frame, and shutdown.
#pragma once

#include <cstdint>
#include <string>

namespace kbz {

struct HostOptions;

// Runs the whole program with a backend already current; returns the process exit status.
int RunHost(const HostOptions& options);

bool CoreInit();
bool AudioInit();
void RunFrame(int32_t elapsedMs);
void CoreShutdown();
void AudioShutdown();
void GraphicsShutdown();

}  // namespace kbz
