/* A test module for input, the console and the overlay, steered by environment variables:
   KBZ_I_SETTINGS "w h windowed" (default 64 320 1); KBZ_I_FRAME "w h": frame size written into the live
   settings in Init without ReInitVideo, so the window keeps its first size; KBZ_I_KEYS "k,k,...": GetKey of
   each every frame; KBZ_I_MOUSE: GetValue 504 and 505 every frame; KBZ_I_FONT path: CacheFont in Init;
   KBZ_I_FILL "r g b": fill the frame with that colour every frame; KBZ_I_LOG n: log n numbered lines in Init.
   Events and changes of the settings' consoleOpen are always logged. Every line starts with "probe: ". */
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ModuleRecord s_record;
static ServicesTable* s_services;
static int s_frame;
static int s_keys[32];
static int s_keyCount;
static int s_mouse;
static int s_fill;
static float s_fillColor[3];
static int s_consoleOpen;

static void Init(void) {
  const char* keys = getenv("KBZ_I_KEYS");
  const char* frame = getenv("KBZ_I_FRAME");
  const char* font = getenv("KBZ_I_FONT");
  const char* fill = getenv("KBZ_I_FILL");
  const char* log = getenv("KBZ_I_LOG");
  s_services = s_record.services;
  if (keys) {
    char list[256];
    char* item;
    snprintf(list, sizeof list, "%s", keys);
    for (item = strtok(list, ","); item && s_keyCount < 32; item = strtok(0, ",")) s_keys[s_keyCount++] = atoi(item);
  }
  if (frame) {
    int w = 0, h = 0;
    if (sscanf(frame, "%d %d", &w, &h) == 2) {
      s_services->settings.width = w;
      s_services->settings.height = h;
    }
  }
  s_mouse = getenv("KBZ_I_MOUSE") != 0;
  if (font) s_services->CacheFont(font);
  if (fill && sscanf(fill, "%f %f %f", &s_fillColor[0], &s_fillColor[1], &s_fillColor[2]) == 3) s_fill = 1;
  if (log) {
    int i, n = atoi(log);
    for (i = 0; i < n; ++i) s_services->Log("probe: filler %d\n", i);
  }
}

static void Shutdown(void) { s_services->Log("probe: shutdown\n"); }

static void Update(float seconds) {
  int i;
  (void)seconds;
  ++s_frame;
  if (s_services->settings.consoleOpen != s_consoleOpen) {
    s_consoleOpen = s_services->settings.consoleOpen;
    s_services->Log("probe: console %d %d\n", s_frame, s_consoleOpen);
  }
  for (i = 0; i < s_keyCount; ++i)
    s_services->Log("probe: key %d %d %d\n", s_frame, s_keys[i], s_services->GetKey(s_keys[i]));
  if (s_mouse)
    s_services->Log("probe: mouse %d %.3f %.3f\n", s_frame, (double)s_services->GetValue(INPUT_MOUSE_X),
                    (double)s_services->GetValue(INPUT_MOUSE_Y));
  if (s_fill) {
    s_services->SetRenderTarget(0);
    s_services->SetBlendMode(1, 0);
    s_services->SetAlpha(1.0f);
    s_services->SetColor(s_fillColor[0], s_fillColor[1], s_fillColor[2], 1.0f);
    s_services->FillRect(0, 0, 100000, 100000);
  }
}

static void OnEvent(ModuleEvent event) {
  switch (event.kind) {
    case EV_CHAR:
      s_services->Log("probe: char %d %ld\n", s_frame + 1, (long)event.arg1);
      break;
    case EV_MOUSE_DOWN: {
      /* The button's state as it stands during the event, read without disturbing it. */
      int button = (int)event.arg3;
      int before = s_services->GetKey(button);
      s_services->SetKey(button, before);
      s_services->Log("probe: click %d %ld %ld %d before %d\n", s_frame + 1, (long)event.arg1, (long)event.arg2, button,
                      before);
      break;
    }
    case EV_CONSOLE_LINE:
      s_services->Log("probe: line %d [%s]\n", s_frame + 1, (const char*)event.arg1);
      break;
    default:
      s_services->Log("probe: event %d\n", (int)event.kind);
      break;
  }
}

ModuleRecord* KP_GetInterface(void) {
  const char* settings = getenv("KBZ_I_SETTINGS");
  int w = 64, h = 320, windowed = 1;
  memset(&s_record, 0, sizeof s_record);
  if (settings) sscanf(settings, "%d %d %d", &w, &h, &windowed);
  s_record.settings.width = w;
  s_record.settings.height = h;
  s_record.settings.bitsPerPixel = 32;
  s_record.settings.windowed = (uint8_t)windowed;
  s_record.settings.sampleRate = 22050;
  s_record.settings.channelCount = 4;
  strcpy(s_record.name, "Input Probe");
  s_record.version = 1.0f;
  s_record.Init = Init;
  s_record.Shutdown = Shutdown;
  s_record.Update = Update;
  s_record.OnEvent = OnEvent;
  return &s_record;
}
