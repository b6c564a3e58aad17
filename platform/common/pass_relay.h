// The passes of a platform whose own loop calls the program (a web page's animation frames): RunPasses keeps
// the host's pass and done here and returns; the platform's callback calls Step once per frame until it returns
// false, then stops its loop.
#pragma once

#include <functional>

#include "platform/backend.h"

namespace kbz::platform {

class PassRelay {
 public:
  // Keeps copies of pass and done (replacing any kept before).
  void Start(const std::function<PassResult()>& pass, const std::function<void()>& done);
  // Runs one pass. After the pass that returns PassResult::Done it forgets both, runs done, and returns false:
  // no more passes. Also false, running nothing, when nothing was started or the run has ended, and when called
  // from inside a pass or done.
  bool Step();
  // Between Start and the end of the run.
  bool running() const { return static_cast<bool>(pass_); }

 private:
  std::function<PassResult()> pass_;
  std::function<void()> done_;
  bool stepping_ = false;
};

}  // namespace kbz::platform
