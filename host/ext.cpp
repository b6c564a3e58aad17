// The extension interface's table: each slot forwards to the feature it belongs to.
#include "host/ext.h"

#include "host/host_context.h"
#include "host/input.h"
#include "host/module_files.h"
#include "host/pacing.h"
#include "host/pads.h"
#include "host/text_measure.h"
#include "platform/backend.h"
#include "platform/user_files.h"
#include "render/render.h"

namespace kbz {

namespace {

// Passes its arguments unchanged to the renderer.
void ExtDrawBitmapTinted(Bitmap* bitmap, int32_t x, int32_t y, const Rect* src, uint32_t tint) {
  DrawBitmapTinted(bitmap, x, y, src, tint);
}

void ExtDrawBitmapTransformed(Bitmap* bitmap, const Rect* src, const KbzTransform* transform) {
  DrawBitmapTransformed(bitmap, src, transform);
}

// Passes the backend's display, or null while there is no backend, to the pacing choice and
// returns that call's result.
int32_t ExtSetFramePacing(int32_t mode, int32_t hz) {
  HostContext& host = CurrentHost();
  return host.pacing.Set(mode, hz, host.backend != nullptr ? host.backend->display() : nullptr);
}

int32_t ExtReadWholeFile(const char* path, void* buffer, int32_t capacity) {
  return platform::ReadWholeFile(path, buffer, capacity);
}

// Aggregate initialisation is positional: the slots must stay in the order of KbzExt's fields, and
// the size and version come first.
constexpr KbzExt kTable = {
    sizeof(KbzExt),
    KBZ_EXT_VERSION,
    ExtDrawBitmapTinted,
    ExtDrawBitmapTransformed,
    ExtDrawTextEx,
    ExtMeasureText,
    SetEventMask,
    GetKeyFrame,
    GetWheel,
    GetPad,
    ExtSetFramePacing,
    GetUserDir,
    ExtReadWholeFile,
    WriteWholeFileLogged,
};

}  // namespace

// The same constant table every call, valid for the program's whole life.
const KbzExt* ExtTable() { return &kTable; }

}  // namespace kbz
