"""Synthetic music of the kinds that the recorded albums lack: dry drums, chip tunes, single plucked
instruments and singing."""

import functools

import numpy as np
from scipy import fft, signal

import dsp
from dsp import LENGTH, RATE, TIME, gain, gate, log_uniform

SCALES = [[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], [0, 3, 5, 7, 10]]
VOWEL_FORMANTS_HZ = [
    (750, 1200, 2600),
    (500, 1850, 2600),
    (320, 2200, 2900),
    (520, 900, 2500),
    (350, 800, 2400),
]
TABLE = 1024
HARMONICS = np.arange(1, 65)


def oscillator(levels, hz, cycles):
    """A wave with these harmonics, as far as they lie below 16 kHz, after so many cycles."""
    table = fft.irfft(np.concatenate([[0], -1j * levels * (HARMONICS * hz < 16000)]), TABLE)
    return dsp.unit(table.astype(np.float32))[(cycles * TABLE).astype(np.int32) & (TABLE - 1)]


def cycles_with_vibrato(hz, length, depth, vibrato_hz=5.5):
    turn = 2 * np.pi * vibrato_hz
    return hz * (TIME[:length] + depth / turn * np.sin(turn * TIME[:length]))


def instrument(rng):
    """Gives a function from a pitch in Hz and a length to a note."""
    chip = rng.random() < 0.3
    if chip:
        levels = np.sin(
            np.pi * HARMONICS * rng.choice([0.5, 0.25, 0.125])
        ) / HARMONICS ** rng.choice([1, 1, 2])
    else:
        levels = HARMONICS ** -rng.uniform(0.7, 2.5) * gain(rng.normal(0, 5, len(HARMONICS)))
    plucked = rng.random() < 0.55
    decay = log_uniform(rng, 1, 12) if plucked else 0
    attack = 0.003 if plucked or chip else log_uniform(rng, 0.005, 0.15)
    ring = int(rng.uniform(0, 0.5) * RATE) if plucked and not chip else 0
    vibrato = 0 if plucked else rng.choice([0, rng.uniform(0, 0.015)])
    dulling = rng.uniform(2, 15) if plucked and not chip else 0

    @functools.cache
    def note(hz, length):
        length = min(length + ring, LENGTH)
        cycles = cycles_with_vibrato(hz, length, vibrato)
        wave = oscillator(levels, hz, cycles)
        if dulling:
            dull = oscillator(levels / HARMONICS**1.5, hz, cycles)
            wave = dull + (wave - dull) * np.exp(-dulling * TIME[:length])
        return wave * np.exp(-decay * TIME[:length]) * gate(length, attack, 0.015)

    return note


def singer(rng):
    """Like an instrument, but each note is a syllable that slides into its pitch."""
    throat = rng.uniform(0.9, 1.2)
    vibrato = rng.uniform(0.004, 0.03)

    def note(hz, length):
        length = min(length, LENGTH)
        time = TIME[:length]
        slide = hz * rng.uniform(-0.1, 0.05) / 20 * (1 - np.exp(-20 * time))
        cycles = cycles_with_vibrato(hz, length, vibrato, rng.uniform(5, 6.5)) + slide
        first, second = (
            oscillator(
                sum(
                    1 / (1 + ((HARMONICS * hz - formant * throat) / 110) ** 2)
                    for formant in formants
                )
                / HARMONICS**0.6
                + 0.2 / HARMONICS**2,
                hz,
                cycles,
            )
            for formants in rng.choice(VOWEL_FORMANTS_HZ, 2)
        )
        voice = second + (first - second) * np.exp(-time * rng.uniform(2, 20))
        consonant = (
            np.diff(dsp.white(rng, length + 1)) * np.exp(-time * 25) * rng.choice([0, 0.05, 0.3])
        )
        return voice * gate(length, rng.uniform(0.02, 0.1), 0.05) + consonant

    return note


