/* A test module that prints one text each frame, steered by environment variables:
   KBZ_T_FONT the font to cache; KBZ_T_TEXT the text; KBZ_T_LAYOUT "flags wrapWidth x y" (default "0 0 8 8").
   Each frame clears the frame to opaque black, then prints the text alpha-blended. It logs the width the
   print returns. */
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ModuleRecord s_record;
static ServicesTable* s_services;
static Font* s_font;
static int s_flags, s_wrap, s_x = 8, s_y = 8;

static void Init(void) {
  const char* font = getenv("KBZ_T_FONT");
  const char* layout = getenv("KBZ_T_LAYOUT");
  s_services = s_record.services;
  s_font = s_services->CacheFont(font ? font : "");
  if (layout) sscanf(layout, "%d %d %d %d", &s_flags, &s_wrap, &s_x, &s_y);
}

static void Shutdown(void) {}

static void Update(float seconds) {
  const char* text = getenv("KBZ_T_TEXT");
  (void)seconds;
  s_services->SetBlendMode(BLEND_ONE, BLEND_ZERO);
  s_services->SetAlpha(1.0f);
  s_services->SetColor(0.0f, 0.0f, 0.0f, 1.0f);
  s_services->FillRect(0, 0, s_services->settings.width, s_services->settings.height);
  s_services->SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  s_services->SetTextLayout(s_flags, s_wrap);
  s_services->Log("test: printed %d\n", s_services->PrintText(s_font, s_x, s_y, "%s", text ? text : ""));
}

ModuleRecord* KP_GetInterface(void) {
  memset(&s_record, 0, sizeof s_record);
  strcpy(s_record.name, "text test");
  s_record.version = 1.0f;
  s_record.settings.width = 320;
  s_record.settings.height = 120;
  s_record.settings.bitsPerPixel = 32;
  s_record.settings.windowed = 1;
  s_record.settings.sampleRate = 22050;
  s_record.settings.channelCount = 8;
  s_record.Init = Init;
  s_record.Shutdown = Shutdown;
  s_record.Update = Update;
  return &s_record;
}
