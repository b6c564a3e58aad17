/* A game module to start from: a square that follows the arrow keys, a click log, Escape to quit. */
#include <kebzo/kebzo.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ServicesTable* kbz; /* the engine's services, handed over before Init */
static float x = 300.0f, y = 220.0f;

static void Init(void) {
  kbz = KP_GetInterface()->services;
  kbz->Log("template: hello\n");
}

static void Shutdown(void) { kbz->Log("template: goodbye\n"); }

static void Update(float seconds) {
  const float speed = 200.0f * seconds;
  if (kbz->GetKey(VK_LEFT)) x -= speed;
  if (kbz->GetKey(VK_RIGHT)) x += speed;
  if (kbz->GetKey(VK_UP)) y -= speed;
  if (kbz->GetKey(VK_DOWN)) y += speed;
  if (kbz->GetKey(VK_ESCAPE) == KEY_STATE_PRESSED) kbz->RequestQuit();

  kbz->SetBlendMode(BLEND_ONE, BLEND_ZERO); /* plain copy and plain fills */
  kbz->SetColor(0.1f, 0.1f, 0.2f, 1.0f);
  kbz->FillRect(0, 0, kbz->settings.width, kbz->settings.height);
  kbz->SetColor(1.0f, 0.8f, 0.2f, 1.0f);
  kbz->FillRect((int)x, (int)y, 40, 40);
}

static void OnEvent(ModuleEvent event) {
  if (event.kind == EV_MOUSE_DOWN) kbz->Log("template: click at %d,%d\n", (int)event.arg1, (int)event.arg2);
}

KBZ_EXPORT ModuleRecord* KP_GetInterface(void) {
  /* Title, version, services (filled by the host), settings: 640 x 480 in a window (32 bits in full
     screen), 44100 Hz with 16 mixer channels; then the four entry points. */
  static ModuleRecord record = {"My KEBZO game", 1.0f,   0,      {640, 480, 32, 1, {0}, 44100, 16, 0, 0, {0}}, Init,
                                Shutdown,        Update, OnEvent};
  return &record;
}
