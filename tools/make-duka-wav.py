#!/usr/bin/env python3
"""Writes resources/duka.wav, the alert sound: a soft two-note chime, "du" then "ka".

Standard library only. The output is the same on every run, so the committed file can be checked
against this script:  tools/make-duka-wav.py [output]   (default: resources/duka.wav)
"""

import math
import os
import struct
import sys
import wave

RATE = 44_100  # samples per second, mono, 16-bit
LENGTH = 0.6  # seconds
PEAK = 0.55  # loudest sample as a fraction of full scale

# (start in seconds, frequency in Hz, loudness): G5 then the C6 above it, a rising fourth.
NOTES = [(0.00, 783.99, 0.85), (0.15, 1046.50, 1.00)]
# Partials of a small bell: (frequency ratio, loudness, decay per second).
PARTIALS = [(1.0, 1.00, 7.0), (2.0, 0.30, 11.0), (3.0, 0.10, 16.0)]
ATTACK = 0.006  # seconds, so the note starts without a click
FADE_OUT = 0.08  # seconds, so the file ends at silence


def note_sample(t, frequency, loudness):
    if t < 0:
        return 0.0
    attack = min(t / ATTACK, 1.0)
    tone = sum(level * math.exp(-decay * t) * math.sin(2 * math.pi * frequency * ratio * t)
               for ratio, level, decay in PARTIALS)
    return loudness * attack * tone


def sample(n):
    t = n / RATE
    value = sum(note_sample(t - start, frequency, loudness) for start, frequency, loudness in NOTES)
    remaining = LENGTH - t
    if remaining < FADE_OUT:
        value *= max(remaining, 0.0) / FADE_OUT
    return value


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "duka.wav")
    values = [sample(n) for n in range(int(RATE * LENGTH))]
    scale = PEAK * 32767 / max(abs(v) for v in values)
    frames = b"".join(struct.pack("<h", round(v * scale)) for v in values)
    with wave.open(output, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


if __name__ == "__main__":
    main()