class Song:
    """A key and a tempo, in which parts are played."""

    def __init__(self, rng):
        self.rng = rng
        self.step = int(RATE * 15 / rng.uniform(65, 175))  # A sixteenth.
        self.start = -int(rng.integers(16 * self.step))
        self.scale = SCALES[rng.integers(len(SCALES))]
        self.root_hz = log_uniform(rng, 41, 82)
        self.chords = rng.integers(0, 6, 16)

    def pitch(self, octave, degree):
        above, index = divmod(int(degree), len(self.scale))
        return self.root_hz * 2 ** (octave + above + self.scale[index] / 12)

    def part(self, note, octave, lengths, spread, voices=1, rests=0.0):
        """Notes of the given lengths in steps, up to `spread` degrees above each bar's chord."""
        rng = self.rng
        track = np.zeros(LENGTH, np.float32)
        held = rng.choice([1, 1, rng.uniform(0.5, 1)])
        at = 0
        while self.start + at * self.step < LENGTH:
            steps = int(rng.choice(lengths))
            degree = self.chords[at // 16] + rng.integers(spread + 1)
            for voice in range(voices * (rng.random() >= rests)):
                sound = note(self.pitch(octave, degree + 2 * voice), int(steps * self.step * held))
                dsp.add_at(track, self.start + at * self.step, sound * gain(rng.normal(0, 1.5)))
            at += steps
        return dsp.unit(track)

    def drums(self):
        rng = self.rng
        time = TIME[: RATE // 2]
        noise = dsp.white(rng, len(time))
        kick_cycles = rng.uniform(42, 70) * time + rng.uniform(1, 5) * (1 - np.exp(-time * 40))
        kick = np.sin(2 * np.pi * kick_cycles) * np.exp(-time * rng.uniform(7, 25))
        rattle = dsp.unit(signal.lfilter([1], [1, -rng.uniform(0, 0.85)], noise))
        snare = (0.5 * rattle + np.sin(2 * np.pi * rng.uniform(150, 260) * time)) * np.exp(
            -time * rng.uniform(12, 35)
        )
        hat = np.diff(noise, 2, prepend=[0, 0]) * np.exp(-time * log_uniform(rng, 12, 90))
        steps = np.arange(16)
        kit = [
            (kick, (steps % rng.choice([4, 8]) == 0) | (rng.random(16) < 0.12)),
            (snare * rng.uniform(0.2, 0.7), (steps % 8 == 4) | (rng.random(16) < 0.06)),
            (hat * rng.uniform(0.02, 0.15), steps % rng.choice([1, 2, 2, 4]) == 0),
        ]
        track = np.zeros(LENGTH, np.float32)
        for at, start in enumerate(range(self.start, LENGTH, self.step)):
            for sound, pattern in kit:
                if pattern[at % 16]:
                    dsp.add_at(track, start, sound * gain(rng.normal(0, 1.5)))
        return dsp.unit(track)

    def bass(self):
        return self.part(instrument(self.rng), 0, self.rng.choice([1, 2, 2, 4, 8], 2), 1, rests=0.1)

    def chord_part(self):
        rng = self.rng
        track = self.part(
            instrument(rng), rng.integers(1, 3), rng.choice([2, 4, 8, 16], 2), 0, voices=3
        )
        return dsp.unit(np.tanh(track * rng.uniform(2, 10))) if rng.random() < 0.2 else track

    def melody(self):
        rng = self.rng
        return self.part(
            instrument(rng), rng.integers(2, 4), rng.choice([1, 2, 2, 4, 6], 3), 6, rests=0.05
        )

    def vocal(self):
        return self.part(
            singer(self.rng), self.rng.choice([1.25, 2]), [2, 2, 4, 4, 6, 8], 4, rests=0.1
        )


def piece(rng):
    """Samples of a band of one to five parts."""
    song = Song(rng)
    parts = [rng.choice([song.melody, song.chord_part])]
    parts += [
        part
        for part, chance in [
            (song.drums, 0.65),
            (song.bass, 0.7),
            (song.vocal, 0.2),
            (rng.choice([song.melody, song.chord_part]), 0.6),
        ]
        if rng.random() < chance
    ]
    return sum(part() * gain(rng.uniform(-8, 0)) for part in parts)


def overdub(rng):
    """Samples of drums or of singing, to lay over a recording."""
    song = Song(rng)
    return rng.choice([song.drums, song.vocal])()
