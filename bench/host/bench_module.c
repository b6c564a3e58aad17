/* A module for the start-up benchmark: prints the real time of its first Update and of its last one, then
   quits after KBZ_BENCH_FRAMES frames (default 1). */
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ModuleRecord s_record;
static long s_frames;
static long s_limit = 1;

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static void Init(void) {
  const char* limit = getenv("KBZ_BENCH_FRAMES");
  if (limit) s_limit = atol(limit);
}
static void Shutdown(void) {}
static void Update(float seconds) {
  (void)seconds;
  ++s_frames;
  if (s_frames == 1) fprintf(stderr, "first-update %.9f\n", Now());
  if (s_frames >= s_limit) {
    fprintf(stderr, "last-update %.9f\n", Now());
    s_record.services->RequestQuit();
  }
}

ModuleRecord* KP_GetInterface(void) {
  s_record.settings.width = 640;
  s_record.settings.height = 480;
  s_record.settings.bitsPerPixel = 32;
  s_record.settings.windowed = 1;
  s_record.settings.sampleRate = 44100;
  s_record.settings.channelCount = 32;
  s_record.name[0] = 'b';
  s_record.version = 1.0f;
  s_record.Init = Init;
  s_record.Shutdown = Shutdown;
  s_record.Update = Update;
  return &s_record;
}
