// The demo's music maker: renders one segment of the demo's two pieces as a 16-bit stereo 44100 Hz WAV with
// the canonical 44-byte header. Every segment lasts 8 beats at 120 beats per minute (4 seconds) and holds two
// chords, so that segments of both pieces line up beat for beat and chord for chord.
//
//   demo_synth <calm|drive>_<a|b|c> <out.wav>
//
// Deterministic: the noise comes from a fixed-seed generator, so every build writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kBeatFrames = kRate / 2;  // 120 beats per minute
constexpr int kBeats = 8;
constexpr int kFrames = kBeatFrames * kBeats;
constexpr double kPi = 3.14159265358979323846;

struct Mix {
  std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
  void Add(int frame, float value, float pan) {  // pan -1 (left) .. 1 (right)
    if (frame < 0 || frame >= kFrames) return;
    left[static_cast<size_t>(frame)] += value * (1.0f - pan) * 0.5f;
    right[static_cast<size_t>(frame)] += value * (1.0f + pan) * 0.5f;
  }
};

double Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

uint32_t g_noise = 0x1234567u;
float Noise() {
  g_noise = g_noise * 1664525u + 1013904223u;
  return static_cast<float>(g_noise >> 8) / 8388608.0f - 1.0f;
}

// Attack-sustain-release envelope over a note of `length` frames.
float Envelope(int i, int length, int attack, int release) {
  if (i < attack) return static_cast<float>(i) / static_cast<float>(attack);
  if (i > length - release) return std::max(0.0f, static_cast<float>(length - i) / static_cast<float>(release));
  return 1.0f;
}

// A soft pad: sine with a little second harmonic, slightly detuned between the ears.
void Pad(Mix& mix, int start, int length, int midi, float level) {
  const double f = Hz(midi);
  for (int i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const float env = Envelope(i, length, kRate / 4, kRate / 3) * level;
    const float l = static_cast<float>(std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t));
    const float r = static_cast<float>(std::sin(2 * kPi * f * 1.003 * t) + 0.25 * std::sin(4 * kPi * f * 1.003 * t));
    mix.Add(start + i, l * env, -1.0f);
    mix.Add(start + i, r * env, 1.0f);
  }
}

// A plucked tone: triangle wave with an exponential decay.
void Pluck(Mix& mix, int start, int length, int midi, float level, float pan) {
  const double f = Hz(midi);
  for (int i = 0; i < length; ++i) {
    const double phase = std::fmod(f * i / kRate, 1.0);
    const float tri = static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
    const float env = std::exp(-6.0f * static_cast<float>(i) / kRate) * Envelope(i, length, 60, 400);
    mix.Add(start + i, tri * env * level, pan);
  }
}

// A bass note: a few saw harmonics with a quick decay.
void Bass(Mix& mix, int start, int length, int midi, float level) {
  const double f = Hz(midi);
  for (int i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (int h = 1; h <= 6; ++h) v += std::sin(2 * kPi * f * h * t) / h;
    const float env = std::exp(-4.0f * static_cast<float>(i) / kRate) * Envelope(i, length, 40, 300);
    mix.Add(start + i, static_cast<float>(v) * 0.6f * env * level, 0.0f);
  }
}

void Kick(Mix& mix, int start, float level) {
  const int length = kRate / 5;
  double phase = 0;
  for (int i = 0; i < length; ++i) {
    const double f = 45.0 + 90.0 * std::exp(-30.0 * i / kRate);
    phase += 2 * kPi * f / kRate;
    const float env = std::exp(-12.0f * static_cast<float>(i) / kRate);
    mix.Add(start + i, static_cast<float>(std::sin(phase)) * env * level, 0.0f);
  }
}

void Hat(Mix& mix, int start, float level, float pan) {
  const int length = kRate / 25;
  float previous = 0;
  for (int i = 0; i < length; ++i) {
    const float n = Noise();
    const float high = n - previous;  // a crude high-pass
    previous = n;
    const float env = std::exp(-90.0f * static_cast<float>(i) / kRate);
    mix.Add(start + i, high * env * level, pan);
  }
}

void Snare(Mix& mix, int start, float level) {
  const int length = kRate / 6;
  for (int i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const float env = std::exp(-22.0f * static_cast<float>(i) / kRate);
    const float v = 0.6f * Noise() + 0.5f * static_cast<float>(std::sin(2 * kPi * 185.0 * t));
    mix.Add(start + i, v * env * level, 0.1f);
  }
}

struct Chord {
  int notes[3];
};

