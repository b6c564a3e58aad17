// The cache services: bitmaps and animations, fonts, text, sounds and cursors.
#pragma once

#include <cstdint>

#include "kebzo/audio.h"
#include "kebzo/bitmap.h"
#include "kebzo/ext.h"
#include "kebzo/font.h"
#include "kebzo/sound.h"
#include "platform/cursors.h"

namespace kbz {

// Bitmaps and animations.
Bitmap* CacheBitmap(const char* path);
Bitmap* CreateBlankBitmap(const char* name, int32_t width, int32_t height);
void SelectFrame(Bitmap* animation, int32_t frame);

// Fonts and text.
Font* CacheFont(const char* path);
// Loaders behind CacheFont: fill a record whose name is set; false leaves only the name.
bool LoadBinaryFont(Font* font);                  // reads the file named by font->name
bool LoadTextFont(Font* font, const char* path);  // a three-line description over an image
void SetTextLayout(int32_t flags, int32_t wrapWidth);
int32_t PrintText(Font* font, int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Draws text in the current layout; the summed advance of the glyphs drawn.
int32_t DrawString(Font* font, int32_t x, int32_t y, const char* text);
// The layout of the flags and wrap width (the layout state is neither read nor changed), glyphs drawn with
// DrawBitmapTinted (0xFFFFFFFF: as DrawString draws them); returns what DrawString returns.
int32_t DrawTextTinted(Font* font, int32_t x, int32_t y, const char* text, int32_t flags, int32_t wrapWidth,
                       uint32_t tint);
// What DrawTextTinted would draw at (0, 0), into *metrics (all of it, size included; the caller clears it
// first). Returns the advance.
int32_t MeasureTextLayout(Font* font, const char* text, int32_t flags, int32_t wrapWidth, KbzTextMetrics* metrics);
// Summed advance of every character (line feeds included), and of the characters before the first space.
int32_t TextWidth(Font* font, const char* text);
int32_t WordWidth(Font* font, const char* text);

// Sounds: the cache and the hook that loads through the mixer.
SoundEntry* CacheSound(const char* path);
// The mixer the hook loads through, handed over by the host once the mixer has started; null (a mixer that
// did not start, or none yet) makes every load fail.
void SetSoundMixer(AudioInterface* mixer);
bool LoadSoundSample(SoundEntry* entry);

// Cursors: the platform's cursors the service sets, handed over at start-up (null: the service does nothing
// and gives null), and the service.
void SetCursorSource(platform::Cursors* cursors);
void* SetCursorShape(const char* name);

}  // namespace kbz
