"""Measures the product's classifier, through qel-classify, on clips of one split: on the sources of
packages that are partly trained on, and on each package that is held out whole."""

import functools
import subprocess
import tempfile
import zlib

import numpy as np
from scipy.io import wavfile

import corpus
import scenes

PROGRAMS = corpus.ROOT / "build/release/bin"
RATES = [48000, 44100, 32000]  # In the order of the models.
SEED = 2
CLIPS_PER_CLASS = 600
CLIPS_PER_PACKAGE = 300
CONDITIONS = {"As recorded": False, "Altered": True}
# The kinds of recording that make each class.
KINDS = {
    "speech": {"speech", "syllables"},
    "music": {"music"},
    "effects": {"events", "ambience"},
}


def classify(samples, rate, *options):
    """The fields that qel-classify prints for the samples, by name."""
    with tempfile.NamedTemporaryFile(suffix=".wav") as file:
        wavfile.write(file.name, rate, samples)
        line = subprocess.check_output([PROGRAMS / "qel-classify", *options, file.name], text=True)
    return dict(field.split("=") for field in line.split()[:-1])


def decisions(samples, rate):
    """How many each class won. With fewer than 100 decisions, the printed shares tell exactly."""
    fields = classify(samples, rate)
    return [round(float(fields[name]) * int(fields["decisions"])) for name in scenes.CLASSES]


def measure_clip(library_key, altered, label, number):
    """[rate][winner]"""
    split, package, held_out = library_key
    seed = [SEED, scenes.CLASSES.index(label), number] + (
        [zlib.crc32(package.encode())] if package else []
    )
    rng = np.random.default_rng(seed)
    library = corpus.library((split,), package, held_out)
    clip = scenes.Maker(library, rng, altered, synthetic=False).clip(label)
    return [decisions(clip.samples(rate), rate) for rate in RATES]


def wins(pool, library_key, altered, label, clips):
    """[rate][winner], summed over the clips."""
    measure = functools.partial(measure_clip, library_key, altered, label)
    return np.sum(pool.map(measure, range(clips)), axis=0)


def row(title, label, rate, counts):
    cells = [
        f"**{share:.1f}**" if winner == label else f"{share:.1f}"
        for winner, share in zip(scenes.CLASSES, 100 * counts / counts.sum())
    ]
    return f"| {title} | {rate} | {' | '.join(cells)} |"


def header(title):
    return [f"| {title} | Hz | {' | '.join(scenes.CLASSES)} |", "|---|" + "--:|" * 5]


def confusion_table(pool, split, title, altered):
    """The sources of the split in the packages that are partly trained on."""
    lines = header(title)
    for label in scenes.CLASSES:
        counts = wins(pool, (split, None, False), altered, label, CLIPS_PER_CLASS)
        lines += [row(label, label, rate, per_rate) for rate, per_rate in zip(RATES, counts)]
    return "\n".join(lines)


def held_out_tables(pool, split):
    """Each held-out package as recorded, class by class; then each class over its packages, every
    package counting alike, and noise from the generator."""
    package_lines, shares = header("Package, class"), {}
    for package in sorted(corpus.HELD_OUT_PACKAGES[split]):
        kinds = corpus.library((split,), package, True).kinds()
        for label, wanted in KINDS.items():
            if not kinds & wanted:
                continue
            counts = wins(pool, (split, package, True), False, label, CLIPS_PER_PACKAGE)
            title = f"{package}, {label}"
            package_lines += [row(title, label, rate, each) for rate, each in zip(RATES, counts)]
            shares.setdefault(label, []).append(counts / counts.sum(axis=1, keepdims=True))
    noise = wins(pool, (split, None, False), False, "noise", CLIPS_PER_CLASS)
    shares["noise"] = [noise / noise.sum(axis=1, keepdims=True)]
    class_lines = header("Held out, class")
    for label in scenes.CLASSES:
        mean = np.mean(shares[label], axis=0)
        class_lines += [row(label, label, rate, each) for rate, each in zip(RATES, mean)]
    return "\n".join(class_lines) + "\n\n" + "\n".join(package_lines)


def report(pool, split):
    """The confusion matrices in per cent, and the steering, as Markdown."""
    tables = [confusion_table(pool, split, *condition) for condition in CONDITIONS.items()]
    return "\n\n".join([held_out_tables(pool, split), *tables, steering_table(pool, split)])


# What the stages get on programmes of ten minutes, each of 6-second pieces from the split's
# sources in the packages that are partly trained on: the layers and their levels in dB.
PROGRAMMES = {
    "speech": [("speech", 0)],
    "speech, music 12 dB below": [("speech", 0), ("music", -12)],
    "speech, effects 8 dB below": [("speech", 0), ("effects", -8)],
    "music": [("music", 0)],
    "music, effects 3 dB below": [("music", 0), ("effects", -3)],
    "effects": [("effects", 0)],
    "noise": [("noise", 0)],
}
PIECES = 100
PROGRAMME_RATE = 48000
PROGRAMME_LEVEL_DB = -26
STEERING = ["leveler", "tqa", "dialog", "compressor", "virtualizer", "mixed"]


def programme_piece(split, name, number):
    rng = np.random.default_rng([SEED, 7, zlib.crc32(name.encode()), number])
    maker = scenes.Maker(corpus.library((split,), None, False), rng, False, synthetic=False)
    spectrum = sum(getattr(maker, label)() * scenes.gain(db) for label, db in PROGRAMMES[name])
    stereo = np.full(2, np.sqrt(0.5), np.float32)
    clip = scenes.Clip(spectrum.astype(np.complex64), scenes.PLAIN, PROGRAMME_LEVEL_DB, stereo)
    return clip.samples(PROGRAMME_RATE)


def steering_table(pool, split):
    """The stages' steering values on average, as Markdown."""
    lines = ["| Programme | " + " | ".join(STEERING) + " |", "|---|" + "--:|" * len(STEERING)]
    for name in PROGRAMMES:
        pieces = pool.map(functools.partial(programme_piece, split, name), range(PIECES))
        values = classify(np.concatenate(pieces), PROGRAMME_RATE, "--steering")
        lines.append(f"| {name} | " + " | ".join(values[key] for key in STEERING) + " |")
    return "\n".join(lines)
