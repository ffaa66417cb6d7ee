"""Synthetic speakers, who add voices and languages to the few that are recorded."""

import subprocess
import zlib

import numpy as np

FLITE_VOICES = ["awb", "kal16", "rms", "slt"]
# Festival's voices, each with the script it reads and the bandwidth that it has, in Hz, measured.
FESTIVAL_VOICES = {
    "czech_dita": ("latin", 11000),
    "czech_krb": ("latin", 11000),
    "czech_machac": ("latin", 11000),
    "czech_ph": ("latin", 14000),
    "suo_fi_lj_diphone": ("latin", 10500),
    "hy_fi_mv_diphone": ("latin", 4300),
    "upc_ca_ona_hts": ("latin", 7000),
    "hindi_NSK_diphone": ("devanagari", 8000),
    "marathi_NSK_diphone": ("devanagari", 8000),
    "telugu_NSK_diphone": ("telugu", 8000),
    "msu_ru_nsh_clunits": ("cyrillic", 7000),
    "kal_diphone": ("latin", 7500),
    "ked_diphone": ("latin", 7500),
    "cmu_us_slt_arctic_hts": ("latin", 14000),
}
# Each voice with its bandwidth in Hz.
VOICES = (
    {"espeak": 10000}
    | {f"flite-{voice}": 7500 for voice in FLITE_VOICES}
    | {f"festival-{voice}": hz for voice, (_, hz) in FESTIVAL_VOICES.items()}
)

LANGUAGES = "en en-us de fr es it pt nl sv pl fi hu tr ro id sw vi cy".split()
VARIANTS = "m1 m2 m3 m4 m5 m6 m7 f1 f2 f3 f4 f5 klatt klatt2 klatt3".split()
ONSETS = "b d f g h k l m n p r s t v w j z st tr pl sh ch br th m n l t d".split() + [""] * 4
VOWELS = "a e i o u a e i o ai ou ee".split()
CODAS = "n s t r l m k nd ng".split() + [""] * 10
# Syllables of the other scripts: a consonant with a vowel sign, and now and then a nasal.
SCRIPTS = {
    "latin": (ONSETS, VOWELS, CODAS),
    "cyrillic": (
        list("бвгджзклмнпрстфхцчш") + ["ст", "пр", "тр", ""],
        list("аеиоуыяю"),
        list("нмлрйтк") + [""] * 10,
    ),
    "devanagari": (
        list("कखगचजटडतदनपबमयरलवसह"),
        ["", "ा", "ि", "ी", "ु", "ू", "े", "ै", "ो", "ौ"],
        ["ं"] + [""] * 6,
    ),
    "telugu": (
        list("కగచజటడతదనపబమయరలవసహ"),
        ["", "ా", "ి", "ీ", "ు", "ూ", "ె", "ే", "ొ", "ో"],
        ["ం"] + [""] * 6,
    ),
}


def sentence(rng, script="latin"):
    """Made-up words, which every language can pronounce in its own way."""
    onsets, vowels, codas = SCRIPTS[script]

    def word():
        syllables = rng.choice([1, 1, 2, 2, 3])
        return "".join(
            rng.choice(onsets) + rng.choice(vowels) + rng.choice(codas) for _ in range(syllables)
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


def festival_command(rng, path, voice):
    """Reads its text from a file beside `path`, in the voice's script, at a random pace."""
    script, _ = FESTIVAL_VOICES[voice]
    text = path.with_suffix(".txt")
    text.write_text(" ".join(sentence(rng, script) for _ in range(3)) + "\n", encoding="utf-8")
    stretch = rng.uniform(0.85, 1.2)
    return [
        "text2wave",
        "-eval",
        f"(begin (voice_{voice}) (Parameter.set 'Duration_Stretch {stretch:.2f}))",
        text,
        "-o",
        path,
    ]


COMMANDS = {
    "espeak": lambda rng, path, _: espeak_command(rng, path),
    "flite": flite_command,
    "festival": festival_command,
}


def speak(name, folder):
    """Writes utterances of one of VOICES into `folder`, and returns their paths."""
    rng = np.random.default_rng(zlib.crc32(name.encode()))
    engine, _, voice = name.partition("-")
    paths = [folder / f"{i}.wav" for i in range(500 if engine == "espeak" else 50)]
    for path in paths:
        subprocess.run(COMMANDS[engine](rng, path, voice), check=True, capture_output=True)
    return paths
