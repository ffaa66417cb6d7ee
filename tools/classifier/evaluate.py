"""Measures the product's classifier, through qel-classify, on clips of one split."""

import functools
import subprocess
import tempfile

import numpy as np
from scipy.io import wavfile

import corpus
import scenes

PROGRAMS = corpus.ROOT / "build/release/bin"
RATES = [48000, 44100, 32000]  # In the order of the models.
SEED = 2
CLIPS_PER_CLASS = 600
CONDITIONS = {"As recorded": False, "Altered": True}


def decisions(samples, rate):
    """How many each class won. With fewer than 100 decisions, the printed shares tell exactly."""
    with tempfile.NamedTemporaryFile(suffix=".wav") as file:
        wavfile.write(file.name, rate, samples)
        line = subprocess.check_output([PROGRAMS / "qel-classify", file.name], text=True)
    fields = dict(field.split("=") for field in line.split()[:5])
    return [round(float(fields[name]) * int(fields["decisions"])) for name in scenes.CLASSES]


def measure_clip(split, altered, label, number):
    """[rate][winner]"""
    rng = np.random.default_rng([SEED, scenes.CLASSES.index(label), number])
    clip = scenes.Maker(corpus.library((split,)), rng, altered, synthetic=False).clip(label)
    return [decisions(clip.samples(rate), rate) for rate in RATES]


def confusion_table(pool, split, title, altered):
    lines = [f"| {title} | Hz | {' | '.join(scenes.CLASSES)} |", "|---|" + "--:|" * 5]
    for label in scenes.CLASSES:
        measure = functools.partial(measure_clip, split, altered, label)
        for rate, wins in zip(RATES, np.sum(pool.map(measure, range(CLIPS_PER_CLASS)), axis=0)):
            cells = [
                f"**{share:.1f}**" if winner == label else f"{share:.1f}"
                for winner, share in zip(scenes.CLASSES, 100 * wins / wins.sum())
            ]
            lines.append(f"| {label} | {rate} | {' | '.join(cells)} |")
    return "\n".join(lines)


def report(pool, split):
    """The confusion matrices in per cent, as Markdown."""
    return "\n\n".join(confusion_table(pool, split, *condition) for condition in CONDITIONS.items())
