/* A game module for the fault runs, steered by environment variables:
   KBZ_R_SETTINGS "w h bpp windowed"   the settings it asks for (default 320 240 32 1)
   KBZ_R_LOAD "b:file;f:file;s:file"   bitmaps (b), fonts (f) and sounds (s) cached in Init, then drawn,
                                       printed with and played in every frame
   KBZ_R_LOG_MB n                      logs n megabytes in Init, in lines of 1000 characters, and one
                                       message of a megabyte in a single call
   KBZ_R_LOG_LINES n                   logs n short lines in the second frame
   It logs what it receives ("robust: ..."), the console lines it is sent, and a summary at shutdown. */
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

#define MAX_ITEMS 32

static ModuleRecord s_record;
static ServicesTable* s_services;
static Bitmap* s_bitmaps[MAX_ITEMS];
static Font* s_fonts[MAX_ITEMS];
static SoundEntry* s_sounds[MAX_ITEMS];
static int s_bitmapCount, s_fontCount, s_soundCount;
static int s_updates, s_consoleLines, s_chars;

static int EnvInt(const char* name) {
  const char* value = getenv(name);
  return value != NULL ? atoi(value) : 0;
}

static void LoadAll(void) {
  const char* list = getenv("KBZ_R_LOAD");
  char item[512];
  while (list != NULL && *list != '\0') {
    const char* end = strchr(list, ';');
    size_t length = end != NULL ? (size_t)(end - list) : strlen(list);
    if (length >= sizeof item) length = sizeof item - 1;
    memcpy(item, list, length);
    item[length] = '\0';
    list = end != NULL ? end + 1 : list + strlen(list);
    if (length < 3 || item[1] != ':') continue;
    if (item[0] == 'b' && s_bitmapCount < MAX_ITEMS) {
      Bitmap* b = s_services->CacheBitmap(item + 2);
      s_bitmaps[s_bitmapCount++] = b;
      s_services->Log("robust: bitmap %s %s %d %d %d\n", item + 2, b != NULL ? "record" : "null",
                      b != NULL ? b->width : -1, b != NULL ? b->height : -1, b != NULL ? b->frameCount : -1);
    } else if (item[0] == 'f' && s_fontCount < MAX_ITEMS) {
      Font* f = s_services->CacheFont(item + 2);
      s_fonts[s_fontCount++] = f;
      s_services->Log("robust: font %s %s %d\n", item + 2, f != NULL ? "record" : "null",
                      f != NULL ? f->pixelSize : -1);
    } else if (item[0] == 's' && s_soundCount < MAX_ITEMS) {
      SoundEntry* s = s_services->CacheSound(item + 2);
      s_sounds[s_soundCount++] = s;
      s_services->Log("robust: sound %s %s\n", item + 2, s != NULL ? "record" : "null");
    }
  }
}

static void LogMegabytes(int megabytes) {
  char line[1002];
  char* big;
  int i;
  memset(line, 'm', 1000);
  line[1000] = '\n';
  line[1001] = '\0';
  for (i = 0; i < megabytes * 1049; ++i) s_services->Log("%s", line);
  big = (char*)malloc(1 << 20);
  if (big != NULL) {
    memset(big, 'g', (1 << 20) - 1);
    big[(1 << 20) - 1] = '\0';
    s_services->Log("%s\n", big);
    free(big);
  }
  s_services->Log("robust: logged %d megabytes\n", megabytes);
}

static void Init(void) {
  s_services = s_record.services;
  LoadAll();
  if (EnvInt("KBZ_R_LOG_MB") > 0) LogMegabytes(EnvInt("KBZ_R_LOG_MB"));
  s_services->Log("robust: init done\n");
}

static void Shutdown(void) {
  s_services->Log("robust: shutdown after %d updates, %d console lines, %d chars\n", s_updates, s_consoleLines,
                  s_chars);
}

static void Update(float seconds) {
  int i;
  (void)seconds;
  ++s_updates;
  if (s_updates == 2) {
    int lines = EnvInt("KBZ_R_LOG_LINES");
    for (i = 0; i < lines; ++i) s_services->Log("robust: flood line %d\n", i);
  }
  s_services->SetBlendMode(2, 4);
  for (i = 0; i < s_bitmapCount; ++i) {
    Bitmap* b = s_bitmaps[i];
    s_services->SelectFrame(b, s_updates);
    s_services->DrawBitmap(b, i * 3, i * 2);
    s_services->DrawBitmapPart(b, -5, -5, 0, 0, 1000, 1000);
  }
  for (i = 0; i < s_fontCount; ++i) s_services->PrintText(s_fonts[i], 4, 20 + i * 10, "Robust %d", s_updates);
  if (s_updates == 1) {
    for (i = 0; i < s_soundCount; ++i) {
      int id = s_services->StartSound(s_sounds[i], 1.0f, 0.0f);
      s_services->Log("robust: start sound %d -> %d\n", i, id);
    }
  }
}

static void OnEvent(ModuleEvent event) {
  if (event.kind == EV_CONSOLE_LINE) ++s_consoleLines;
  if (event.kind == EV_CHAR) ++s_chars;
}

ModuleRecord* KP_GetInterface(void) {
  int w = 320, h = 240, bpp = 32, windowed = 1;
  const char* settings = getenv("KBZ_R_SETTINGS");
  memset(&s_record, 0, sizeof s_record);
  if (settings != NULL) sscanf(settings, "%d %d %d %d", &w, &h, &bpp, &windowed);
  s_record.settings.width = w;
  s_record.settings.height = h;
  s_record.settings.bitsPerPixel = bpp;
  s_record.settings.windowed = (uint8_t)windowed;
  s_record.settings.sampleRate = 22050;
  s_record.settings.channelCount = 8;
  strcpy(s_record.name, "Robustness");
  s_record.version = 1.0f;
  s_record.Init = Init;
  s_record.Shutdown = Shutdown;
  s_record.Update = Update;
  s_record.OnEvent = OnEvent;
  return &s_record;
}
