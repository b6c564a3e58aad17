/* A module that faults where KBZ_T_CRASH says: "update" writes through a null pointer in the third Update,
   "init" in Init, "event" aborts in OnEvent on its first event, "key-event" asks for the extension's key events
   and aborts on its first event, "shutdown" divides by zero in Shutdown, "typed" writes through a null pointer
   in the first Update after it received two characters (so the frame depends on when the input came). It logs
   every Update and every character. With KBZ_T_READY set, the first Update creates that file (a live run's
   sign that its window is up). */
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ModuleRecord s_record;
static int s_updates;
static int* volatile s_nowhere; /* null, but the compiler cannot know it */
static volatile int s_zero;
static int s_chars;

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
  if (s_updates == 1 && getenv("KBZ_T_READY") != 0) {
    FILE* ready = fopen(getenv("KBZ_T_READY"), "w");
    if (ready != 0) fclose(ready);
  }
  if (s_updates == 3 && CrashIn("update")) *s_nowhere = 3;
  if (s_chars >= 2 && CrashIn("typed")) *s_nowhere = 4;
}

static void OnEvent(ModuleEvent event) {
  if (event.kind == EV_CHAR) s_record.services->Log("crash test: character %d\n", ++s_chars);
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
