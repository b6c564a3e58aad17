/* A game module for the hot-reload tests, built several times with RELOAD_BUILD:
 *   1 (A)  fills the frame with its colour, makes the shared bitmap "rl_shared" red, loops "tone.wav" and
 *          writes the channel id to rl_channel.txt; at the frames of KBZ_RL_SWAPS ("frame:file,...") it
 *          copies that file over prog.dll, as a build would; "frame:file@n" copies only its first n bytes
 *          (n < 0: all but the last -n), as a copy caught half-way
 *   2 (B)  fills the frame with its own colour and logs what it finds of A: the shared bitmap, the channel;
 *          its size comes from KBZ_RL_B_SIZE (WxH, default 64x48)
 *   3 (C)  asks to quit in Init (a build whose start fails)
 *   4 (D)  has no Update entry
 * Frames are counted over the whole load, so a module started again keeps its schedule. */
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

#if RELOAD_BUILD == 1
#define RL_NAME "A"
#define RL_COLOR 0.25f, 0.5f, 0.75f
#else
#define RL_NAME "B"
#define RL_COLOR 0.75f, 0.25f, 0.0f
#endif

static ServicesTable* s_services;
static int s_frame;
static int s_inits;

#if RELOAD_BUILD == 1
/* Copies from over to; with a part, only the first part bytes (part < 0: all but the last -part). */
static void CopyFile(const char* from, const char* to, long part) {
  FILE* in = s_services->FileOpen(from, "rb");
  FILE* out = in != NULL ? s_services->FileOpen(to, "wb") : NULL;
  char buffer[4096];
  size_t n = 0;
  long left = -1;
  if (in != NULL && part != 0) {
    fseek(in, 0, SEEK_END);
    left = part > 0 ? part : ftell(in) + part;
    fseek(in, 0, SEEK_SET);
  }
  while (out != NULL && left != 0 && (n = fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (left > 0 && (long)n > left) n = (size_t)left;
    fwrite(buffer, 1, n, out);
    if (left > 0) left -= (long)n;
  }
  if (out != NULL) s_services->FileClose(out);
  if (in != NULL) s_services->FileClose(in);
  if (part != 0)
    s_services->Log("rl: " RL_NAME " copied part of %s over %s at frame %d\n", from, to, s_frame);
  else
    s_services->Log("rl: " RL_NAME " copied %s over %s at frame %d\n", from, to, s_frame);
}

/* Performs the swap scheduled for this frame, if any. */
static void Swap(void) {
  const char* swaps = getenv("KBZ_RL_SWAPS");
  char file[256];
  int frame = 0, used = 0;
  while (swaps != NULL && sscanf(swaps, "%d:%255[^,]%n", &frame, file, &used) == 2) {
    char* at = strchr(file, '@');
    long part = 0;
    if (at != NULL) {
      part = strtol(at + 1, NULL, 10);
      *at = 0;
    }
    if (frame == s_frame) CopyFile(file, "prog.dll", part);
    swaps += used;
    if (*swaps == ',') ++swaps;
  }
}
#endif

static void Init(void) {
  ModuleRecord* self = KP_GetInterface();
  s_services = self->services;
  ++s_inits;
#if RELOAD_BUILD == 3
  s_services->Log("rl: C init, quitting\n");
  s_services->RequestQuit();
#else
  Bitmap* shared = s_services->CreateBlankBitmap("rl_shared", 8, 8);
  Bitmap* fb = s_services->CacheBitmap("KBZ_FRAME_BUFFER");
  s_services->Log("rl: " RL_NAME " init %d, shared=%08x, frame buffer %dx%d\n", s_inits,
                  shared->pixels != NULL ? shared->pixels[0] : 0u, fb->width, fb->height);
#if RELOAD_BUILD == 1
  if (shared->pixels != NULL) shared->pixels[0] = 0xFFFF0000u;
  SoundEntry* tone = s_services->CacheSound("tone.wav");
  int id = s_services->StartSound(tone, 1.0f, 0.0f);
  s_services->SetSoundLoop(id, true);
  FILE* f = s_services->FileOpen("rl_channel.txt", "wb");
  if (f != NULL) {
    fprintf(f, "%d\n", id);
    s_services->FileClose(f);
  }
  s_services->Log("rl: A started channel %d, active=%d\n", id, s_services->IsSoundActive(id));
#else
  FILE* f = s_services->FileOpen("rl_channel.txt", "rb");
  int id = 0;
  if (f != NULL) {
    if (fscanf(f, "%d", &id) != 1) id = 0;
    s_services->FileClose(f);
  }
  s_services->Log("rl: B finds channel %d active=%d\n", id, s_services->IsSoundActive(id));
#endif
#endif
}

static void Shutdown(void) { s_services->Log("rl: " RL_NAME " shutdown after frame %d\n", s_frame); }

static void Update(float seconds) {
  (void)seconds;
  ++s_frame;
  s_services->SetBlendMode(1, 0);
  s_services->SetColor(RL_COLOR, 1.0f);
  s_services->FillRect(0, 0, 4096, 4096);
#if RELOAD_BUILD == 1
  Swap();
#endif
}

static void OnEvent(ModuleEvent event) {
  if (event.kind == EV_CONSOLE_LINE) s_services->Log("rl: " RL_NAME " line '%s'\n", (const char*)(intptr_t)event.arg1);
}

KBZ_EXPORT ModuleRecord* KP_GetInterface(void) {
  static ModuleRecord record = {"KEBZO reload " RL_NAME,
                                1.0f,
                                0,
                                {64, 48, 32, 1, {0, 0, 0}, 44100, 8, 0, 0, {0, 0}},
                                Init,
                                Shutdown,
                                Update,
                                OnEvent};
#if RELOAD_BUILD == 2
  static int configured;
  const char* size = getenv("KBZ_RL_B_SIZE");
  int w = 0, h = 0;
  if (!configured && size != NULL && sscanf(size, "%dx%d", &w, &h) == 2) {
    record.settings.width = w;
    record.settings.height = h;
  }
  configured = 1;
#endif
#if RELOAD_BUILD == 4
  record.Update = NULL;
#endif
  return &record;
}
