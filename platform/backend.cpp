// Backend selection.
#include "platform/backend.h"

#include "platform/display.h"

namespace kbz::platform {

std::unique_ptr<Backend> CreateHeadlessBackend(const BackendOptions& options, std::string* error);
std::unique_ptr<Backend> CreateSdlBackend(const BackendOptions& options, std::string* error);

void Backend::RestoreDisplayAfterFault() {
  if (Display* d = display()) d->RestoreDisplayMode();
}

std::unique_ptr<Backend> CreateBackend(const BackendOptions& options, std::string* error) {
  if (options.headless) return CreateHeadlessBackend(options, error);
  return CreateSdlBackend(options, error);
}

}  // namespace kbz::platform
