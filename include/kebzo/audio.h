/* The ZAXO audio mixer interface: the Sample record, load flags, transitions and the operation table. */
#ifndef KEBZO_AUDIO_H
#define KEBZO_AUDIO_H

#include "base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sample types. */
#define SAMPLE_NULL 0     /* no data: an empty record, a failed load */
#define SAMPLE_PCM 1      /* data holds 16-bit PCM */
#define SAMPLE_STREAMED 2 /* data holds a whole Ogg Vorbis file, decoded while playing */
#define SAMPLE_DYNAMIC 3  /* a list of segments played one after another */

/* ZAXO_LoadSample flags. */
#define LOAD_STREAM 1 /* always stream an Ogg file */
#define LOAD_DECODE 4 /* never stream automatically */
#define LOAD_NULL 8   /* make an empty named record; no file is opened */

/* ZAXO_PlaySample flags. */
#define PLAY_LOOP 1

/* ZAXO_DynSwitchSample transitions; none of CUT, SLOW_FADE, FADE queues the switch to the segment's end. */
#define TRANS_CUT 0x04       /* switch at once on the caller's id */
#define TRANS_FADE 0x08      /* crossfade: new in over 1 s; old holds 1.3 s, then out over 1 s */
#define TRANS_SLOW_FADE 0x20 /* crossfade: new in over 5 s; old holds 6.5 s, then out over 5 s */
#define TRANS_SYNC 0x80      /* with TRANS_FADE: start the new music at the old one's position */

#define SAMPLE_MAX_SEGMENTS 32

typedef struct Sample {
  char* name;        /* heap copy of the path; null marks a free record */
  int32_t instances; /* channels currently playing it */
  int32_t type;      /* SAMPLE_* */
  int32_t loadFlags; /* flags given to ZAXO_LoadSample */
  int32_t channels;  /* 1 or 2 */
  int32_t bits;      /* bits per sample of data: 16 (WAV data of other widths is made 16-bit at load) */
  int32_t rate;      /* sample rate in Hz */
  uint8_t* data;     /* PCM bytes, or the whole Ogg file when streamed */
  int32_t dataBytes; /* bytes at data */
  int32_t pcmBytes;  /* streamed: decoded length in bytes */
  int32_t reserved[5];
  struct Sample* segments[SAMPLE_MAX_SEGMENTS]; /* dynamic: segment samples in playing order */
  int32_t segmentCount;                         /* dynamic: entries of segments in use */
} Sample;

typedef int (*ZAXO_LogCallback)(const char* text);

#define AUDIO_INTERFACE_VERSION 1

/* The audio interface: version 1 followed by 23 operations in this order. Id -1 means every channel to
   SetFrequency, SetVolume, SetPan, SetPaused and StopChannel. */
typedef struct AudioInterface {
  int32_t version;
  bool (*ZAXO_InitAudio)(int rate, int channelCount, int noThread);
  void (*ZAXO_ShutdownAudio)(void);
  void (*ZAXO_SetLogCallback)(ZAXO_LogCallback callback);
  void (*ZAXO_SetMasterVolume)(float volume);
  float (*ZAXO_GetMasterVolume)(void);
  Sample* (*ZAXO_LoadSample)(const char* path, int flags);
  int (*ZAXO_PlaySample)(Sample* sample, float volume, float pan, unsigned flags);
  void (*ZAXO_SetFrequency)(int id, float factor);
  void (*ZAXO_SetVolume)(int id, float volume);
  void (*ZAXO_SetPan)(int id, float pan);
  void (*ZAXO_SetLooping)(int id, int loop);
  void (*ZAXO_SetPaused)(int id, int paused);
  float (*ZAXO_GetFrequency)(int id);
  float (*ZAXO_GetVolume)(int id);
  float (*ZAXO_GetPan)(int id);
  int (*ZAXO_GetLooping)(int id);
  int (*ZAXO_GetPaused)(int id);
  Sample* (*ZAXO_GetChannelSample)(int id);
  int (*ZAXO_GetChannelState)(int id);
  void (*ZAXO_DynSwitchSample)(int id, Sample* sample, int startSegment, int transition);
  void (*ZAXO_StopChannel)(int id);
  void (*ZAXO_Update)(void);
  void (*ZAXO_SetActive)(bool active);
} AudioInterface;

#if KBZ_POINTERS_32
KBZ_STATIC_ASSERT(sizeof(Sample) == 192, "Sample is 192 bytes");
KBZ_STATIC_ASSERT(offsetof(Sample, instances) == 4, "Sample.instances");
KBZ_STATIC_ASSERT(offsetof(Sample, type) == 8, "Sample.type");
KBZ_STATIC_ASSERT(offsetof(Sample, loadFlags) == 12, "Sample.loadFlags");
KBZ_STATIC_ASSERT(offsetof(Sample, channels) == 16, "Sample.channels");
KBZ_STATIC_ASSERT(offsetof(Sample, bits) == 20, "Sample.bits");
KBZ_STATIC_ASSERT(offsetof(Sample, rate) == 24, "Sample.rate");
KBZ_STATIC_ASSERT(offsetof(Sample, data) == 28, "Sample.data");
KBZ_STATIC_ASSERT(offsetof(Sample, dataBytes) == 32, "Sample.dataBytes");
KBZ_STATIC_ASSERT(offsetof(Sample, pcmBytes) == 36, "Sample.pcmBytes");
KBZ_STATIC_ASSERT(offsetof(Sample, reserved) == 40, "Sample.reserved");
KBZ_STATIC_ASSERT(offsetof(Sample, segments) == 60, "Sample.segments");
KBZ_STATIC_ASSERT(offsetof(Sample, segmentCount) == 188, "Sample.segmentCount");
KBZ_STATIC_ASSERT(sizeof(AudioInterface) == 96, "AudioInterface is 96 bytes");
KBZ_STATIC_ASSERT(offsetof(AudioInterface, ZAXO_InitAudio) == 4, "ZAXO_InitAudio");
KBZ_STATIC_ASSERT(offsetof(AudioInterface, ZAXO_PlaySample) == 28, "ZAXO_PlaySample");
KBZ_STATIC_ASSERT(offsetof(AudioInterface, ZAXO_GetChannelState) == 76, "ZAXO_GetChannelState");
KBZ_STATIC_ASSERT(offsetof(AudioInterface, ZAXO_SetActive) == 92, "ZAXO_SetActive");
#else
KBZ_STATIC_ASSERT(offsetof(AudioInterface, ZAXO_InitAudio) == 8, "operations start at offset 8");
KBZ_STATIC_ASSERT(sizeof(AudioInterface) == 8 + 23 * sizeof(void*), "23 operations");
#endif

#ifdef __cplusplus
}
#endif

#endif
