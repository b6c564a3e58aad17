// Cursors (placeholder until they land): nothing changes.
#include "resources/resource_cache.h"
#include "resources/resources.h"

namespace kbz {

void* SetCursorShape(const char*) { return nullptr; }

}  // namespace kbz
