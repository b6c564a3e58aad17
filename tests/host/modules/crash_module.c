/* A module that faults where KBZ_T_CRASH says: "update" writes through a null pointer in the third Update,
   "init" in Init, "event" aborts in OnEvent on its first event, "key-event" asks for the extension's key events
   and aborts on its first event, "shutdown" divides by zero in Shutdown. It logs every Update. */
#include <kebzo/kebzo.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ModuleRecord s_record;
static int s_updates;
static int* volatile s_nowhere; /* null, but the compiler cannot know it */
static volatile int s_zero;

static int CrashIn(const char* where) {
  const char* crash = getenv("KBZ_T_CRASH");
  return crash != 0 && strcmp(crash, where) == 0;
}

static void Init(void) {
  s_record.services->Log("crash test: init\n");
  if (CrashIn("init")) *s_nowhere = 1;
  if (CrashIn("key-event")) {
    const KbzExt* ext = (const KbzExt*)s_record.services->QueryLibrary(KBZ_EXT_LIBRARY, KBZ_EXT_NAME);
    if (ext != 0) ext->SetEventMask(KBZ_EVENT_BIT(EV_KEY_DOWN));
  }
}

static void Shutdown(void) {
  if (CrashIn("shutdown")) s_record.services->Log("crash test: %d\n", 7 / s_zero);
}

static void Update(float seconds) {
  (void)seconds;
  ++s_updates;
  s_record.services->Log("crash test: update %d\n", s_updates);
  if (s_updates == 3 && CrashIn("update")) *s_nowhere = 3;
}

static void OnEvent(ModuleEvent event) {
  (void)event;
  if (CrashIn("event") || CrashIn("key-event")) abort();
}

ModuleRecord* KP_GetInterface(void) {
  strcpy(s_record.name, "Crash Test");
  s_record.version = 1.0f;
  s_record.settings.width = 64;
  s_record.settings.height = 48;
  s_record.settings.bitsPerPixel = 32;
  s_record.settings.windowed = 1;
  s_record.settings.sampleRate = 22050;
  s_record.settings.channelCount = 4;
  s_record.Init = Init;
  s_record.Shutdown = Shutdown;
  s_record.Update = Update;
  s_record.OnEvent = OnEvent;
  return &s_record;
}
