/* Comet Garden, the demo game: sound effects with pan, volume and pitch, the engine hum, and dynamic music
   made of segments, switched by cut, crossfade, synced crossfade or at the end of a segment. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "demo.h"

#define PIECE_COUNT 2
#define PIECE_SEGMENTS 3
#define MUSIC_VOLUME 0.8f

/* Each piece is a list of segments of the same length, key and tempo, so that a synced crossfade lands on
   the beat. The last segment of each is an Ogg file streamed while it plays; the others are WAV files. */
typedef struct Piece {
  const char* name;
  const char* files[PIECE_SEGMENTS];
  Sample* sample; /* the dynamic sample we compose */
} Piece;

static Piece s_pieces[PIECE_COUNT] = {
    {"calm", {"data/calm_a.wav", "data/calm_b.wav", "data/calm_c.ogg"}, NULL},
    {"drive", {"data/drive_a.wav", "data/drive_b.wav", "data/drive_c.ogg"}, NULL},
};

/* Compose a dynamic sample: an empty named record from the mixer, filled with the segment list. */
static Sample* ComposePiece(AudioInterface* audio, Piece* piece) {
  char name[32];
  snprintf(name, sizeof name, "music:%s", piece->name);
  Sample* dynamic = audio->ZAXO_LoadSample(name, LOAD_NULL);
  if (dynamic->type == SAMPLE_DYNAMIC) return dynamic; /* composed before */
  if (dynamic->type != SAMPLE_NULL) return NULL;
  int count = 0;
  for (int i = 0; i < PIECE_SEGMENTS; ++i) {
    const int streamed = strstr(piece->files[i], ".ogg") != NULL;
    Sample* segment = audio->ZAXO_LoadSample(piece->files[i], streamed ? LOAD_STREAM : LOAD_DECODE);
    if (segment->type != SAMPLE_PCM && segment->type != SAMPLE_STREAMED) continue; /* missing file: skip it */
    if (count > 0 && (segment->channels != dynamic->channels || segment->rate != dynamic->rate)) continue;
    dynamic->channels = segment->channels;
    dynamic->rate = segment->rate;
    dynamic->segments[count++] = segment;
  }
  if (count == 0) return NULL;
  dynamic->segmentCount = count;
  dynamic->type = SAMPLE_DYNAMIC;
  return dynamic;
}

/* Start a piece afresh: at start, and when nothing plays any more. */
static void StartMusic(int piece) {
  Demo* d = &g_demo;
  d->musicPiece = piece;
  d->musicId = 0;
  if (s_pieces[piece].sample != NULL)
    d->musicId = d->audio->ZAXO_PlaySample(s_pieces[piece].sample, MUSIC_VOLUME, 0.0f, 0);
  if (d->musicId > 0)
    d->kbz->Log("demo: music %s started on id %d\n", s_pieces[piece].name, d->musicId);
  else
    d->kbz->Log("demo: music %s is silent (no sound device or no free stereo channel)\n", s_pieces[piece].name);
}

void Sound_Init(void) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  d->a.pickup = k->CacheSound("data/pickup.wav");
  d->a.bump = k->CacheSound("data/bump.wav");
  d->a.burst = k->CacheSound("data/burst.ogg");
  d->a.click = k->CacheSound("data/click.wav");
  d->a.hum = k->CacheSound("data/hum.wav");
  d->volume = 1.0f;
  if (d->audio == NULL) return;
  for (int i = 0; i < PIECE_COUNT; ++i) s_pieces[i].sample = ComposePiece(d->audio, &s_pieces[i]);
  StartMusic(0);
}

/* A one-shot effect panned by its screen position, with a volume and a pitch factor. */
void Sound_Effect(SoundEntry* sound, float screenX, float volume, float pitch) {
  Demo* d = &g_demo;
  float pan = (screenX - SCREEN_W / 2) / (SCREEN_W / 2);
  pan = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
  const int id = d->kbz->StartSound(sound, volume, pan);
  if (id > 0 && pitch != 1.0f && d->audio != NULL) d->audio->ZAXO_SetFrequency(id, pitch);
}

/* The engine hum: a looping sound that follows the ship's speed and side of the screen. */
void Sound_Update(float seconds) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  (void)seconds;
  if (d->humId > 0 && !k->IsSoundActive(d->humId)) d->humId = 0;
  const float speed = sqrtf(d->shipVX * d->shipVX + d->shipVY * d->shipVY);
  const int wanted = !k->settings.consoleOpen && (d->thrusting || speed > 40.0f);
  if (wanted && d->humId == 0) {
    d->humId = k->StartSound(d->a.hum, 0.0f, 0.0f);
    if (d->humId > 0) k->SetSoundLoop(d->humId, true);
  } else if (!wanted && d->humId > 0) {
    k->StopSound(d->humId);
    d->humId = 0;
  }
  if (d->humId > 0) {
    k->SetSoundVolume(d->humId, 0.45f + 0.3f * speed / 330.0f);
    if (d->audio != NULL) {
      d->audio->ZAXO_SetPan(d->humId, (d->shipX - d->camX - SCREEN_W / 2) / (SCREEN_W / 2));
      d->audio->ZAXO_SetFrequency(d->humId, 0.8f + 0.5f * speed / 330.0f);
    }
  }
}

int Sound_FindPiece(const char* name) {
  for (int i = 0; i < PIECE_COUNT; ++i)
    if (strcmp(name, s_pieces[i].name) == 0) return i;
  return -1;
}

const char* Sound_PieceName(int piece) { return piece >= 0 && piece < PIECE_COUNT ? s_pieces[piece].name : "?"; }

/* Move the music to another piece. Returns 1 when the mixer took the switch. */
int Sound_SwitchMusic(int piece, int transition, const char* how) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  char text[96];
  if (piece < 0 || piece >= PIECE_COUNT || d->audio == NULL || s_pieces[piece].sample == NULL) {
    k->Log("demo: no music to switch to\n");
    return 0;
  }
  if (d->musicId == 0 || d->audio->ZAXO_GetChannelState(d->musicId) == 0) {
    /* Nothing playing (the mixer is off, or the music was stopped): start the piece afresh. */
    StartMusic(piece);
    return d->musicId > 0;
  }
  /* The caller's id follows the new music after a cut or a crossfade; a queued switch changes the list the
     channel moves to at the end of its segment. */
  d->audio->ZAXO_DynSwitchSample(d->musicId, s_pieces[piece].sample, 0, transition);
  const Sample* now = d->audio->ZAXO_GetChannelSample(d->musicId);
  const int taken = now == s_pieces[piece].sample;
  if (taken) d->musicPiece = piece;
  k->Log("demo: music %s (%s) %s, id %d plays '%s'\n", s_pieces[piece].name, how, taken ? "switched" : "refused",
         d->musicId, now != NULL && now->name != NULL ? now->name : "nothing");
  snprintf(text, sizeof text, "%s: %s", how, s_pieces[piece].name);
  Game_Message(text);
  return taken;
}

void Sound_SetVolume(float volume) {
  Demo* d = &g_demo;
  volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
  d->volume = volume;
  d->kbz->SetMasterVolume(volume);
  const float now = d->audio != NULL ? d->audio->ZAXO_GetMasterVolume() : volume;
  d->kbz->Log("demo: master volume %.2f\n", (double)now);
}
