"""Makes labelled clips. Every class passes through the same random chain of compression, room, tone
colour, bandwidth, level and layout, so that none of these tells the classes apart."""

import dataclasses

import numpy as np
from scipy import fft, ndimage

import corpus
import dsp
import synth_music
import synth_noise
from dsp import HZ, LENGTH, RATE, SECONDS, gain, log_uniform

CLASSES = ["speech", "music", "effects", "noise"]  # In the order of the models.
PLAIN, MIXED, NEITHER = 0, 1, -1  # What the secondary model should say.
LEVELS_DB = (-45, -10)
NEAR_SILENCE_DB = (-100, -60)


@dataclasses.dataclass
class Clip:
    spectrum: np.ndarray
    mixed: int
    level_db: float
    channel_gains: np.ndarray

    def samples(self, rate):
        """[frame][channel], with the channels' powers adding up to the level."""
        mono = dsp.unit(dsp.samples_of(self.spectrum, rate)) * gain(self.level_db)
        return np.clip(np.outer(mono, self.channel_gains.astype(np.float32)), -1, 1)


def excerpt(rng, sound, length):
    """From a random place on, and round again if the sound is short."""
    if len(sound) > length:
        return sound[(start := rng.integers(len(sound) - length)) : start + length].astype(
            np.float32
        )
    return np.resize(np.roll(sound, rng.integers(len(sound))), length).astype(np.float32)


def longer_ones_oftener(rng, sounds, up_to_seconds):
    """Gives a function that draws one of the sounds."""
    weights = np.minimum([len(sound) for sound in sounds], float(up_to_seconds * RATE))
    return lambda: sounds[rng.choice(len(sounds), p=weights / weights.sum())]


