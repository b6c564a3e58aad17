/* Comet Garden, the demo game: the developer console's commands (help, music, volume, burst, video, quit). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"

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
  k->Log("demo:   quit                         end the game\n");
}

/* A number in the whole word, or fail. */
static int ParseFloat(const char* word, float* out) {
  char* end = NULL;
  const float v = strtof(word, &end);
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
  const int piece = count >= 2 ? Sound_FindPiece(words[1]) : -1;
  if (count != 3 || piece < 0) {
    k->Log("demo: usage: music calm|drive cut|fade|sync|slow|queue\n");
    return;
  }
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
  snprintf(buffer, sizeof buffer, "%s", line != NULL ? line : "");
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
      Game_Burst(d->camX + x, d->camY + y, 80, 0);
      k->Log("demo: burst at %d,%d\n", (int)x, (int)y);
    }
  } else if (strcmp(verb, "video") == 0) {
    Video(count, words);
  } else if (strcmp(verb, "status") == 0) {
    k->Log("demo: score %d, gems %d, hits %d, music %s on id %d, volume %.2f\n", d->score, d->picked, d->hits,
           Sound_PieceName(d->musicPiece), d->musicId, (double)d->volume);
  } else if (strcmp(verb, "quit") == 0) {
    k->Log("demo: quit\n");
    k->RequestQuit();
  } else {
    k->Log("demo: unknown command '%s', try help\n", verb);
  }
}
