/* The smallest game module: logs, reads its keys and quits after a few seconds or on Escape. */
#include <kebzo/kebzo.h>

/* Declared ahead of Init, which calls it to reach the module's own record and its services
   pointer. */
KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ServicesTable* s_services;
static float s_time;

static void Init(void) {
  ModuleRecord* self = KP_GetInterface();
  /* The other three entry points use s_services without a null check, so each of them relies on
     Init having run first. */
  s_services = self->services;
  s_services->Log("minimal: hello from %s\n", self->name);
}

static void Shutdown(void) { s_services->Log("minimal: goodbye after %.2f seconds\n", (double)s_time); }

static void Update(float seconds) {
  s_time += seconds;
  /* Quits on Escape's pressed state, or once the summed update times reach 5 seconds; for example,
     after 300 updates of 1/60 s. */
  if (s_services->GetKey(VK_ESCAPE) == KEY_STATE_PRESSED || s_time >= 5.0f) s_services->RequestQuit();
}

static void OnEvent(ModuleEvent event) {
  if (event.kind == EV_CHAR) s_services->Log("minimal: typed %d\n", (int)event.arg1);
}

KBZ_EXPORT ModuleRecord* KP_GetInterface(void) {
  static ModuleRecord record = {
      "KEBZO minimal", 1.0f, 0, {640, 480, 32, 1, {0, 0, 0}, 44100, 16, 0, 0, {0, 0}}, Init, Shutdown, Update, OnEvent};
  return &record;
}
