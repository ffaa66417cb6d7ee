"""What filtering the engine's 77 bins does to a sound, at any frequency.

Analysis and synthesis together pass a share of each frequency through each bin, and the shares add
up to 1. Aliasing, which the oversampled bank keeps very low, is left out. Frequencies are in cycles
per sample, so the model is the same at every rate.
"""

import numpy as np
from scipy.special import ndtr

import band_layout

BINS = 77
PADDED_BINS = 80
SLOT_SAMPLES = 64
GRID_SIZE = 1 << 15
SIGNED_FREQUENCIES = np.fft.fftfreq(GRID_SIZE)
FREQUENCIES = np.fft.rfftfreq(GRID_SIZE)
NOMINAL_CENTRES = np.r_[1, 1, 3, 3, 5, 6, 7, 9, 10, 11, 14, 14, 18, 18, 22, 26, 28:512:8] / 1024

# The square of the QMF prototype's response is, within 0.005, a band with Gaussian edges this wide.
_EDGE_WIDTH_BANDS = 0.158
# The hybrid filters' prototypes, from the centre tap outwards.
_SPLIT8 = [0.125, 0.1179371, 0.098851085, 0.07266114, 0.045468658, 0.02270421, 0.0074608293]
_SPLIT4 = [0.25, 0.21227807, 0.12542449, 0.04318924, 0, -0.007948623, -0.0030515192]
# Per split QMF band: the prototype, and the bins of its outputs.
_SPLITS = [(_SPLIT8, [0, 2, 4, 6, 7, 9, 3, 1]),
           (_SPLIT4, [12, 5, 8, 10]),
           (_SPLIT4, [13, 14, 15, 11])]
_CONJUGATED_BINS = [1, 3]


def _mirrored(values):
    """The values at the negated frequencies."""
    return np.roll(values[..., ::-1], 1, axis=-1)


def _qmf_share(band):
    offset = (SIGNED_FREQUENCIES * 128 - band + 64) % 128 - 64
    return ndtr(offset / _EDGE_WIDTH_BANDS) - ndtr((offset - 1) / _EDGE_WIDTH_BANDS)


def _bin_shares():
    shares = np.zeros((BINS, GRID_SIZE))
    shares[16:] = [_qmf_share(band) for band in range(len(_SPLITS), 64)]
    for band, (taps, bins) in enumerate(_SPLITS):
        for q, index in enumerate(bins):
            angle = 2 * np.pi * (SIGNED_FREQUENCIES * SLOT_SAMPLES - (q + 0.5) / len(bins))
            split = 2 * sum(tap * np.cos(n * angle) for n, tap in enumerate(taps)) - taps[0]
            shares[index] = _qmf_share(band) * split
    shares[_CONJUGATED_BINS] = _mirrored(shares[_CONJUGATED_BINS])
    return shares


# [bin][signed frequency, as the stored bin turns]
SHARES = _bin_shares()
# The same folded onto FREQUENCIES, without the hybrid filters' negative side lobes, as weights.
_WEIGHTS = np.maximum(SHARES + _mirrored(SHARES), 0)[:, : len(FREQUENCIES)]
_WEIGHTS /= _WEIGHTS.sum(axis=1, keepdims=True)
# Where each bin's weight really lies. The QMF bands' edges pull the hybrid bins off their centres.
CENTRES = _WEIGHTS**2 @ FREQUENCIES / np.sum(_WEIGHTS**2, axis=1)


def real_response(summed_bins):
    """The response on FREQUENCIES, given the sum over the bins of share times filter."""
    return (summed_bins + _mirrored(summed_bins).conj())[..., : len(FREQUENCIES)]


def response(gains):
    """The response of one complex gain per bin."""
    return real_response(gains @ SHARES)


def bin_powers(spectrum):
    """The mean power of a response within each bin."""
    return _WEIGHTS @ np.abs(spectrum) ** 2


def parameter_bands(rate):
    """The lower and upper frequency of each of a rate's parameter bands, in Hz."""
    between_bins = np.r_[0, (NOMINAL_CENTRES[:-1] + NOMINAL_CENTRES[1:]) / 2, 0.5]
    edges = between_bins[np.r_[0, band_layout.end_bins(rate)]] * rate
    return list(zip(edges, edges[1:]))
