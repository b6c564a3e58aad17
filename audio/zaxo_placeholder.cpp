// The mixer (placeholder until the mixer lands): never starts; every operation does nothing.
#include "audio/zaxo.h"

namespace kbz {

namespace {
// Returning false reports that audio never started, so the host gets no working mixer from this
// table.
bool InitAudio(int, int, int) { return false; }
void Nothing() {}
void SetLogCallback(ZAXO_LogCallback) {}
void SetFloat(float) {}
float GetFloat() { return 0.0f; }
Sample g_null;
// Every path, valid or not, gets the address of the one shared empty Sample, so a caller never
// receives null from a load.
Sample* LoadSample(const char*, int) { return &g_null; }
int Play(Sample*, float, float, unsigned) { return 0; }
void SetIdFloat(int, float) {}
void SetIdInt(int, int) {}
float GetIdFloat(int) { return 0.0f; }
// -1 matches what the working getters return for a channel id that is not found.
int GetIdInt(int) { return -1; }
int GetState(int) { return 0; }
Sample* GetSample(int) { return nullptr; }
void Switch(int, Sample*, int, int) {}
void Stop(int) {}
void SetActive(bool) {}
AudioInterface g_interface;
}  // namespace

AudioInterface* ZAXO_GetInterface() {
  // Entries are matched to the table's slots by position: Nothing fills both the shutdown and
  // update slots, SetIdFloat the three per-channel float setters, SetIdInt the looping and paused
  // setters.
  g_interface = AudioInterface{AUDIO_INTERFACE_VERSION, InitAudio, Nothing, SetLogCallback, SetFloat, GetFloat,
                               LoadSample, Play, SetIdFloat, SetIdFloat, SetIdFloat, SetIdInt, SetIdInt,
                               GetIdFloat, GetIdFloat, GetIdFloat, GetIdInt, GetIdInt, GetSample, GetState,
                               Switch, Stop, Nothing, SetActive};
  return &g_interface;
}

}  // namespace kbz
