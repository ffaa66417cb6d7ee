"""The measured head: Bill Gardner and Keith Martin, "HRTF Measurements of a KEMAR Dummy-Head
Microphone", MIT Media Lab Perceptual Computing Technical Report 280, 1994.

The data is Copyright 1994 by the MIT Media Laboratory, and free to use provided that the authors
are cited. Debian ships it in libmysofa1.
"""

import functools

import h5py
import numpy as np

SOFA_PATH = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa"
RATE = 44100
FFT_SIZE = 4096
HZ = np.fft.rfftfreq(FFT_SIZE, 1 / RATE)
# Outside this range the measurement shows its small loudspeaker rather than the head.
TRUSTED_HZ = (200, 16000)
SMOOTHING_OCTAVES = 1 / 3


@functools.cache
def _measurements():
    with h5py.File(SOFA_PATH) as sofa:
        return sofa["SourcePosition"][:, :2], np.fft.rfft(sofa["Data.IR"][:], FFT_SIZE)


def ears(azimuth, elevation=0):
    """The near and the far ear's responses, on HZ, to a measured direction on the left."""
    directions, responses = _measurements()
    (index,) = np.flatnonzero(np.abs(directions - (azimuth, elevation)).max(axis=1) < 0.01)
    return responses[index]


def smoothed(values, hz):
    """A spectrum on HZ, averaged around each of `hz` and held flat outside the trusted range."""
    octaves = np.log2(HZ[1:] / np.clip(hz, *TRUSTED_HZ)[:, None])
    weights = 0.5 ** (2 * octaves / SMOOTHING_OCTAVES) ** 2 / HZ[1:]
    return weights @ values[1:] / weights.sum(axis=1)


def ear_powers(direction, hz):
    """The smoothed powers at the near and at the far ear."""
    return [smoothed(np.abs(ear) ** 2, hz) for ear in ears(*direction)]


def phase_delay(near, far, grid_hz, hz):
    """By how many seconds `far` lags `near`, two spectra on `grid_hz`, at each of `hz`."""
    usable = grid_hz >= 40
    phase = np.unwrap(np.angle(near * far.conj())[usable])
    return np.interp(hz, grid_hz[usable], phase / (2 * np.pi * grid_hz[usable]))


def level_difference(near, far, grid_hz, low_hz, high_hz):
    """By how many dB `near` is louder than `far` within a band."""
    band = (grid_hz >= low_hz) & (grid_hz < high_hz)
    return 10 * np.log10(np.sum(np.abs(near[band]) ** 2) / np.sum(np.abs(far[band]) ** 2))


def diffuse_coherence(hz):
    """The correlation between the ears when sound comes from all directions alike."""
    left, right = _measurements()[1].transpose(1, 0, 2)
    cross = np.sum(left * right.conj(), axis=0).real
    return smoothed(cross, hz) / smoothed(np.sum(np.abs(left) ** 2, axis=0), hz)
