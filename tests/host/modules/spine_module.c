/* A test module for the host spine, steered by environment variables:
   KBZ_T_SETTINGS "w h bpp windowed rate channels"; KBZ_T_NAME "long" (256 non-zero bytes) or "full" (255
   characters and the zero in the last byte); KBZ_T_QUIT_FRAME n (RequestQuit in the nth Update);
   KBZ_T_QUIT_ON_CHAR (RequestQuit in OnEvent); KBZ_T_NO_ONEVENT; KBZ_T_PARTIAL (log an unfinished line at
   shutdown); KBZ_T_NULL_ENTRIES (names of entries to leave null, e.g. "Init,Update"); KBZ_T_SERVICES (log
   what some services return); KBZ_T_SETCURSOR (place the mouse in the first frame). It logs what it sees. */
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ModuleRecord s_record;
static ServicesTable* s_services;
static int s_updates;
static int s_quitFrame;

static void Init(void) {
  const ModuleSettings* s;
  s_services = s_record.services;
  s = &s_services->settings;
  s_services->Log("test: init name '%s'\n", s_record.name);
  s_services->Log("test: settings %d %d %d %d %d %d\n", s->width, s->height, s->bitsPerPixel, s->windowed,
                  s->sampleRate, s->channelCount);
  if (getenv("KBZ_T_QUIT_FRAME")) s_quitFrame = atoi(getenv("KBZ_T_QUIT_FRAME"));
  if (getenv("KBZ_T_SERVICES")) {
    void* audio = s_services->QueryLibrary("ZAXO", "GetInterface");
    s_services->Log("test: version %d null word %d\n", s_services->version, s_services->unused == 0);
    s_services->Log("test: query %d %d %d %d\n", audio != 0, s_services->QueryLibrary("zaxo", "GetInterface") == 0,
                    s_services->QueryLibrary("ZAXO", "GetInterface ") == 0,
                    s_services->QueryLibrary("ZAXO", "getinterface") == 0);
    s_services->Log("test: start null %d active %d %d\n", s_services->StartSound(0, 1.0f, 0.0f),
                    s_services->IsSoundActive(2), s_services->IsSoundActive(-1));
  }
}

static void Shutdown(void) {
  s_services->Log("test: shutdown after %d updates\n", s_updates);
  if (getenv("KBZ_T_PARTIAL")) s_services->Log("test: unfinished");
}

static void Update(float seconds) {
  ++s_updates;
  s_services->Log("test: update %d %.4f\n", s_updates, (double)seconds);
  if (getenv("KBZ_T_SETCURSOR")) {
    if (s_updates == 1) {
      s_services->SetValue(INPUT_MOUSE_X, 100.5f);
      s_services->SetValue(INPUT_MOUSE_Y, 50.25f);
    }
    s_services->Log("test: mouse %.2f %.2f\n", (double)s_services->GetValue(INPUT_MOUSE_X),
                    (double)s_services->GetValue(INPUT_MOUSE_Y));
  }
  if (s_quitFrame > 0 && s_updates == s_quitFrame) s_services->RequestQuit();
}

static void OnEvent(ModuleEvent event) {
  s_services->Log("test: event %d %ld %ld %ld\n", (int)event.kind, (long)event.arg1, (long)event.arg2,
                  (long)event.arg3);
  if (event.kind == EV_CHAR && getenv("KBZ_T_QUIT_ON_CHAR")) s_services->RequestQuit();
}

ModuleRecord* KP_GetInterface(void) {
  const char* settings = getenv("KBZ_T_SETTINGS");
  const char* name = getenv("KBZ_T_NAME");
  int w = 320, h = 240, bpp = 32, windowed = 1, rate = 22050, channels = 8;
  memset(&s_record, 0, sizeof s_record);
  if (settings) sscanf(settings, "%d %d %d %d %d %d", &w, &h, &bpp, &windowed, &rate, &channels);
  s_record.settings.width = w;
  s_record.settings.height = h;
  s_record.settings.bitsPerPixel = bpp;
  s_record.settings.windowed = (uint8_t)windowed;
  s_record.settings.sampleRate = rate;
  s_record.settings.channelCount = channels;
  if (name && strcmp(name, "long") == 0) {
    memset(s_record.name, 'x', sizeof s_record.name);
  } else if (name && strcmp(name, "full") == 0) {
    memset(s_record.name, 'y', sizeof s_record.name - 1);
  } else {
    strcpy(s_record.name, "Spine Test");
  }
  s_record.version = 1.25f;
  s_record.Init = Init;
  s_record.Shutdown = Shutdown;
  s_record.Update = Update;
  if (getenv("KBZ_T_NULL_ENTRIES")) {
    const char* nulls = getenv("KBZ_T_NULL_ENTRIES");
    if (strstr(nulls, "Init")) s_record.Init = 0;
    if (strstr(nulls, "Update")) s_record.Update = 0;
    if (strstr(nulls, "Shutdown")) s_record.Shutdown = 0;
  }
  s_record.OnEvent = getenv("KBZ_T_NO_ONEVENT") ? 0 : OnEvent;
  return &s_record;
}
