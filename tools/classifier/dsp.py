"""What the makers of scenes share. A scene is put together as a spectrum, in which filtering,
reverberation and a change of rate or speed are all cheap."""

import numpy as np
from scipy import fft

from corpus import RATE

SECONDS = 6
LENGTH = SECONDS * RATE
TIME = np.arange(LENGTH, dtype=np.float32) / RATE
HZ = np.arange(LENGTH // 2 + 1, dtype=np.float32) / SECONDS
OCTAVES = np.log2(np.maximum(HZ, 15) / 1000)  # From 1 kHz.


def gain(db):
    return np.exp(db * (np.log(10) / 20))


def log_uniform(rng, low, high):
    return float(np.exp(rng.uniform(np.log(low), np.log(high))))


def rms(samples):
    return float(np.sqrt(np.mean(np.square(samples, dtype=np.float32)))) + 1e-20


def unit(values):
    """Samples or a spectrum, scaled to a mean power of 1."""
    return values / rms(np.abs(values))


def white(rng, length=LENGTH):
    return rng.standard_normal(length, dtype=np.float32)


def white_spectrum(rng):
    return white(rng, 2 * len(HZ)).view(np.complex64)


def spectrum_of(samples):
    """More samples than LENGTH are played faster to fit, and fewer slower."""
    spectrum = np.zeros(len(HZ), np.complex64)
    own = fft.rfft(samples.astype(np.float32))[: len(HZ)]
    spectrum[1 : len(own)] = own[1:]
    return spectrum


def samples_of(spectrum, rate=RATE):
    return fft.irfft(spectrum[: SECONDS * rate // 2 + 1], SECONDS * rate)


def low_pass(hz, order):
    return 1 / np.sqrt(1 + np.exp2(np.minimum(2 * order * (OCTAVES - np.log2(hz / 1000)), 100)))


def high_pass(hz, order):
    return 1 / np.sqrt(1 + np.exp2(np.minimum(2 * order * (np.log2(hz / 1000) - OCTAVES), 100)))


def tone_colour(rng, tilt_db, ripple_db, points=11):
    """A gain curve with a tilt per octave, and random bumps over the ten octaves."""
    knots = np.linspace(-5.5, 4.5, points)
    db = tilt_db * knots + rng.normal(0, ripple_db, points)
    return gain(np.interp(OCTAVES, knots, db).astype(np.float32))


def wander(rng, per_second, length=LENGTH):
    """A random line of about unit deviation that turns so often."""
    points = int(per_second * length / RATE) + 2
    coarse = np.interp(
        np.linspace(0, points - 1, length // 16 + 1), np.arange(points), rng.standard_normal(points)
    )
    return np.repeat(coarse.astype(np.float32), 16)[:length]


def gate(length, attack_seconds, release_seconds):
    time = TIME[:length]
    return np.minimum(np.minimum(time / attack_seconds, time[::-1] / release_seconds), 1)


def add_at(track, start, sound):
    """Mixes `sound` in from sample `start` on, as far as it lies inside the track."""
    sound = sound[max(-start, 0) : max(len(track) - start, 0)]
    track[max(start, 0) : max(start, 0) + len(sound)] += sound
