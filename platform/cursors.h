// Mouse cursor shapes over the main window: system cursors by name, the host's hand cursor, hiding.
#pragma once

namespace kbz::platform {

class Cursors {
 public:
  virtual ~Cursors() = default;
};

}  // namespace kbz::platform
