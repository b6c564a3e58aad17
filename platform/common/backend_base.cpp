// The native loop of the passes, which BackendBase runs by default.
#include "platform/common/backend_base.h"

namespace kbz::platform {

void RunPassesInLoop(const std::function<PassResult()>& pass, const std::function<void()>& done) {
  while (pass() == PassResult::Continue) {
  }
  done();
}

}  // namespace kbz::platform
