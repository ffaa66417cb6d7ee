"""The direct sound of each virtual speaker, from the measured head."""

import numpy as np

import filter_bank_model as bank
import kemar

# Azimuth and elevation of each pair's left speaker, within the ranges of ITU-R BS.775 and BS.2051.
DIRECTIONS = {
    "Front": (30, 0),
    "Surround": (120, 0),
    "Side": (90, 0),
    "Back": (135, 0),
    "Height": (90, 40),
}

# The power that the centre and each front speaker bring to both ears together.
FRONT_POWER = 1.0
# How far another direction's colour may depart from the fronts'. Without a limit, the narrow notch
# that this head's pinna has for the fronts at 8 kHz would be a 20 dB peak in all other speakers.
COLOUR_LIMIT_DB = 6.0
# Above this the ear no longer follows the waveform, and the delay is held.
PHASE_LIMIT_HZ = 1500

# The fixed gains of the lowest bins, whose centre is at 47 Hz at 48000 Hz.
LOWEST_HZ = 48000 / 1024
LOWEST_CENTRE = (0.7766255, 0.74221)
LOWEST_FRONT_SUM = 0.815213 - 0.0709503j
LOWEST_FRONT_DIFFERENCE = 0.04336153 + 0.0709503j
BLEND_END_HZ = 375


def _blend(lowest, values, rate):
    """Fades from `lowest` into `values` over the three octaves up to BLEND_END_HZ."""
    octaves = np.log2(bank.NOMINAL_CENTRES * rate / LOWEST_HZ)
    progress = np.clip(octaves / np.log2(BLEND_END_HZ / LOWEST_HZ), 0, 1)
    return values + (lowest - values) * np.cos(np.pi / 2 * progress) ** 2


def centre_filter(rate):
    """Flat: equalising for headphones takes the frontal response out."""
    gains = _blend(LOWEST_CENTRE[1], np.sqrt(FRONT_POWER / 2), rate)
    gains[0] = LOWEST_CENTRE[0]
    return gains


def _ear_magnitudes(direction, hz):
    """The head's level difference, around a total that keeps only the change from the front."""
    near, far = kemar.ear_powers(direction, hz)
    colour_db = 10 * np.log10((near + far) / sum(kemar.ear_powers(DIRECTIONS["Front"], hz)))
    total = FRONT_POWER * 10 ** (COLOUR_LIMIT_DB * np.tanh(colour_db / COLOUR_LIMIT_DB) / 10)
    return np.sqrt(total * near / (near + far)), np.sqrt(total * far / (near + far))


def _far_ear_delay(direction, hz):
    measured = kemar.phase_delay(*kemar.ears(*direction), kemar.HZ, kemar.HZ)
    return kemar.smoothed(measured, np.minimum(hz, PHASE_LIMIT_HZ))


def pair_filters(name, rate):
    """The gains per bin from a speaker to the near ear, which are real, and to the far ear."""
    hz = bank.CENTRES * rate
    near, far = _ear_magnitudes(DIRECTIONS[name], hz)
    delay = _far_ear_delay(DIRECTIONS[name], hz)
    turn = np.exp(-2j * np.pi * hz * delay)
    # A delay turns neighbouring bins against each other, and they partly cancel where they overlap.
    far /= np.sqrt(bank.bin_powers(bank.response(turn)))
    if name != "Front":
        return near, far * turn

    lowest_near = (LOWEST_FRONT_SUM + LOWEST_FRONT_DIFFERENCE).real
    lowest_far = LOWEST_FRONT_SUM - LOWEST_FRONT_DIFFERENCE
    lowest_delay = -np.angle(lowest_far) / (2 * np.pi * bank.CENTRES[0] * 48000)
    turn = np.exp(-2j * np.pi * hz * _blend(lowest_delay, delay, rate))
    return _blend(lowest_near, near, rate), _blend(abs(lowest_far), far, rate) * turn
