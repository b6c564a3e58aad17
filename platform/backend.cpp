// Backend selection and the process-wide current backend.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

#include "platform/display.h"

namespace kbz::platform {

std::unique_ptr<Backend> CreateHeadlessBackend(const BackendOptions& options, std::string* error);
std::unique_ptr<Backend> CreateSdlBackend(const BackendOptions& options, std::string* error);

namespace {
Backend* g_current = nullptr;
}

void Backend::RestoreDisplayAfterFault() {
  if (Display* d = display()) d->RestoreDisplayMode();
}

std::unique_ptr<Backend> CreateBackend(const BackendOptions& options, std::string* error) {
  if (options.headless) return CreateHeadlessBackend(options, error);
  return CreateSdlBackend(options, error);
}

Backend& Current() {
  if (g_current == nullptr) {
    std::fputs("kebzo: no platform backend in use\n", stderr);
    std::abort();
  }
  return *g_current;
}

bool HasCurrent() { return g_current != nullptr; }

void SetCurrent(Backend* backend) { g_current = backend; }

}  // namespace kbz::platform
