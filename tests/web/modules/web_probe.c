/* The browser tests' module: logs the input it receives, keeps a file in the per-user folder, and traps on F9.
   Every event is logged as "wprobe: <frame> ev <kind> <arg1> <arg2> <arg3>" (the extension's key, mouse-up,
   wheel and pad events asked for too); the mouse position ("mouse x y"), the wheel ("wheel dx dy") and each pad
   ("pad slot buttons axes...") when they change. Init logs "userdir", then "user found [text]" when the file
   "note.txt" of its per-user folder exists, else writes it ("user wrote 0"). The first Update logs "ready".
   A key-down of F9 divides by zero: a trap on every platform, a crash report in the host. */
#include <kebzo/ext.h>
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

#define TRAP_KEY 120 /* F9 */

static ModuleRecord s_record;
static ServicesTable* s_services;
static const KbzExt* s_ext;
static int s_frame;
static int s_mouseX, s_mouseY;
static KbzPadState s_pads[KBZ_PAD_SLOTS];
static volatile int s_zero;

static void UserFile(void) {
  static const char kNote[] = "kept across runs";
  char dir[512], path[600], back[64];
  int32_t n = s_ext->GetUserDir("kebzo-tests", "web-probe", dir, (int32_t)sizeof dir);
  int32_t got;
  s_services->Log("wprobe: userdir %d [%s]\n", (int)n, n >= 0 ? dir : "");
  if (n < 0) return;
  snprintf(path, sizeof path, "%snote.txt", dir);
  memset(back, 0, sizeof back);
  got = s_ext->ReadWholeFile(path, back, (int32_t)sizeof back - 1);
  if (got >= 0)
    s_services->Log("wprobe: user found [%s]\n", back);
  else
    s_services->Log("wprobe: user wrote %d\n", (int)s_ext->WriteWholeFile(path, kNote, (int32_t)strlen(kNote)));
}

static void Init(void) {
  s_services = s_record.services;
  s_ext = (const KbzExt*)s_services->QueryLibrary(KBZ_EXT_LIBRARY, KBZ_EXT_NAME);
  if (!KBZ_EXT_HAS(s_ext, WriteWholeFile)) {
    s_services->Log("wprobe: no ext\n");
    s_ext = NULL;
    return;
  }
  s_ext->SetEventMask(KBZ_EVENT_BIT(EV_KEY_DOWN) | KBZ_EVENT_BIT(EV_KEY_UP) | KBZ_EVENT_BIT(EV_MOUSE_UP) |
                      KBZ_EVENT_BIT(EV_WHEEL) | KBZ_EVENT_BIT(EV_PAD_CONNECTED) | KBZ_EVENT_BIT(EV_PAD_DISCONNECTED) |
                      KBZ_EVENT_BIT(EV_PAD_BUTTON_DOWN) | KBZ_EVENT_BIT(EV_PAD_BUTTON_UP));
  UserFile();
}

static void Shutdown(void) { s_services->Log("wprobe: shutdown\n"); }

static void Pads(void) {
  int i;
  for (i = 0; i < KBZ_PAD_SLOTS; ++i) {
    KbzPadState pad;
    memset(&pad, 0, sizeof pad);
    pad.size = (int32_t)sizeof pad;
    s_ext->GetPad(i, &pad);
    if (pad.buttons == s_pads[i].buttons && memcmp(pad.axes, s_pads[i].axes, sizeof pad.axes) == 0) continue;
    s_pads[i] = pad;
    s_services->Log("wprobe: %d pad %d %x %d %d %d %d %d %d\n", s_frame, i, (unsigned)pad.buttons, pad.axes[0],
                    pad.axes[1], pad.axes[2], pad.axes[3], pad.axes[4], pad.axes[5]);
  }
}

static void Update(float seconds) {
  const int x = (int)s_services->GetValue(INPUT_MOUSE_X);
  const int y = (int)s_services->GetValue(INPUT_MOUSE_Y);
  (void)seconds;
  ++s_frame;
  if (s_frame == 1) {
    s_mouseX = x;
    s_mouseY = y;
    s_services->Log("wprobe: ready\n");
  } else if (x != s_mouseX || y != s_mouseY) {
    s_mouseX = x;
    s_mouseY = y;
    s_services->Log("wprobe: %d mouse %d %d\n", s_frame, x, y);
  }
  if (s_ext == NULL) return;
  {
    int32_t dx = 0, dy = 0;
    s_ext->GetWheel(&dx, &dy);
    if (dx != 0 || dy != 0) s_services->Log("wprobe: %d wheel %d %d\n", s_frame, (int)dx, (int)dy);
  }
  Pads();
  s_services->SetRenderTarget(0);
  s_services->SetBlendMode(1, 0);
  s_services->SetAlpha(1.0f);
  s_services->SetColor(0.1f, 0.2f, 0.4f, 1.0f);
  s_services->FillRect(0, 0, 320, 240);
}

static void OnEvent(ModuleEvent event) {
  s_services->Log("wprobe: %d ev %d %ld %ld %ld\n", s_frame + 1, (int)event.kind, (long)event.arg1, (long)event.arg2,
                  (long)event.arg3);
  if (event.kind == EV_KEY_DOWN && event.arg1 == TRAP_KEY) s_services->Log("wprobe: %d\n", 100 / s_zero);
}

ModuleRecord* KP_GetInterface(void) {
  memset(&s_record, 0, sizeof s_record);
  s_record.settings.width = 320;
  s_record.settings.height = 240;
  s_record.settings.bitsPerPixel = 32;
  s_record.settings.windowed = 1;
  s_record.settings.sampleRate = 22050;
  s_record.settings.channelCount = 4;
  strcpy(s_record.name, "Web Probe");
  s_record.version = 1.0f;
  s_record.Init = Init;
  s_record.Shutdown = Shutdown;
  s_record.Update = Update;
  s_record.OnEvent = OnEvent;
  return &s_record;
}
