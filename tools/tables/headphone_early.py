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

# The power at both ears together, before a direction's colour. The fronts, and the centre with
# them, take back what the upmixer and the room add to stereo. The others lie lower, because the
# upmixer feeds them the fronts' ambience, and that adds up in phase at the near ear.
LEVELS_DB = {"Front": -1.5, "Surround": -4.5, "Side": -4.5, "Back": -4.0, "Height": -7.0}
LEVEL_SMOOTHING_OCTAVES = 1 / 6
LEVEL_FIT_ROUNDS = 3
COLOUR_SMOOTHING_OCTAVES = 1 / 3
# How far another direction's colour may depart from the fronts'. Without a limit, the narrow notch
# that this head's pinna has for the fronts at 8 kHz would be a 20 dB peak in all other speakers.
COLOUR_LIMIT_DB = 4.5
# Above this the ear no longer follows the waveform, and the delay is held.
PHASE_LIMIT_HZ = 1500

# The fixed gains of the lowest bins, whose centre is at 47 Hz at 48000 Hz.
LOWEST_HZ = 48000 / 1024
LOWEST_CENTRE = 0.7766255
SECOND_BIN_RATIO = 0.74221 / LOWEST_CENTRE
LOWEST_FRONT_SUM = 0.815213 - 0.0709503j
LOWEST_FRONT_DIFFERENCE = 0.04336153 + 0.0709503j
BLEND_END_HZ = 200


def _blend(lowest, values, rate):
    """Fades from `lowest` into `values` over the octaves up to BLEND_END_HZ."""
    octaves = np.log2(bank.NOMINAL_CENTRES * rate / LOWEST_HZ)
    progress = np.clip(octaves / np.log2(BLEND_END_HZ / LOWEST_HZ), 0, 1)
    return values + (lowest - values) * np.cos(np.pi / 2 * progress) ** 2


def _blend_gains(lowest, gains, rate):
    """Bin 1 shares bin 0's centre, and already takes the first step down."""
    return np.r_[lowest, _blend(lowest * SECOND_BIN_RATIO, gains, rate)[1:]]


def centre_filter(rate):
    """Flat: equalising for headphones takes the frontal response out."""
    return _blend_gains(LOWEST_CENTRE, np.sqrt(10 ** (LEVELS_DB["Front"] / 10) / 2), rate)


def _total_power(name, hz):
    """At both ears. Of the head's colour only the change from the front is kept."""
    own, front = (sum(kemar.ear_powers(DIRECTIONS[n], hz, COLOUR_SMOOTHING_OCTAVES))
                  for n in (name, "Front"))
    colour_db = COLOUR_LIMIT_DB * np.tanh(10 * np.log10(own / front) / COLOUR_LIMIT_DB)
    return 10 ** ((LEVELS_DB[name] + colour_db) / 10)


def _far_ear_delay(direction, hz):
    measured = kemar.phase_delay(*kemar.ears(*direction), kemar.HZ, kemar.HZ)
    return kemar.smoothed(measured, np.minimum(hz, PHASE_LIMIT_HZ))


def _level_errors_db(direction, near, far, rate):
    """How far each band's level difference exceeds the head's, spread over the bins."""
    bands = [band for band in bank.parameter_bands(rate) if band[0] > 700 and band[1] < 12000]
    ears = bank.response(near), bank.response(far)
    errors = [kemar.level_difference(*ears, bank.FREQUENCIES * rate, *band)
              - kemar.level_difference(*kemar.ears(*direction), kemar.HZ, *band) for band in bands]
    hz = [bands[0][0], *np.mean(bands, axis=1), bands[-1][1]]
    return np.interp(bank.CENTRES * rate, hz, [0, *errors, 0])


def _ear_magnitudes(name, turn, rate):
    """Shares the total power between the ears as the head does."""
    hz = bank.CENTRES * rate
    total = _total_power(name, hz)
    ratio = np.divide(*kemar.ear_powers(DIRECTIONS[name], hz, LEVEL_SMOOTHING_OCTAVES))
    # A delay turns neighbouring bins against each other, and they partly cancel where they overlap.
    kept = bank.bin_powers(bank.response(turn))
    for _ in range(LEVEL_FIT_ROUNDS):
        near, far = np.sqrt(total * ratio / (1 + ratio)), np.sqrt(total / (1 + ratio) / kept)
        ratio /= 10 ** (_level_errors_db(DIRECTIONS[name], near, far * turn, rate) / 10)
    return near, far


def pair_filters(name, rate):
    """The gains per bin from a speaker to the near ear, which are real, and to the far ear."""
    hz = bank.CENTRES * rate
    delay = _far_ear_delay(DIRECTIONS[name], hz)
    turn = np.exp(-2j * np.pi * hz * delay)
    near, far = _ear_magnitudes(name, turn, rate)
    if name != "Front":
        return near, far * turn

    lowest_near = (LOWEST_FRONT_SUM + LOWEST_FRONT_DIFFERENCE).real
    lowest_far = LOWEST_FRONT_SUM - LOWEST_FRONT_DIFFERENCE
    lowest_delay = -np.angle(lowest_far) / (2 * np.pi * bank.CENTRES[0] * 48000)
    turn = np.exp(-2j * np.pi * hz * _blend(lowest_delay, delay, rate))
    return _blend_gains(lowest_near, near, rate), _blend_gains(abs(lowest_far), far, rate) * turn
