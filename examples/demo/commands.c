/* Comet Garden, the demo game: the developer console's commands (help, music, volume, burst, video, status, pace, save, quit). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"

/* Commands_Run accepts at most this many words, but it collects one more into words[] so that a
   longer line can be caught and refused rather than silently cut short. */
#define MAX_WORDS 4

static void Help(void) {
  ServicesTable* k = g_demo.kbz;
  k->Log("demo: commands:\n");
  k->Log("demo:   help                         this list\n");
  k->Log("demo:   music calm|drive cut|fade|sync|slow|queue\n");
  k->Log("demo:   volume <0-1>                 master volume\n");
  k->Log("demo:   burst <x> <y>                fireworks at a screen position\n");
  k->Log("demo:   video window|full            switch the display\n");
  k->Log("demo:   status                       score, music and volume\n");
  k->Log("demo:   pace off|vsync|<fps>             frame pacing\n");
  k->Log("demo:   save                         write the status into the player's folder\n");
  k->Log("demo:   quit                         end the game\n");
}

/* Returns 1 when the request reached the host and 0 on bad input or on a host without
   SetFramePacing; only whole numbers from 1 to 1000 count as a cap. */
int Commands_SetPacing(const char* how) {
  Demo* d = &g_demo;
  int mode = -1, hz = 0;
  if (strcmp(how, "off") == 0) {
    mode = KBZ_PACING_NONE;
  } else if (strcmp(how, "vsync") == 0) {
    mode = KBZ_PACING_VSYNC;
  } else {
    char* end = NULL;
    const long n = strtol(how, &end, 10);
    /* end != how refuses an empty or non-numeric word, and *end == 0 refuses trailing text: "60"
       gives a cap of 60, while "60fps" and "0" are refused. */
    if (end != how && *end == 0 && n >= 1 && n <= 1000) {
      mode = KBZ_PACING_CAP;
      hz = (int)n;
    }
  }
  if (mode < 0 || !KBZ_EXT_HAS(d->ext, SetFramePacing)) {
    d->kbz->Log(mode < 0 ? "demo: usage: pace off|vsync|<1-1000>\n" : "demo: this host cannot pace frames\n");
    return 0;
  }
  /* The mode that SetFramePacing reports back indexes this table, so 0, 1 and 2 are logged as off,
     cap and vsync; any other value is logged as "?". */
  static const char* const kModes[] = {"off", "cap", "vsync"};
  const int now = d->ext->SetFramePacing(mode, hz);
  d->kbz->Log("demo: pacing %s\n", now >= 0 && now <= 2 ? kModes[now] : "?");
  return 1;
}

/* The status as a small file in the player's own folder, replaced whole: a crash mid-write leaves the old one. */
static void Save(void) {
  Demo* d = &g_demo;
  char folder[512], path[600], text[160];
  if (!KBZ_EXT_HAS(d->ext, WriteWholeFile)) {
    d->kbz->Log("demo: this host has no save folder\n");
    return;
  }
  /* A negative result means no folder; the file name is appended straight after the folder text,
     with no separator added here. */
  const int n = d->ext->GetUserDir("KEBZO", "Comet Garden", folder, (int32_t)sizeof folder);
  if (n < 0) {
    d->kbz->Log("demo: no save folder\n");
    return;
  }
  snprintf(path, sizeof path, "%sstatus.txt", folder);
  const int length = snprintf(text, sizeof text, "score %d\ngems %d\nhits %d\n", d->score, d->picked, d->hits);
  /* A snprintf result of sizeof text or more means the text was truncated, so nothing is written
     and the failure is logged; WriteWholeFile returning 0 counts as success. */
  const int ok = length > 0 && length < (int)sizeof text && d->ext->WriteWholeFile(path, text, length) == 0;
  d->kbz->Log(ok ? "demo: saved %s\n" : "demo: could not write %s\n", path);
}

/* A number in the whole word, or fail. */
static int ParseFloat(const char* word, float* out) {
  char* end = NULL;
  const float v = strtof(word, &end);
  /* v != v is true only for NaN, so "nan" is refused; infinities are not refused here. */
  if (end == word || *end != 0 || v != v) return 0;
  *out = v;
  return 1;
}

