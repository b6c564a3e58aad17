/* The game module interface: ModuleRecord, ModuleSettings, ServicesTable and ModuleEvent. */
#ifndef KEBZO_MODULE_H
#define KEBZO_MODULE_H

#include <stdio.h>

#include "base.h"
#include "bitmap.h"
#include "font.h"
#include "sound.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Event kinds passed to OnEvent. */
#define EV_CHAR 1         /* arg1: character code 0..255 */
#define EV_MOUSE_DOWN 3   /* arg1, arg2: x, y in frame pixels; arg3: KEY_MOUSE_LEFT/RIGHT/MIDDLE */
#define EV_CONSOLE_LINE 4 /* arg1: const char* to the entered line, valid only during the call */

typedef struct ModuleEvent {
  int32_t kind;
  intptr_t arg1;
  intptr_t arg2;
  intptr_t arg3;
} ModuleEvent;

typedef struct ModuleSettings {
  int32_t width;        /* frame width in pixels (also the full-screen mode width) */
  int32_t height;       /* frame height in pixels */
  int32_t bitsPerPixel; /* display depth wanted in full screen; the host writes the depth in use */
  uint8_t windowed;     /* nonzero: run in a window; 0: full screen */
  uint8_t reserved0[3];
  int32_t sampleRate;             /* audio output rate: 22050 or 44100 */
  int32_t channelCount;           /* number of mixer channels */
  uint8_t pauseAudioWhenInactive; /* nonzero: pass window activation to the mixer */
  uint8_t consoleOpen;            /* written by the host: 1 while the developer console is open */
  uint8_t reserved1[2];
} ModuleSettings;

#define SERVICES_VERSION 2

/* The engine's services. One table for the whole run; its address never changes. */
typedef struct ServicesTable {
  int32_t version;         /* 2 */
  ModuleSettings settings; /* the live settings: change them here, then call ReInitVideo */
  void (*Log)(const char* format, ...);
  bool (*ReInitVideo)(void);
  void* (*SetCursorShape)(const char* name);
  int32_t (*GetKey)(int32_t index);
  float (*GetValue)(int32_t index);
  void (*SetKey)(int32_t index, int32_t value);
  void (*SetValue)(int32_t index, float value);
  void* unused; /* always null; never call it */
  Bitmap* (*CreateBlankBitmap)(const char* name, int32_t width, int32_t height);
  Bitmap* (*CacheBitmap)(const char* path);
  SoundEntry* (*CacheSound)(const char* path);
  Font* (*CacheFont)(const char* path);
  void (*SelectFrame)(Bitmap* animation, int32_t frame);
  void (*SetMasterVolume)(float volume);
  int32_t (*StartSound)(SoundEntry* sound, float volume, float pan);
  void (*StopSound)(int32_t id);
  void (*SetSoundVolume)(int32_t id, float volume);
  void (*SetSoundLoop)(int32_t id, bool loop);
  int32_t (*IsSoundActive)(int32_t id);
  bool (*SetRenderTarget)(Bitmap* target);
  void (*FillRect)(int32_t x, int32_t y, int32_t width, int32_t height);
  bool (*SetBlendMode)(int32_t srcFactor, int32_t dstFactor);
  void (*SetAlpha)(float alpha);
  uint32_t (*SetColor)(float red, float green, float blue, float alpha);
  void (*SetTextLayout)(int32_t flags, int32_t wrapWidth);
  void (*DrawBitmap)(Bitmap* bitmap, int32_t x, int32_t y);
  void (*DrawBitmapPart)(Bitmap* bitmap, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                         int32_t bottom);
  int32_t (*PrintText)(Font* font, int32_t x, int32_t y, const char* format, ...);
  void (*DrawLine)(int32_t ignored, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void* (*QueryLibrary)(const char* library, const char* name);
  FILE* (*FileOpen)(const char* path, const char* mode);
  int32_t (*FileClose)(FILE* file);
  void (*RequestQuit)(void);
} ServicesTable;

/* Handed to the host by KP_GetInterface; owned by the module, valid until the library is unloaded. */
typedef struct ModuleRecord {
  char name[256];                     /* game title, zero-terminated within the 256 bytes */
  float version;                      /* only logged */
  ServicesTable* services;            /* written by the host before Init */
  ModuleSettings settings;            /* wanted settings; copied into the services table once, after loading */
  void (*Init)(void);                 /* must not be null */
  void (*Shutdown)(void);             /* must not be null */
  void (*Update)(float seconds);      /* must not be null; once per frame */
  void (*OnEvent)(ModuleEvent event); /* may be null */
} ModuleRecord;

/* The game module's one export. */
typedef ModuleRecord* (*KP_GetInterfaceFn)(void);

KBZ_STATIC_ASSERT(sizeof(ModuleSettings) == 28, "ModuleSettings is 28 bytes");
KBZ_STATIC_ASSERT(offsetof(ModuleSettings, windowed) == 12, "ModuleSettings.windowed");
KBZ_STATIC_ASSERT(offsetof(ModuleSettings, sampleRate) == 16, "ModuleSettings.sampleRate");
KBZ_STATIC_ASSERT(offsetof(ModuleSettings, channelCount) == 20, "ModuleSettings.channelCount");
KBZ_STATIC_ASSERT(offsetof(ModuleSettings, pauseAudioWhenInactive) == 24, "pauseAudioWhenInactive");
KBZ_STATIC_ASSERT(offsetof(ModuleSettings, consoleOpen) == 25, "ModuleSettings.consoleOpen");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, settings) == 4, "ServicesTable.settings");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, Log) == 32, "first service at offset 32");

