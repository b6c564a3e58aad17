/* A game module for the video tests, driven by environment variables:
 *   KBZ_VT_SIZE      WxH (default 64x48)      KBZ_VT_DEPTH     bits wanted (default 32)
 *   KBZ_VT_WINDOWED  0 or 1 (default 1)       KBZ_VT_PATTERN   two | trunc | gradient (default gradient)
 *   KBZ_VT_REINIT    frame in which to switch to 640x480x32 full screen through ReInitVideo
 *   KBZ_VT_READY     file written once the pattern has been presented a few times
 *   KBZ_VT_DONE      file whose appearance ends the run
 * Mouse clicks are logged with the frame position the host gives them; with KBZ_VT_CLICK_QUIT set, a middle
 * click ends the run.
 * The pattern is written straight into the frame buffer's pixels, which the module gets from the bitmap
 * cache as "KBZ_FRAME_BUFFER"; after the re-init it draws an 8 x 8 blue square with FillRect instead. */
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ServicesTable* s_services;
static Bitmap* s_frameBuffer;
static int s_frame;
static int s_reinitFrame = -1;
static int s_reinitDone;
static int s_readyWritten;

static uint32_t GradientPixel(int x, int y) {
  /* Every channel differs along both axes, so a sheared or swapped picture cannot match. */
  uint32_t r = (uint32_t)(x * 7 + y * 3) & 0xFF;
  uint32_t g = (uint32_t)(x * 5 + y * 11) & 0xFF;
  uint32_t b = (uint32_t)(x * 13 + y * 2 + 40) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

static void DrawPattern(void) {
  Bitmap* fb = s_frameBuffer;
  const char* pattern = getenv("KBZ_VT_PATTERN");
  if (fb == NULL || fb->pixels == NULL) return;
  if (pattern != NULL && strcmp(pattern, "two") == 0) {
    fb->pixels[0] = 0x80FF8040u;
    if (fb->width * fb->height > 1) fb->pixels[1] = 0x00010203u;
  } else if (pattern != NULL && strcmp(pattern, "trunc") == 0) {
    for (int i = 0; i < fb->width * fb->height; ++i) fb->pixels[i] = 0xFF070307u;
  } else {
    for (int y = 0; y < fb->height; ++y)
      for (int x = 0; x < fb->width; ++x) fb->pixels[y * fb->width + x] = GradientPixel(x, y);
  }
}

static int FileExists(const char* path) {
  FILE* f = s_services->FileOpen(path, "rb");
  if (f == NULL) return 0;
  s_services->FileClose(f);
  return 1;
}

static void Init(void) {
  ModuleRecord* self = KP_GetInterface();
  s_services = self->services;
  const char* reinit = getenv("KBZ_VT_REINIT");
  if (reinit != NULL) s_reinitFrame = atoi(reinit);
  s_frameBuffer = s_services->CacheBitmap("KBZ_FRAME_BUFFER");
  s_services->Log("vt: init bpp=%d fb=%dx%d pixels=%d\n", s_services->settings.bitsPerPixel, s_frameBuffer->width,
                  s_frameBuffer->height, s_frameBuffer->pixels != NULL);
}

static void Shutdown(void) { s_services->Log("vt: shutdown after %d frames\n", s_frame); }

static void ReInit(void) {
  /* Draw elsewhere first, so that the re-init has to give the frame buffer back as the target. */
  Bitmap* scratch = s_services->CreateBlankBitmap("vt_scratch", 4, 4);
  s_services->SetRenderTarget(scratch);
  int before = s_services->GetKey(KEY_MOUSE_LEFT);
  ServicesTable* t = s_services;
  t->settings.width = 640;
  t->settings.height = 480;
  t->settings.bitsPerPixel = 32;
  t->settings.windowed = 0;
  int ok = t->ReInitVideo();
  Bitmap* fb = t->CacheBitmap("KBZ_FRAME_BUFFER");
  int black = fb->pixels != NULL;
  for (int i = 0; black && i < fb->width * fb->height; ++i)
    if (fb->pixels[i] != 0) black = 0;
  t->Log("vt: reinit ok=%d same=%d fb=%dx%d black=%d bpp=%d left=%d->%d right=%d middle=%d\n", ok, fb == s_frameBuffer,
         fb->width, fb->height, black, t->settings.bitsPerPixel, before, t->GetKey(KEY_MOUSE_LEFT),
         t->GetKey(KEY_MOUSE_RIGHT), t->GetKey(KEY_MOUSE_MIDDLE));
  t->SetBlendMode(1, 0);
  t->SetColor(0.0f, 0.0f, 1.0f, 1.0f);
  t->FillRect(0, 0, 8, 8);
  s_reinitDone = 1;
}

static void Update(float seconds) {
  (void)seconds;
  ++s_frame;
  if (s_frame == s_reinitFrame) {
    ReInit();
    return;
  }
  if (s_reinitDone) {
    if (s_frame == s_reinitFrame + 2) s_services->Log("vt: still running at frame %d\n", s_frame);
    return;
  }
  DrawPattern();
  const char* ready = getenv("KBZ_VT_READY");
  if (ready != NULL && !s_readyWritten && s_frame >= 10) {
    FILE* f = s_services->FileOpen(ready, "wb");
    if (f != NULL) s_services->FileClose(f);
    s_readyWritten = 1;
  }
  const char* done = getenv("KBZ_VT_DONE");
  if (done != NULL && s_readyWritten && FileExists(done)) s_services->RequestQuit();
}

static void OnEvent(ModuleEvent event) {
  if (event.kind == EV_MOUSE_DOWN) {
    s_services->Log("vt: click %d,%d button %d\n", (int)event.arg1, (int)event.arg2, (int)event.arg3);
    if (event.arg3 == KEY_MOUSE_MIDDLE && getenv("KBZ_VT_CLICK_QUIT") != NULL) s_services->RequestQuit();
  }
}

KBZ_EXPORT ModuleRecord* KP_GetInterface(void) {
  static ModuleRecord record = {
      "KEBZO video test", 1.0f, 0, {64, 48, 32, 1, {0, 0, 0}, 44100, 8, 0, 0, {0, 0}}, Init, Shutdown, Update, OnEvent};
  static int configured;
  if (!configured) {
    configured = 1;
    const char* size = getenv("KBZ_VT_SIZE");
    const char* depth = getenv("KBZ_VT_DEPTH");
    const char* windowed = getenv("KBZ_VT_WINDOWED");
    int w = 0, h = 0;
    if (size != NULL && sscanf(size, "%dx%d", &w, &h) == 2) {
      record.settings.width = w;
      record.settings.height = h;
    }
    if (depth != NULL) record.settings.bitsPerPixel = atoi(depth);
    if (windowed != NULL) record.settings.windowed = (uint8_t)atoi(windowed);
  }
  return &record;
}
