/* A game module for the audio end-to-end tests. The case comes from KBZ_AUDIO_CASE:
   "tone"   caches tone.wav and starts it once at frame 2, logging the id and whether it is active;
   "loop"   starts tone.wav at frame 2, makes it loop, stops it at frame 100;
   "query"  logs what QueryLibrary answers for the mixer's key and near misses. */
#include <kebzo/kebzo.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ServicesTable* s_services;
static SoundEntry* s_tone;
static int s_frame;
static int s_id;
static const char* s_case = "tone";

static void Init(void) {
  ModuleRecord* self = KP_GetInterface();
  const char* which = getenv("KBZ_AUDIO_CASE");
  s_services = self->services;
  if (which != NULL) s_case = which;
  if (strcmp(s_case, "query") == 0) {
    AudioInterface* mixer = (AudioInterface*)s_services->QueryLibrary("ZAXO", "GetInterface");
    s_services->Log("audio: query %s version %d\n", mixer != NULL ? "found" : "null",
                    mixer != NULL ? mixer->version : 0);
    s_services->Log("audio: lower %s\n", s_services->QueryLibrary("zaxo", "GetInterface") != NULL ? "found" : "null");
    s_services->Log("audio: blank %s\n", s_services->QueryLibrary("ZAXO", "GetInterface ") != NULL ? "found" : "null");
    s_services->Log("audio: start null %d\n", (int)s_services->StartSound(NULL, 1.0f, 0.0f));
    return;
  }
  s_tone = s_services->CacheSound("tone.wav");
  if (s_services->CacheSound("tone.wav") != s_tone) s_services->Log("audio: second cache differs\n");
  s_services->Log("audio: entry %d Hz, %d channels, %d frames, sample %s\n", (int)s_tone->rate, (int)s_tone->channels,
                  (int)s_tone->length, s_tone->sample != NULL ? "set" : "null");
}

static void Shutdown(void) {}

static void Update(float seconds) {
  (void)seconds;
  ++s_frame;
  if (strcmp(s_case, "query") == 0) return;
  if (s_frame == 2) {
    s_id = s_services->StartSound(s_tone, 1.0f, 0.0f);
    s_services->Log("audio: started %d active %d\n", (int)s_id, (int)s_services->IsSoundActive(s_id));
    if (strcmp(s_case, "loop") == 0) s_services->SetSoundLoop(s_id, true);
  }
  if (s_frame == 30) s_services->Log("audio: frame 30 active %d\n", (int)s_services->IsSoundActive(s_id));
  if (s_frame == 100 && strcmp(s_case, "loop") == 0) {
    s_services->StopSound(s_id);
    s_services->Log("audio: stopped, active %d\n", (int)s_services->IsSoundActive(s_id));
  }
}

KBZ_EXPORT ModuleRecord* KP_GetInterface(void) {
  static ModuleRecord record = {
      "KEBZO audio test", 1.0f, 0, {320, 240, 32, 1, {0, 0, 0}, 44100, 16, 0, 0, {0, 0}}, Init, Shutdown, Update, NULL};
  return &record;
}
