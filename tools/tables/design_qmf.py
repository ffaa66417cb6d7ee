"""Designs the QMF prototypes for 64, 128 and 256 bands.

A prototype is a symmetric low-pass of 10 N taps. The bank reconstructs its input when, for every
position n, the ten taps w(n + d N) have unit energy and no correlation at the even lags. The design
starts from a spline through the eleven points that fix the window's shape, holds those points, and
minimises by least squares the error in those conditions together with the stop band.
"""

import numpy as np
from scipy.interpolate import CubicSpline

import emit

TAPS = 10
LAGS = (0, 2, 4, 6, 8)

# w(n) at n = 0, N/2, N, ..., 5 N.
ANCHORS = {
    64: [0, 0.0016788924, 0.0031764607, 0.0023728486, -0.014120301, -0.053413205, -0.066468984,
         0.053360764, 0.35333094, 0.70305842, 0.86084813],
    128: [0.00016299913, 0.0016900393, 0.0031867027, 0.0023288182, -0.014352724, -0.053733766,
          -0.066190355, 0.055046119, 0.35616213, 0.70533621, 0.86083776],
    256: [0.00015704556, 0.0016844659, 0.0031816009, 0.0023509527, -0.014236274, -0.053573567,
          -0.066330642, 0.054201856, 0.3547456, 0.70419794, 0.86084443],
}

STOP_BAND_START = 1.5  # In band spacings.
ENERGY_WEIGHT = 3000.0
STOP_BAND_WEIGHT = 1.0
ITERATIONS = 8


def half_index(bands):
    """For each tap, its place in the stored rising half. The 64-band window peaks on a tap."""
    n = np.arange(TAPS * bands)
    return np.minimum(n, TAPS * bands - n - (0 if bands == 64 else 1))


def correlations(window, bands):
    """[lag, position]: the polyphase autocorrelation, less its ideal."""
    rows = window.reshape(TAPS, bands)
    return np.array([(rows[lag:] * rows[:TAPS - lag]).sum(0) - (lag == 0) for lag in LAGS])


def correlation_jacobian(window, bands):
    rows = window.reshape(TAPS, bands)
    jacobian = np.zeros((len(LAGS), bands, TAPS, bands))
    n = np.arange(bands)
    for i, lag in enumerate(LAGS):
        for d in range(TAPS - lag):
            jacobian[i, n, d, n] += rows[d + lag]
            jacobian[i, n, d + lag, n] += rows[d]
    return jacobian.reshape(len(LAGS) * bands, TAPS * bands)


def response_matrix(bands, spacings):
    """Gives the response relative to 0 Hz at frequencies in band spacings."""
    centre = 5 * bands - (0 if bands == 64 else 0.5)
    phase = np.outer(spacings * np.pi / bands, np.arange(TAPS * bands) - centre)
    return np.cos(phase) / (np.sqrt(2) * bands)


def design(bands):
    index = half_index(bands)
    unfold = np.eye(index.max() + 1)[index]
    anchors = np.arange(11) * bands // 2
    half = CubicSpline(anchors, ANCHORS[bands], bc_type=("natural", "clamped"))(np.arange(index.max() + 1))
    half[index[anchors]] = ANCHORS[bands]
    free = np.setdiff1d(np.arange(len(half)), index[anchors])

    spacings = np.concatenate([np.arange(STOP_BAND_START, 6, 0.01), np.arange(6, bands, 0.1)])
    stop_band = response_matrix(bands, spacings) @ unfold
    emphasis = np.ones(len(spacings))
    weights = np.repeat([ENERGY_WEIGHT] + [1.0] * 4, bands) * np.sqrt(64 / bands)

    for _ in range(ITERATIONS):
        window = half[index]
        scale = STOP_BAND_WEIGHT * np.sqrt(emphasis)
        error = np.concatenate([weights * correlations(window, bands).ravel(), scale * (stop_band @ half)])
        jacobian = np.vstack([weights[:, None] * (correlation_jacobian(window, bands) @ unfold),
                              scale[:, None] * stop_band])[:, free]
        half[free] -= np.linalg.solve(jacobian.T @ jacobian, jacobian.T @ error)
        # Leaning on the highest side lobes flattens them.
        lobes = np.abs(stop_band @ half)
        emphasis *= np.where(lobes > 10 ** (-75 / 20), 1.5, 1.0)
    return half.astype(np.float32)


def report(half, bands):
    window = half.astype(float)[half_index(bands)]
    errors = np.abs(correlations(window, bands))
    spectrum = np.abs(np.fft.rfft(window, 512 * bands))
    level = 20 * np.log10(np.maximum(spectrum / spectrum[0], 1e-15))  # 256 points per band spacing.
    print(f"{bands} bands: complementarity {errors[0].max():.1e}, worst-case error "
          f"{2 * errors[1:].sum(0).max():.1e}, sum {window.sum() / bands:.5f} N, {level[128]:.2f} dB at "
          f"half a spacing, {level[256]:.1f} dB at one, stop band {level[384:].max():.1f} dB")


def main():
    tables, records = [], []
    for bands in ANCHORS:
        half = design(bands)
        report(half, bands)
        tables.append(f"constexpr float kRisingHalf{bands}[] = {emit.braces(half)};")
        records.append(f"constexpr QmfTableData<{bands}> kData{bands}(kRisingHalf{bands});")
    views = [f"const QmfTables kQmfTables{bands} = kData{bands}.view();" for bands in ANCHORS]
    body = "\n\n".join(["namespace {", *tables, "\n".join(records), "}  // namespace", "\n".join(views)])
    emit.write_source("engine/core/qmf_tables.cpp", "./dev tables qmf", ["engine/core/qmf_tables.h"], body)


if __name__ == "__main__":
    main()
