"""Synthetic speakers, who add voices and languages to the few that are recorded."""

import subprocess
import zlib

import numpy as np

FLITE_VOICES = ["awb", "kal16", "rms", "slt"]
# Each voice with its bandwidth in Hz.
VOICES = {"espeak": 10000} | {f"flite-{voice}": 7500 for voice in FLITE_VOICES}

LANGUAGES = "en en-us de fr es it pt nl sv pl fi hu tr ro id sw vi cy".split()
VARIANTS = "m1 m2 m3 m4 m5 m6 m7 f1 f2 f3 f4 f5 klatt klatt2 klatt3".split()
ONSETS = "b d f g h k l m n p r s t v w j z st tr pl sh ch br th m n l t d".split() + [""] * 4
VOWELS = "a e i o u a e i o ai ou ee".split()
CODAS = "n s t r l m k nd ng".split() + [""] * 10


def sentence(rng):
    """Made-up words, which every language can pronounce in its own way."""

    def word():
        syllables = rng.choice([1, 1, 2, 2, 3])
        return "".join(
            rng.choice(ONSETS) + rng.choice(VOWELS) + rng.choice(CODAS) for _ in range(syllables)
        )

    return " ".join(word() for _ in range(rng.integers(4, 16))) + rng.choice([".", ".", "?"])


def espeak_command(rng, path):
    voice = f"{rng.choice(LANGUAGES)}+{rng.choice(VARIANTS)}"
    return [
        "espeak-ng",
        "-v",
        voice,
        "-s",
        str(rng.integers(125, 210)),
        "-p",
        str(rng.integers(25, 70)),
        "-w",
        path,
        sentence(rng),
    ]


def flite_command(rng, path, voice):
    text = " ".join(sentence(rng) for _ in range(3))
    return [
        "ffmpeg",
        "-nostdin",
        "-loglevel",
        "error",
        "-f",
        "lavfi",
        "-i",
        f"flite=voice={voice}:text='{text}'",
        path,
    ]


def speak(name, folder):
    """Writes utterances of one of VOICES into `folder`, and returns their paths."""
    rng = np.random.default_rng(zlib.crc32(name.encode()))
    engine, _, voice = name.partition("-")
    paths = [folder / f"{i}.wav" for i in range(500 if engine == "espeak" else 50)]
    for path in paths:
        command = (
            espeak_command(rng, path) if engine == "espeak" else flite_command(rng, path, voice)
        )
        subprocess.run(command, check=True, capture_output=True)
    return paths