#if KBZ_POINTERS_32
KBZ_STATIC_ASSERT(sizeof(ModuleEvent) == 16, "ModuleEvent is 16 bytes");
KBZ_STATIC_ASSERT(offsetof(ModuleEvent, arg1) == 4, "ModuleEvent.arg1");
KBZ_STATIC_ASSERT(offsetof(ModuleEvent, arg3) == 12, "ModuleEvent.arg3");
KBZ_STATIC_ASSERT(sizeof(ServicesTable) == 164, "ServicesTable is 164 bytes");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, ReInitVideo) == 36, "ReInitVideo");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, unused) == 60, "null word");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, CreateBlankBitmap) == 64, "CreateBlankBitmap");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, SetMasterVolume) == 84, "SetMasterVolume");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, IsSoundActive) == 104, "IsSoundActive");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, SetRenderTarget) == 108, "SetRenderTarget");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, PrintText) == 140, "PrintText");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, QueryLibrary) == 148, "QueryLibrary");
KBZ_STATIC_ASSERT(offsetof(ServicesTable, RequestQuit) == 160, "RequestQuit");
KBZ_STATIC_ASSERT(sizeof(ModuleRecord) == 308, "ModuleRecord is 308 bytes");
KBZ_STATIC_ASSERT(offsetof(ModuleRecord, version) == 256, "ModuleRecord.version");
KBZ_STATIC_ASSERT(offsetof(ModuleRecord, services) == 260, "ModuleRecord.services");
KBZ_STATIC_ASSERT(offsetof(ModuleRecord, settings) == 264, "ModuleRecord.settings");
KBZ_STATIC_ASSERT(offsetof(ModuleRecord, Init) == 292, "ModuleRecord.Init");
KBZ_STATIC_ASSERT(offsetof(ModuleRecord, Shutdown) == 296, "ModuleRecord.Shutdown");
KBZ_STATIC_ASSERT(offsetof(ModuleRecord, Update) == 300, "ModuleRecord.Update");
KBZ_STATIC_ASSERT(offsetof(ModuleRecord, OnEvent) == 304, "ModuleRecord.OnEvent");
#else
KBZ_STATIC_ASSERT(sizeof(ModuleEvent) == 32, "ModuleEvent is 32 bytes");
KBZ_STATIC_ASSERT(sizeof(ServicesTable) == 32 + 33 * sizeof(void*), "33 service slots");
#endif

#ifdef __cplusplus
}
#endif

#endif
