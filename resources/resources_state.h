// The resource loaders' state (the cache, the hooks to video and the mixer, the image decoder, the cursors,
// the text layout) and its link: the engine owns one and links it for the run.
#pragma once

#include <cstdint>

#include "kebzo/audio.h"
#include "kebzo/image_decoder.h"
#include "platform/cursors.h"
#include "platform/library.h"
#include "render/render.h"
#include "resources/resource_cache.h"
#include "resources/text_draw.h"

namespace kbz {

struct TextState {
  int32_t flags = 0;  // SetTextLayout
  int32_t wrapWidth = 0;
  GlyphDrawFn drawGlyph = DrawBitmap;  // SetGlyphDrawer
  char printBuffer[1024] = {};         // shared by every PrintText: at most 1023 characters, longer output is cut
};

struct ResourcesState {
  ResourceCache cache = {};
  PrepareHook prepareHook = nullptr;      // video's preparation of a loaded bitmap (LinkResources)
  SoundLoadHook soundLoadHook = nullptr;  // the mixer's load of a sound (LinkResources)
  platform::Cursors* cursors = nullptr;   // the platform's cursors (LinkResources, SetCursorSource)
  AudioInterface* soundMixer = nullptr;   // the started mixer LoadSoundSample loads through (SetSoundMixer)
  ImageDecoder* decoder = nullptr;        // the image decoder module's interface (LoadImageDecoder, SetDecoder)
  platform::LibraryHandle decoderLibrary = nullptr;  // its library, kept until exit
  TextState text;
};

// What the loaders use of the layers beside them, handed over with the link.
struct ResourceLinks {
  PrepareHook prepare = nullptr;
  SoundLoadHook soundLoad = nullptr;
  platform::Cursors* cursors = nullptr;
};

// Makes state the one the loaders and the cache services use, with the hooks and cursors of links and no
// sound mixer yet. UnlinkResources clears every one of them, and the link.
void LinkResources(ResourcesState& state, const ResourceLinks& links);
void UnlinkResources();
// The linked state; only valid between LinkResources and UnlinkResources.
ResourcesState& CurrentResources();

}  // namespace kbz
