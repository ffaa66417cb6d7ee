"""Synthetic steady noise and hum, and synthetic effects, as spectra or samples of any level."""

import numpy as np
from scipy import signal

import dsp
from dsp import HZ, LENGTH, RATE, SECONDS, TIME, gain, log_uniform


def hiss(rng):
    """The spectrum of steady noise, from blue to brown: plain, or coloured as by a duct."""
    plain = rng.random() < 0.4
    tilt_db = rng.choice([0, -3, -6]) if plain else rng.uniform(-8, 2)
    colour = dsp.tone_colour(rng, tilt_db, 0 if plain else rng.uniform(0, 6), rng.integers(6, 30))
    if rng.random() < 0.15:
        colour *= dsp.low_pass(log_uniform(rng, 150, 3000), rng.integers(1, 5))
    return dsp.white_spectrum(rng) * colour


def hum(rng):
    """The spectrum of mains hum or buzz, or of a machine's whine."""
    mains = rng.random() < 0.8
    fundamental = rng.choice([50, 60, 100, 120]) if mains else log_uniform(rng, 30, 2000)
    numbers = np.arange(1, 1 + int(log_uniform(rng, 1, 80 if mains else 6)))
    levels = numbers ** -rng.uniform(0.3, 2.5) * gain(
        rng.normal(0, rng.uniform(0, 7), len(numbers))
    )
    levels[1::2] *= rng.choice([1, 1, 0.1])
    phases = rng.uniform(0, 2 * np.pi, len(numbers)) * rng.choice([0, 1])
    spectrum = np.zeros(len(HZ), np.complex64)
    first_bin = round(fundamental * SECONDS * rng.choice([1, rng.uniform(0.99, 1.01)]))
    spectrum[numbers * first_bin] = levels * np.exp(1j * phases)
    return spectrum


def steady_noise(rng):
    if rng.random() < 0.55:
        return hiss(rng)
    hiss_db = rng.choice([rng.uniform(-40, 10), rng.uniform(-100, -30)], p=[0.65, 0.35])
    return dsp.unit(hum(rng)) + dsp.unit(hiss(rng)) * gain(hiss_db)


def burst(rng, length):
    """A shot, a blow or an explosion: noise whose treble dies first."""
    noise = dsp.white(rng, length)
    dull = signal.lfilter([1], [1, -1 + log_uniform(rng, 0.005, 0.3)], noise)
    return dsp.unit(dull) + noise * rng.uniform(0, 1) * np.exp(-TIME[:length] * rng.uniform(3, 40))


def clang(rng, length):
    """Something hard that is struck: modes without a common pitch."""
    time = TIME[:length]
    modes = sum(
        np.sin(2 * np.pi * log_uniform(rng, 150, 9000) * time) * np.exp(-time * rng.uniform(2, 40))
        for _ in range(rng.integers(4, 12))
    )
    return modes + dsp.white(rng, length) * np.exp(-time * rng.uniform(20, 200))


def zap(rng, length):
    """A fast sweep, as games have for beams and jumps."""
    hz = np.geomspace(log_uniform(rng, 600, 5000), log_uniform(rng, 60, 600), length)
    wave = np.sin(2 * np.pi * np.cumsum(hz[:: rng.choice([1, 1, -1])]) / RATE)
    return np.tanh(wave * rng.uniform(1, 8)) + dsp.white(rng, length) * rng.uniform(0, 0.4)


def event(rng):
    length = int(log_uniform(rng, 0.1, 1.5) * RATE)
    maker = rng.choice([burst, burst, clang, zap])
    attack = np.minimum(TIME[:length] / log_uniform(rng, 0.001, 0.15), 1)
    return maker(rng, length) * attack * np.exp(-np.linspace(0, rng.uniform(2, 5), length))


def weather(rng):
    """Samples of gusts, waves, rain or fire: noise that does not stand still."""
    track = np.zeros(LENGTH, np.float32)
    for _ in range(3):
        centre = log_uniform(rng, 100, 5000)
        band = dsp.white_spectrum(rng) * dsp.low_pass(centre, 2) * dsp.high_pass(centre, 1)
        swell = gain(dsp.wander(rng, log_uniform(rng, 2, 15)) * rng.uniform(5, 10))
        track += dsp.unit(dsp.samples_of(band)) * swell * gain(rng.uniform(-10, 0))
    if rng.random() < 0.5:
        drops = (rng.random(LENGTH) < log_uniform(rng, 8, 150) / RATE) * dsp.white(rng) ** 3
        crackle = signal.oaconvolve(
            drops, dsp.white(rng, 200) * np.exp(-np.arange(200) / 30), "same"
        )
        track = dsp.unit(track) + dsp.unit(crackle) * gain(rng.uniform(-6, 10))
    return track


def machine(rng):
    """Samples of an engine or a generator: whines and rumble that throb."""

    def throb():
        cycles = log_uniform(rng, 2, 35) * (TIME + 0.01 * dsp.wander(rng, 2))
        return gain(
            rng.uniform(1, 7) * np.sin(2 * np.pi * cycles) + rng.uniform(0, 2) * dsp.wander(rng, 10)
        )

    whines = dsp.white_spectrum(rng) * sum(
        gain(rng.uniform(-20, 0))
        / (1 + ((HZ - log_uniform(rng, 40, 4000)) / log_uniform(rng, 1, 20)) ** 2)
        for _ in range(rng.integers(2, 9))
    )
    return sum(
        dsp.unit(dsp.samples_of(layer)) * throb() * gain(rng.uniform(-15, 0))
        for layer in (hum(rng), whines, hiss(rng))
    )
