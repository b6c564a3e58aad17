#!/usr/bin/env python3
"""Compares two 16-bit PCM WAV captures: the same format and length, and samples that differ by at most
<tolerance>. Prints the largest difference and how many samples differ. Exit status 0 when within."""
import struct
import sys
import wave


def read(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"compare-wav: {path}: not 16-bit PCM")
        frames = w.readframes(w.getnframes())
        return (w.getnchannels(), w.getframerate()), struct.unpack(f"<{len(frames) // 2}h", frames)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: compare-wav.py <a.wav> <b.wav> <tolerance>")
    tolerance = int(sys.argv[3])
    fa, a = read(sys.argv[1])
    fb, b = read(sys.argv[2])
    if fa != fb or len(a) != len(b):
        print(f"cross-check: the captures differ in format or length ({fa}, {len(a)} against {fb}, {len(b)})")
        return 1
    diffs = [abs(x - y) for x, y in zip(a, b) if x != y]
    largest = max(diffs, default=0)
    if not diffs:
        print(f"cross-check: audio captures identical ({len(a)} samples)")
        return 0
    verdict = "within" if largest <= tolerance else "beyond"
    print(f"cross-check: audio captures differ in {len(diffs)} of {len(a)} samples, by at most {largest} "
          f"({verdict} the tolerance {tolerance})")
    return 0 if largest <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