// The two chords of each segment letter; all three segments lead back to the first.
bool ChordsOf(char letter, Chord out[2]) {
  switch (letter) {
    case 'a':
      out[0] = {{60, 64, 67}};
      out[1] = {{57, 60, 64}};
      return true;  // C, A minor
    case 'b':
      out[0] = {{53, 57, 60}};
      out[1] = {{55, 59, 62}};
      return true;  // F, G
    case 'c':
      out[0] = {{52, 55, 59}};
      out[1] = {{55, 59, 62}};
      return true;  // E minor, G
    default:
      return false;
  }
}

void Calm(Mix& mix, const Chord chords[2]) {
  for (int c = 0; c < 2; ++c) {
    const int start = c * 4 * kBeatFrames;
    for (int n : chords[c].notes) Pad(mix, start, 4 * kBeatFrames, n, 0.11f);
    // Arpeggio in eighths, an octave up, swaying between the ears.
    for (int e = 0; e < 8; ++e) {
      const int note = chords[c].notes[e % 3] + 12 + (e == 7 ? 12 : 0);
      Pluck(mix, start + e * kBeatFrames / 2, kBeatFrames / 2, note, 0.22f, e % 2 == 0 ? -0.5f : 0.5f);
    }
  }
}

void Drive(Mix& mix, const Chord chords[2]) {
  for (int c = 0; c < 2; ++c) {
    const int start = c * 4 * kBeatFrames;
    for (int n : chords[c].notes) Pad(mix, start, 4 * kBeatFrames, n, 0.05f);
    const int root = chords[c].notes[0] - 24;
    for (int e = 0; e < 8; ++e) Bass(mix, start + e * kBeatFrames / 2, kBeatFrames / 2, root + (e % 2) * 12, 0.32f);
    for (int s = 0; s < 16; ++s) {  // sixteenth-note lead
      const int note = chords[c].notes[(s * 2) % 3] + 24;
      Pluck(mix, start + s * kBeatFrames / 4, kBeatFrames / 4, note, s % 4 == 0 ? 0.16f : 0.09f, 0.3f);
    }
  }
  for (int b = 0; b < kBeats; ++b) {
    Kick(mix, b * kBeatFrames, 0.75f);
    if (b % 2 == 1) Snare(mix, b * kBeatFrames, 0.35f);
    Hat(mix, b * kBeatFrames + kBeatFrames / 2, 0.25f, -0.4f);
  }
}

void Put16(std::FILE* f, uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE* f, uint32_t v) {
  Put16(f, static_cast<uint16_t>(v));
  Put16(f, static_cast<uint16_t>(v >> 16));
}

bool WriteWav(const char* path, const Mix& mix) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const uint32_t dataBytes = kFrames * 4;
  std::fwrite("RIFF", 1, 4, f);
  Put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);  // format chunk size
  Put16(f, 1);   // PCM
  Put16(f, 2);   // channels
  Put32(f, kRate);
  Put32(f, kRate * 4);  // bytes per second
  Put16(f, 4);          // block
  Put16(f, 16);         // bits
  std::fwrite("data", 1, 4, f);
  Put32(f, dataBytes);
  for (int i = 0; i < kFrames; ++i)
    for (float v : {mix.left[static_cast<size_t>(i)], mix.right[static_cast<size_t>(i)]}) {
      const float clipped = std::max(-1.0f, std::min(1.0f, v));
      Put16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(clipped * 32767.0f))));
    }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: demo_synth <calm|drive>_<a|b|c> <out.wav>\n");
    return 2;
  }
  const std::string piece = argv[1];
  Chord chords[2];
  const size_t bar = piece.find('_');
  if (bar == std::string::npos || bar + 2 != piece.size() || !ChordsOf(piece[bar + 1], chords)) {
    std::fprintf(stderr, "demo_synth: unknown segment '%s'\n", argv[1]);
    return 2;
  }
  Mix mix;
  const std::string name = piece.substr(0, bar);
  if (name == "calm") {
    Calm(mix, chords);
  } else if (name == "drive") {
    g_noise ^= static_cast<uint32_t>(piece[bar + 1]);  // a different, fixed noise per segment
    Drive(mix, chords);
  } else {
    std::fprintf(stderr, "demo_synth: unknown piece '%s'\n", name.c_str());
    return 2;
  }
  if (!WriteWav(argv[2], mix)) {
    std::fprintf(stderr, "demo_synth: cannot write '%s'\n", argv[2]);
    return 1;
  }
  return 0;
}
