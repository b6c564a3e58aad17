/* A deterministic game module for the record-and-replay tests: everything it draws follows from its input
 * and the times Update receives. A square moves with the summed time, the background follows the keys
 * pressed and the characters typed, a cross marks the mouse position, each click leaves a dot, and a bar
 * grows with the frame count. The character 'q' ends the run. KBZ_RP_READY names a file written after ten
 * frames. Shutdown logs a line that sums the run up. */
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

enum { kWidth = 160, kHeight = 120, kMaxDots = 64 };

static ServicesTable* s_services;
static int s_frame;
static float s_time;
static uint32_t s_timeHash = 2166136261u;
static uint32_t s_chars = 5381;
static int s_presses;
static int s_dots[kMaxDots][3];
static int s_dotCount;
static int s_clicks;
static int s_readyWritten;

static void Init(void) { s_services = KP_GetInterface()->services; }

static void Shutdown(void) {
  s_services->Log("rp: frames=%d time=%.4f times=%08x chars=%08x presses=%d clicks=%d mouse=%.1f,%.1f\n", s_frame,
                  (double)s_time, s_timeHash, s_chars, s_presses, s_clicks, (double)s_services->GetValue(INPUT_MOUSE_X),
                  (double)s_services->GetValue(INPUT_MOUSE_Y));
}

static void Colour(uint32_t v) {
  s_services->SetColor((float)(v & 0xFF) / 255.0f, (float)((v >> 8) & 0xFF) / 255.0f,
                       (float)((v >> 16) & 0xFF) / 255.0f, 1.0f);
}

static void Update(float seconds) {
  ServicesTable* t = s_services;
  ++s_frame;
  s_time += seconds;
  s_timeHash = (s_timeHash ^ (uint32_t)(seconds * 100000.0f + 0.5f)) * 16777619u;
  /* Keys: letters, arrows, space; a fresh press counts once. */
  int held = 0;
  for (int k = 0; k < 256; ++k) {
    if (k != 32 && (k < 37 || k > 40) && (k < 'A' || k > 'Z')) continue;
    const int32_t state = t->GetKey(k);
    if (state == KEY_STATE_PRESSED) ++s_presses;
    if (state != 0) held += k;
  }
  t->SetBlendMode(1, 0);
  Colour(s_chars * 2654435761u + (uint32_t)s_presses * 40503u + (uint32_t)held);
  t->FillRect(0, 0, kWidth, kHeight);
  Colour(0x00FFFFFFu ^ s_chars);
  t->FillRect((int)(s_time * 37.0f) % (kWidth - 10), 10 + (int)(s_time * 11.0f) % 50, 10, 10);
  for (int i = 0; i < s_dotCount; ++i) {
    Colour(s_dots[i][2] == KEY_MOUSE_LEFT ? 0x0000FFu : s_dots[i][2] == KEY_MOUSE_RIGHT ? 0x00FF00u : 0xFF0000u);
    t->FillRect(s_dots[i][0] - 1, s_dots[i][1] - 1, 3, 3);
  }
  const int mx = (int)t->GetValue(INPUT_MOUSE_X), my = (int)t->GetValue(INPUT_MOUSE_Y);
  Colour(0xFFFFFFu);
  t->FillRect(mx - 4, my, 9, 1);
  t->FillRect(mx, my - 4, 1, 9);
  Colour(s_timeHash);
  t->FillRect(0, kHeight - 4, s_frame % kWidth, 4);
  const char* ready = getenv("KBZ_RP_READY");
  if (ready != NULL && !s_readyWritten && s_frame >= 10) {
    FILE* f = t->FileOpen(ready, "wb");
    if (f != NULL) t->FileClose(f);
    s_readyWritten = 1;
  }
}

static void OnEvent(ModuleEvent event) {
  if (event.kind == EV_CHAR) {
    s_chars = s_chars * 33u + (uint32_t)event.arg1;
    if (event.arg1 == 'q') s_services->RequestQuit();
  } else if (event.kind == EV_MOUSE_DOWN) {
    ++s_clicks;
    if (s_dotCount < kMaxDots) {
      s_dots[s_dotCount][0] = (int)event.arg1;
      s_dots[s_dotCount][1] = (int)event.arg2;
      s_dots[s_dotCount][2] = (int)event.arg3;
      ++s_dotCount;
    }
  }
}

KBZ_EXPORT ModuleRecord* KP_GetInterface(void) {
  static ModuleRecord record = {"KEBZO replay probe",
                                1.0f,
                                0,
                                {kWidth, kHeight, 32, 1, {0, 0, 0}, 44100, 8, 0, 0, {0, 0}},
                                Init,
                                Shutdown,
                                Update,
                                OnEvent};
  return &record;
}
