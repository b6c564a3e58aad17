#!/usr/bin/env python3
"""Measures the capture of tests/win32/sound_test.exe (raw 16-bit stereo at 44100 Hz) against what the
sequence plays: the tones' levels, sides, frequencies and lengths.

The tolerances say what the system's mixer does to the sound: Wine's DirectSound mixes in floating point and
resamples with a filter, so levels hold within 0.5 dB, the volume and pan steps of 6 dB within 0.6 dB (Wine
turns hundredths of a decibel into a factor of 2^(-x/600), 0.500 for 6 dB where 10^(-x/2000) gives 0.501),
frequencies within 1 %, and a tone's length within 25 ms (the mixer starts and stops a buffer on its own
period's edges); a silent side is at least 40 dB down.

A loaded machine may starve the sound server for a moment: it then plays silence and carries on where it
was, so the tone comes out whole but with a gap. Gaps shorter than 400 ms are reported and left out of the
lengths, levels and frequencies; a longer one splits the tone and fails the count.

Usage: check_capture.py CAPTURE.raw   exits 0 when every check holds, 1 otherwise."""
import math
import struct
import sys

RATE = 44100
AMPLITUDE = 16000.0
TONE_RMS = AMPLITUDE / math.sqrt(2.0)
WINDOW = RATE // 500  # 2 ms: a 500 Hz tone still peaks in every window


def db(ratio):
    return 20.0 * math.log10(ratio) if ratio > 0 else -200.0


def main():
    data = open(sys.argv[1], "rb").read()
    count = len(data) // 4
    left = struct.unpack_from("<%dh" % (count * 2), data)[0::2]
    right = struct.unpack_from("<%dh" % (count * 2), data)[1::2]

    # Segments: runs of 2 ms windows where either side is above -30 dB of the tone, joined across gaps
    # shorter than 400 ms (the sequence leaves 800 ms between tones; a tone's own zero crossings never make a
    # silent window).
    loud = []
    for w in range(count // WINDOW):
        a, b = w * WINDOW, (w + 1) * WINDOW
        peak = max(max(abs(v) for v in left[a:b]), max(abs(v) for v in right[a:b]))
        loud.append(peak > AMPLITUDE * 0.03)
    segments = []
    w = 0
    while w < len(loud):
        if not loud[w]:
            w += 1
            continue
        start = w
        while w < len(loud) and loud[w]:
            w += 1
        segments.append([start, w])
    merged = []
    for s in segments:
        if merged and s[0] - merged[-1][1] < 200:
            merged[-1][1] = s[1]
        else:
            merged.append(s)

    failures = []

    def check(ok, text):
        print(("ok   " if ok else "FAIL ") + text)
        if not ok:
            failures.append(text)

    check(len(merged) == 7, "7 tones in the capture (found %d)" % len(merged))
    if len(merged) != 7:
        for ws, we in merged:
            print("  sound from %.3f s to %.3f s" % (ws * WINDOW / RATE, we * WINDOW / RATE))
        return 1

    results = []
    for n, (ws, we) in enumerate(merged, 1):
        # Sample-exact edges: the first and last sample above 3 % of the amplitude on either side.
        a, b = ws * WINDOW, we * WINDOW
        first = next(i for i in range(a, b) if abs(left[i]) > AMPLITUDE * 0.03 or abs(right[i]) > AMPLITUDE * 0.03)
        last = next(i for i in range(b - 1, a - 1, -1)
                    if abs(left[i]) > AMPLITUDE * 0.03 or abs(right[i]) > AMPLITUDE * 0.03)
        length = (last - first + 1) / RATE
        gaps = [g for g in range(ws, we) if not loud[g]]
        if gaps:
            print("note: tone %d has %d ms of silence inside: the output was starved" % (n, 2 * len(gaps)))
        length = (last - first + 1 - len(gaps) * WINDOW) / RATE
        # Level over the loud windows of the middle 80 %; frequency over the longest loud run.
        m0 = first + (last - first) // 10
        m1 = last - (last - first) // 10
        picked = [i for i in range(m0, m1) if loud[i // WINDOW]]
        rms_l = math.sqrt(sum(left[i] * left[i] for i in picked) / len(picked))
        rms_r = math.sqrt(sum(right[i] * right[i] for i in picked) / len(picked))
        side = left if rms_l >= rms_r else right
        runs, run = [], None
        for g in range(ws, we):
            if loud[g] and run is None:
                run = [g, g + 1]
            elif loud[g]:
                run[1] = g + 1
            elif run is not None:
                runs.append(run)
                run = None
        if run is not None:
            runs.append(run)
        r0, r1 = max(runs, key=lambda r: r[1] - r[0])
        c0, c1 = max(m0, r0 * WINDOW + WINDOW), min(m1, r1 * WINDOW - WINDOW)
        crossings = [i for i in range(c0 + 1, c1) if side[i - 1] < 0 <= side[i]]
        hz = (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0]) if len(crossings) > 2 else 0.0
        results.append((length, db(rms_l / TONE_RMS), db(rms_r / TONE_RMS), hz))
        print("tone %d: %.3f s, left %.2f dB, right %.2f dB, %.1f Hz" % (n, length, results[-1][1], results[-1][2], hz))

    def level(n, side, want, tolerance, what):
        got = results[n - 1][1 if side == "left" else 2]
        check(abs(got - want) <= tolerance, "tone %d %s: %s %.2f dB (want %.1f +- %.1f)" % (n, what, side, got, want, tolerance))

    def silent(n, side, what):
        got = results[n - 1][1 if side == "left" else 2]
        check(got < -40.0, "tone %d %s: %s %.1f dB (want below -40)" % (n, what, side, got))

    def tone(n, hz, seconds, tolerance=0.025):
        length, _, _, got = results[n - 1]
        check(abs(got - hz) <= hz * 0.01, "tone %d: %.1f Hz (want %.0f +- 1 %%)" % (n, got, hz))
        check(abs(length - seconds) <= tolerance,
              "tone %d: %.3f s (want %.3f +- %.3f)" % (n, length, seconds, tolerance))

    level(1, "left", 0.0, 0.5, "full level")
    level(1, "right", 0.0, 0.5, "full level")
    tone(1, 1000, 0.5)
    level(2, "left", -6.0, 0.6, "volume -600")
    level(2, "right", -6.0, 0.6, "volume -600")
    tone(2, 1000, 0.5)
    level(3, "left", 0.0, 0.5, "pan -600")
    level(3, "right", -6.0, 0.6, "pan -600")
    tone(3, 1000, 0.5)
    silent(4, "left", "pan +10000")
    level(4, "right", 0.0, 0.5, "pan +10000")
    tone(4, 1000, 0.5)
    level(5, "left", 0.0, 0.5, "stereo, left only")
    silent(5, "right", "stereo, left only")
    tone(5, 1000, 0.5)
    level(6, "left", 0.0, 0.5, "frequency halved")
    level(6, "right", 0.0, 0.5, "frequency halved")
    tone(6, 500, 1.0)
    level(7, "left", 0.0, 0.5, "streamed")
    level(7, "right", 0.0, 0.5, "streamed")
    # The streamed tone: 1.5 s of it, whole (the feeding thread itself counts any overrun of the cursors).
    tone(7, 750, 1.5)

    print("capture: %d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
