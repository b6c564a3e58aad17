// The host's passes handed to a platform's own loop, one Step at a time.
#include "platform/common/pass_relay.h"

#include <utility>

namespace kbz::platform {

void PassRelay::Start(const std::function<PassResult()>& pass, const std::function<void()>& done) {
  pass_ = pass;
  done_ = done;
}

bool PassRelay::Step() {
  if (!pass_ || stepping_) return false;
  stepping_ = true;
  const PassResult result = pass_();
  if (result == PassResult::Continue) {
    stepping_ = false;
    return true;
  }
  // Forgotten before done runs: done may end the page's loop, or the backend holding this relay.
  std::function<void()> done = std::move(done_);
  pass_ = nullptr;
  done_ = nullptr;
  stepping_ = false;
  if (done) done();
  return false;
}

}  // namespace kbz::platform