static void Music(int count, char** words) {
  static const struct {
    const char* name;
    int transition;
  } kinds[] = {{"cut", TRANS_CUT},
               {"fade", TRANS_FADE},
               {"sync", TRANS_FADE | TRANS_SYNC},
               {"slow", TRANS_SLOW_FADE},
               {"queue", 0}};
  ServicesTable* k = g_demo.kbz;
  /* The piece is looked up only when there is a second word, so words[1] is never read for a bare
     "music". */
  const int piece = count >= 2 ? Sound_FindPiece(words[1]) : -1;
  if (count != 3 || piece < 0) {
    k->Log("demo: usage: music calm|drive cut|fade|sync|slow|queue\n");
    return;
  }
  /* The transition's name is passed on with its flags; "queue" maps to transition 0. */
  for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i)
    if (strcmp(words[2], kinds[i].name) == 0) {
      Sound_SwitchMusic(piece, kinds[i].transition, kinds[i].name);
      return;
    }
  k->Log("demo: unknown transition '%s' (cut, fade, sync, slow or queue)\n", words[2]);
}

static void Video(int count, char** words) {
  ServicesTable* k = g_demo.kbz;
  if (count != 2 || (strcmp(words[1], "window") != 0 && strcmp(words[1], "full") != 0)) {
    k->Log("demo: usage: video window|full\n");
    return;
  }
  /* Change the live settings, then have the host rebuild the display. */
  k->settings.windowed = strcmp(words[1], "window") == 0;
  k->settings.width = SCREEN_W;
  k->settings.height = SCREEN_H;
  k->settings.bitsPerPixel = 32;
  const bool ok = k->ReInitVideo();
  k->Log("demo: video %s %s\n", words[1], ok ? "ok" : "failed");
}

void Commands_Run(const char* line) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  char buffer[512];
  char* words[MAX_WORDS + 1];
  int count = 0;
  /* The line is copied into a writable buffer, truncated at 511 characters, because the split
     below writes terminators into it; a null line becomes an empty one. */
  snprintf(buffer, sizeof buffer, "%s", line != NULL ? line : "");
  /* Spaces and tabs are overwritten with 0, so each words entry is a terminated string; the loop
     stops after MAX_WORDS + 1 words, so "burst 1 2 3 4" yields 5 and is refused. */
  for (char* p = buffer; *p != 0 && count <= MAX_WORDS;) {
    while (*p == ' ' || *p == '\t') *p++ = 0;
    if (*p == 0) break;
    words[count++] = p;
    while (*p != 0 && *p != ' ' && *p != '\t') ++p;
  }
  if (count == 0) return;
  if (count > MAX_WORDS) {
    k->Log("demo: too many words\n");
    return;
  }
  const char* verb = words[0];
  if (strcmp(verb, "help") == 0) {
    Help();
  } else if (strcmp(verb, "music") == 0) {
    Music(count, words);
  } else if (strcmp(verb, "volume") == 0) {
    float v = 0.0f;
    if (count != 2 || !ParseFloat(words[1], &v) || v < 0.0f || v > 1.0f)
      k->Log("demo: usage: volume <0-1>\n");
    else
      Sound_SetVolume(v);
  } else if (strcmp(verb, "burst") == 0) {
    float x = 0.0f, y = 0.0f;
    if (count != 3 || !ParseFloat(words[1], &x) || !ParseFloat(words[2], &y)) {
      k->Log("demo: usage: burst <x> <y>\n");
    } else {
      /* x and y are screen pixels; adding the camera position turns them into world coordinates,
         and kind 0 asks for 80 sparks. */
      Game_Burst(d->camX + x, d->camY + y, 80, 0);
      k->Log("demo: burst at %d,%d\n", (int)x, (int)y);
    }
  } else if (strcmp(verb, "video") == 0) {
    Video(count, words);
  } else if (strcmp(verb, "status") == 0) {
    k->Log("demo: score %d, gems %d, hits %d, music %s on id %d, volume %.2f\n", d->score, d->picked, d->hits,
           Sound_PieceName(d->musicPiece), d->musicId, (double)d->volume);
  } else if (strcmp(verb, "pace") == 0) {
    if (count != 2)
      k->Log("demo: usage: pace off|vsync|<1-1000>\n");
    else
      Commands_SetPacing(words[1]);
  } else if (strcmp(verb, "save") == 0) {
    Save();
  } else if (strcmp(verb, "quit") == 0) {
    k->Log("demo: quit\n");
    k->RequestQuit();
  } else {
    k->Log("demo: unknown command '%s', try help\n", verb);
  }
}