def hurried(rng, syllable):
    """A syllable that was drawn out for a child to learn, cut to the length it has in talk."""
    start = max(int(np.argmax(np.abs(syllable) > 0.3 * syllable.max())) - RATE // 12, 0)
    kept = syllable[start : start + int(rng.uniform(0.2, 0.45) * RATE)]
    return kept * dsp.gate(len(kept), 0.01, 0.08)


def detuned(rng, sound):
    """Up to an octave higher or lower, and now and then backwards: a new effect of its kind."""
    places = np.arange(0, len(sound) - 1, log_uniform(rng, 0.5, 2))
    return np.interp(places, np.arange(len(sound)), sound)[:: rng.choice([1, -1], p=[0.85, 0.15])]


def in_a_row(rng, next_sound, gaps_seconds, length, level_spread_db):
    """Sounds one after another; a negative gap lets them overlap."""
    track = np.zeros(length, np.float32)
    sound = next_sound()
    at = -int(rng.integers(max(len(sound) - RATE // 2, 1)))
    while at < length:
        dsp.add_at(
            track, at, dsp.unit(sound.astype(np.float32)) * gain(rng.normal(0, level_spread_db))
        )
        at += max(len(sound) + int(rng.uniform(*gaps_seconds) * RATE), RATE // 12)
        sound = next_sound()
    return track


def has_dropout(samples):
    power = np.square(samples[: len(samples) // 8 * 8]).reshape(8, -1).mean(axis=1)
    return power.min() <= power.mean() * 1e-3


def compressed(rng, samples):
    """Evened out, as for a broadcast or by mastering."""
    hop = 240
    power = np.square(np.resize(samples, (len(samples) // hop + 1, hop))).mean(axis=1)
    power = ndimage.maximum_filter1d(power, rng.integers(3, 30))
    gains = np.maximum(power / power.mean(), gain(2 * rng.uniform(-20, 0))) ** -rng.uniform(
        0.15, 0.42
    )
    return samples * np.repeat(ndimage.uniform_filter1d(gains, 3), hop)[: len(samples)]


def with_treble(rng, spectrum, bandwidth_hz):
    """Fills the band above a narrow recording with fading copies of its top."""
    top = int(bandwidth_hz * SECONDS)
    width = top * 2 // 5
    fade = gain(rng.uniform(-12, -3))
    for start in range(top, len(HZ), width):
        spectrum[start : start + width] = spectrum[start - width : start][: len(HZ) - start] * fade
    return spectrum


def room(rng):
    """The response of a room, from a booth to a hall."""
    reverb_seconds = log_uniform(rng, 0.12, 1.2)
    length = int(reverb_seconds * RATE)
    response = np.zeros(LENGTH, np.float32)
    dsp.add_at(
        response,
        rng.integers(100, 1200),
        dsp.white(rng, length) * gain(np.linspace(0, -60, length)),
    )
    tail = dsp.unit(dsp.spectrum_of(response)) * dsp.low_pass(log_uniform(rng, 2000, 12000), 1)
    return 1 + tail * gain(rng.uniform(-20, 0))


def transmission(rng):
    """Tone colour and bandwidth, from a telephone's to the full range."""
    strength = rng.choice([0, 1, 1.6], p=[0.3, 0.5, 0.2])
    curve = dsp.tone_colour(rng, rng.normal(0, 1.2) * strength, 2.5 * strength)
    if rng.random() < 0.55:
        curve *= dsp.low_pass(
            rng.choice([3600, 5200, 7300, 7300, 10500, 10500, 15000]), rng.choice([6, 40])
        )
    if rng.random() < 0.35:
        curve *= dsp.high_pass(log_uniform(rng, 50, 350), rng.choice([2, 4]))
    return curve


def layout(rng):
    """The gains of one, two or six channels."""
    angle = np.pi / 4 + rng.choice([0, rng.uniform(-1, 1) * np.pi / 4])
    pair = [np.cos(angle), np.sin(angle)]
    layouts = [[1], pair, [0, 0, 1, 0, 0, 0], [0.5, 0.5, 0.5, 0, 0.35, 0.35]]
    return np.array(layouts[rng.choice(4, p=[0.5, 0.42, 0.04, 0.04])])


class Maker:
    """Makes one clip from a library. Unless it is `altered`, the sound stays as it was recorded.
    Only a `synthetic` one may have synthetic speech, music or effects."""

    def __init__(self, library, rng, altered, synthetic):
        self.library, self.rng, self.altered, self.synthetic = library, rng, altered, synthetic
        self.sources = []

    def chance(self, probability):
        return self.altered and self.rng.random() < probability

    def synthesise(self, probability):
        return self.synthetic and self.rng.random() < probability

    def pick(self, kind):
        self.sources.append(self.library.pick(kind, self.rng))
        return self.sources[-1]

    def has(self, kind):
        return kind in self.library.kinds()

    def any_sound(self, source):
        sounds = corpus.sounds(source)
        return sounds[self.rng.integers(len(sounds))]

    def length_at_some_speed(self, slowest, fastest):
        """Another speed makes another voice or another band of a recording."""
        speed = log_uniform(self.rng, slowest, fastest) if self.chance(0.75) else 1
        return fft.next_fast_len(int(LENGTH * speed), real=True)

    def finished(self, samples):
        if self.chance(0.3):
            samples = compressed(self.rng, samples)
        return dsp.unit(dsp.spectrum_of(samples))

    def speech(self):
        rng = self.rng
        if self.synthesise(0.2):
            kind = "synthetic speech"
        else:
            kind = rng.choice(["speech", "syllables"], p=[0.84, 0.16])
            if not self.has(kind):  # A library of one package may hold only one of them.
                kind = {"speech": "syllables", "syllables": "speech"}[kind]
        source = self.pick(kind)
        length = self.length_at_some_speed(0.76, 1.25)
        next_sound = longer_ones_oftener(rng, corpus.sounds(source), up_to_seconds=4)
        if kind == "syllables":
            shorten = hurried if self.chance(0.5) else lambda _, sound: sound
            samples = in_a_row(rng, lambda: shorten(rng, next_sound()), (-0.08, 0.15), length, 2.5)
        else:
            samples = in_a_row(rng, next_sound, (-0.05, rng.uniform(0.1, 0.55)), length, 1.5)
        spectrum = self.finished(samples)
        if self.chance(0.7):
            return with_treble(rng, spectrum, source.bandwidth_hz * length / LENGTH)
        return spectrum

    def music(self):
        rng = self.rng
        if self.synthesise(0.22):
            return self.finished(synth_music.piece(rng))
        next_track = longer_ones_oftener(rng, corpus.sounds(self.pick("music")), up_to_seconds=120)
        length = self.length_at_some_speed(0.8, 1.4)
        while has_dropout(samples := excerpt(rng, next_track(), length)):
            pass
        if self.synthesise(0.18):
            samples = dsp.unit(samples) + np.resize(synth_music.overdub(rng), length) * gain(
                rng.uniform(-8, 3)
            )
        return self.finished(samples)

    def events(self, length):
        rng = self.rng
        if self.synthesise(0.15):
            palette = [synth_noise.event(rng) for _ in range(rng.integers(1, 6))]
        else:
            palette = [
                self.any_sound(self.pick("events")) for _ in range(rng.choice([1, 2, 4, 8, 8]))
            ]
        if self.chance(0.5):
            palette = [detuned(rng, sound) for sound in palette * 2]
        return in_a_row(rng, lambda: palette[rng.integers(len(palette))], (-0.4, 0.35), length, 4)

    def ambience(self, length):
        if self.synthesise(0.35):
            return np.resize(
                self.rng.choice([synth_noise.weather, synth_noise.machine])(self.rng), length
            )
        return excerpt(self.rng, self.any_sound(self.pick("ambience")), length)

    def effects(self):
        rng = self.rng
        length = self.length_at_some_speed(0.65, 1.5)
        recipes = [[self.events], [self.ambience], [self.events, self.ambience]]
        layers = recipes[rng.choice(3, p=[0.5, 0.25, 0.25])]
        if not self.has("ambience"):
            layers = [self.events]
        elif not self.has("events"):
            layers = [self.ambience]
        return self.finished(
            sum(dsp.unit(layer(length)) * gain(rng.uniform(-12, 0)) for layer in layers)
        )

    def noise(self):
        return dsp.unit(synth_noise.steady_noise(self.rng))

    def background(self, label):
        """What lies under speech or music, and what that makes of the clip."""
        options = {
            "speech": [
                (self.effects, 0.14, (-14, -5), MIXED),
                (self.effects, 0.05, (-25, -14), NEITHER),
                (self.music, 0.2, (-24, -8), NEITHER),
                (self.noise, 0.12, (-35, -10), NEITHER),
            ],
            "music": [(self.effects, 0.1, (-8, -1), MIXED)],
        }
        draw = self.rng.random()
        for maker, share, levels_db, mixed in options.get(label, []) if self.altered else []:
            if (draw := draw - share) < 0:
                return maker() * gain(self.rng.uniform(*levels_db)), mixed
        return 0, PLAIN if label in options else NEITHER

    def clip(self, label):
        rng = self.rng
        spectrum = getattr(self, label)()
        background, mixed = self.background(label)
        spectrum = spectrum + background
        if self.chance(0.35):
            spectrum *= room(rng)
        if self.altered:
            spectrum *= transmission(rng)
        if self.chance(0.3):  # A recording's own noise floor.
            spectrum = dsp.unit(spectrum) + dsp.unit(synth_noise.hiss(rng)) * gain(
                rng.uniform(-65, -35)
            )
        level_db = rng.uniform(*LEVELS_DB)
        if label == "noise" and rng.random() < 0.15:
            level_db = rng.uniform(*NEAR_SILENCE_DB) if rng.random() < 0.85 else -np.inf
        return Clip(spectrum.astype(np.complex64), mixed, level_db, layout(rng))
