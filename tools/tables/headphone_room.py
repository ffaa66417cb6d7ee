"""The late part of the headphone virtualizer: its line filters and the ears' mixes of the lines."""

import numpy as np

import filter_bank_model as bank
import kemar

# The network, as modules/spatial/headphone_virtualizer/room.cpp runs it.
LINE_SLOTS = np.array([17, 21, 26, 29])
TAP_SLOTS = LINE_SLOTS - 8
LINE_INPUT_GAIN = 0.448
DIFFUSER_SLOTS = (1, 2, 3)
DIFFUSION = 0.6
FEEDBACK = np.array([[-0.15244, -0.905755, 0.016285, -0.395102],
                     [-0.100363, 0.211055, 0.882218, -0.408748],
                     [0.298118, -0.367428, 0.467714, 0.74657],
                     [0.936918, -0.00785, -0.051669, -0.345621]])

# The fixed magnitudes of the line filters in two bins at 48000 Hz.
FIXED_MAGNITUDES = {0: (0.5214, 0.4474, 0.3694, 0.3293), 72: (0.2733, 0.2014, 0.1375, 0.1094)}
# Added to each line's delay. With whole slots alone every echo would fall on a grid of 64 samples,
# and the tail would buzz at 750 Hz.
EXTRA_SAMPLES = np.array([-11.0, 23.0, -29.0, 7.0])

# The late power in both ears together, for a source with a power of 1. The bass
# stays dry, where a room's modes would be heard as boom, and the treble falls as in a furnished
# room.
LATE_DB = -16.5
LOW_CUT_HZ = 150
HIGH_CUT_HZ = 3000
# Around here the head shades the far ear from a 5.1 surround so deeply that the room would be most
# of what that ear hears, and would take away the level difference. So the room steps back.
SHADOW_HZ = 1750
SHADOW_DIP_DB = 5.0
SHADOW_WIDTH_OCTAVES = 1.0
# One pair of lines reaches the ears in phase and the other in opposite phase, so each ear hears
# every echo and the room leans to neither side.
IN_PHASE_LINES = np.array([1.0, 0.0, 0.0, 1.0])
OPPOSED_LINES = np.array([0.0, 1.0, 1.0, 0.0])


def line_filters(rate):
    """[line][bin]. The loss per second rises in a straight line with frequency."""
    fixed_hz = bank.NOMINAL_CENTRES[list(FIXED_MAGNITUDES)] * 48000
    line_seconds = LINE_SLOTS[:, None] * bank.SLOT_SAMPLES / 48000
    nepers_per_second = np.log(list(FIXED_MAGNITUDES.values())).T / line_seconds
    slope, offset = np.polyfit(fixed_hz, nepers_per_second.T, 1)[..., None]
    nepers = (offset + slope * bank.NOMINAL_CENTRES * rate) * line_seconds * 48000 / rate
    return np.exp(nepers - 2j * np.pi * bank.CENTRES * EXTRA_SAMPLES[:, None])


def _tap_responses(filters):
    """Per bin: where on the model's grid it passes sound, and there each tap's share of it."""
    for shares, losses in zip(bank.SHARES, filters.T):
        (support,) = np.nonzero(np.abs(shares) > 1e-4)
        slot = np.exp(-2j * np.pi * bank.SLOT_SAMPLES * bank.SIGNED_FREQUENCIES[support, None])
        diffusers = np.prod([(DIFFUSION + slot**d) / (1 + DIFFUSION * slot**d)
                             for d in DIFFUSER_SLOTS], axis=0)
        loop = losses[:, None] * FEEDBACK * (slot**LINE_SLOTS)[:, None, :]
        lines = np.linalg.solve(np.eye(4) - loop, (LINE_INPUT_GAIN * diffusers * losses)[..., None])
        yield support, shares[support, None] * lines[..., 0] * slot**TAP_SLOTS


def response(filters, gains):
    """The late part's response for one mix [line][bin] of the taps."""
    summed = np.zeros(bank.GRID_SIZE, complex)
    for (support, taps), mix in zip(_tap_responses(filters), gains.T):
        summed[support] += taps @ mix
    return bank.real_response(summed)


def _unrelated_mixes(filters):
    """Two mixes [line][bin] of the taps that are uncorrelated in every bin, of equal power."""
    mixes = []
    for _, taps in _tap_responses(filters):
        covariance = (taps.conj().T @ taps).real
        covariance /= np.trace(covariance)
        mid = IN_PHASE_LINES / np.sqrt(IN_PHASE_LINES @ covariance @ IN_PHASE_LINES)
        side = OPPOSED_LINES - (OPPOSED_LINES @ covariance @ mid) * mid
        mixes.append((mid, side / np.sqrt(side @ covariance @ side)))
    return np.transpose(mixes, (1, 2, 0))


def _late_power(hz):
    dip_db = SHADOW_DIP_DB * 0.5 ** (2 * np.log2(hz / SHADOW_HZ) / SHADOW_WIDTH_OCTAVES) ** 2
    roll_off = (1 + (LOW_CUT_HZ / hz) ** 2) * (1 + (hz / HIGH_CUT_HZ) ** 2)
    return 10 ** ((LATE_DB - dip_db) / 10) / roll_off


def output_gains(filters, rate):
    """The left and the right ear's mixes, as alike as the head's ears are in a diffuse field."""
    hz = bank.CENTRES * rate
    power = _late_power(hz)
    coherence = kemar.diffuse_coherence(hz)
    mid, side = (mix * np.sqrt(power * share / 2 / bank.bin_powers(response(filters, mix)))
                 for mix, share in zip(_unrelated_mixes(filters),
                                       ((1 + coherence) / 2, (1 - coherence) / 2)))
    return mid + side, mid - side
