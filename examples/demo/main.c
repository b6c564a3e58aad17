/* Comet Garden, the demo game: the module record, the four entry points and the events. */
#include <stdlib.h>
#include <string.h>

#include "demo.h"

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

Demo g_demo;

static void Init(void) {
  Demo* d = &g_demo;
  d->kbz = KP_GetInterface()->services;
  d->audio = (AudioInterface*)d->kbz->QueryLibrary("ZAXO", "GetInterface");
  d->kbz->Log("demo: init, %dx%d, audio interface %s\n", d->kbz->settings.width, d->kbz->settings.height,
              d->audio != NULL ? "found" : "missing");
  /* The extension interface: a host without it answers null, and the demo then draws and plays with the
     services table alone (the ship keeps its eight pictures, the minimap its one scale, no pads). */
  d->ext = (const KbzExt*)d->kbz->QueryLibrary(KBZ_EXT_LIBRARY, KBZ_EXT_NAME);
  if (d->ext != NULL)
    d->kbz->Log("demo: extension interface version %u\n", (unsigned)d->ext->version);
  else
    d->kbz->Log("demo: no extension interface\n");
  if (KBZ_EXT_HAS(d->ext, SetEventMask))
    d->ext->SetEventMask(KBZ_EVENT_BIT(EV_PAD_CONNECTED) | KBZ_EVENT_BIT(EV_PAD_DISCONNECTED));
  /* Frame pacing for measuring and for players who want it: KEBZO_DEMO_PACING=off|vsync|<frames a second>
     (the console's pace command changes it later). */
  const char* pacing = getenv("KEBZO_DEMO_PACING");
  if (pacing != NULL) Commands_SetPacing(pacing);

  /* The console and the frame-rate overlay draw with the first font cached: cache the HUD font first. */
  d->a.hud = d->kbz->CacheFont("data/hud.kft");
  d->a.title = d->kbz->CacheFont("data/title.txt");
  d->a.stars = d->kbz->CacheBitmap("data/stars.png");
  d->a.ship = d->kbz->CacheBitmap("data/ship.png");
  d->a.rock = d->kbz->CacheBitmap("data/rock.png");
  d->a.gem = d->kbz->CacheBitmap("data/gem.kan");
  d->a.spark[0] = d->kbz->CacheBitmap("data/spark_gold.png");
  d->a.spark[1] = d->kbz->CacheBitmap("data/spark_blue.png");
  d->a.glow = d->kbz->CacheBitmap("data/glow.png");
  d->a.minimap = d->kbz->CreateBlankBitmap("demo:minimap", MINIMAP_W, MINIMAP_H);

  Game_Init();
  Sound_Init();
}

static void Shutdown(void) {
  Demo* d = &g_demo;
  d->kbz->Log("demo: goodbye after %d frames, score %d, %d gems, %d hits\n", d->frame, d->score, d->picked, d->hits);
}

static void Update(float seconds) {
  Demo* d = &g_demo;
  d->frame++;
  /* While the developer console is open the game stands still, but it keeps drawing. */
  if (!d->kbz->settings.consoleOpen) Game_Update(seconds);
  Sound_Update(seconds);
  Draw_Frame();
}

static void OnEvent(ModuleEvent event) {
  switch (event.kind) {
    case EV_MOUSE_DOWN:
      Game_Click((int)event.arg1, (int)event.arg2, (int)event.arg3);
      break;
    case EV_CHAR:
      /* Typed characters: quick keys that depend on the keyboard layout's letters, not on key positions. */
      if (event.arg1 == '+') Sound_SetVolume(g_demo.volume + 0.1f);
      if (event.arg1 == '-') Sound_SetVolume(g_demo.volume - 0.1f);
      break;
    case EV_CONSOLE_LINE:
      Commands_Run((const char*)event.arg1);
      break;
    case EV_PAD_CONNECTED:
    case EV_PAD_DISCONNECTED:
      g_demo.kbz->Log("demo: pad %ld %s\n", (long)event.arg1,
                      event.kind == EV_PAD_CONNECTED ? "connected: the left stick flies, A rings" : "gone");
      break;
    default:
      break;
  }
}

KBZ_EXPORT ModuleRecord* KP_GetInterface(void) {
  static ModuleRecord record = {"Comet Garden - KEBZO demo",
                                1.0f,
                                NULL,
                                /* 640 x 480 in a window (32 bits when switched to full screen), 44100 Hz with
                                   16 channels: 12 mono and 4 stereo; pause the sound when the window is left. */
                                {SCREEN_W, SCREEN_H, 32, 1, {0, 0, 0}, 44100, 16, 1, 0, {0, 0}},
                                Init,
                                Shutdown,
                                Update,
                                OnEvent};
  return &record;
}
