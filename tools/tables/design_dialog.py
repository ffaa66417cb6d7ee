"""Designs the dialog enhancer's boost curves; see "Dialog boost curves" in docs/tables.md.

The curves are tuned at 48000 Hz for a few amounts. This fills in the amounts between them, and
carries the result to the bands of the other rates.
"""

import matplotlib.pyplot as plt
import numpy as np
from scipy.interpolate import PchipInterpolator

import band_layout
import emit

BANDS = 20
AMOUNTS = np.arange(17)
DB_PER_LEVEL = 130
TUNED_RATE = 48000

TUNED_SLOPES = {
    0: [0] * 6 + [-0.0463867188, -0.121246338, -0.0993652344, -0.126525879, -0.17388916,
                  -0.107208252, -0.153198242, -0.210632324] + [-0.229736328] * 6,
    8: [0] * 6 + [-0.0798339844, -0.212554932, -0.209503174, -0.261749268, -0.355102539,
                  -0.363708496, -0.372283936, -0.417175293] + [-0.436309814] * 6,
    16: [0] * 5 + [-0.0783691406, -0.279083252, -0.482269287, -0.49798584, -0.526611328,
                   -0.578735352, -0.644378662] + [-0.666656494] * 8,
}

# Up to amount 4 only the slopes grow.
TUNED_REFERENCES = {
    4: [-0.288461536, -0.250002742, -0.221927375, -0.219230771, -0.196153849, -0.203846157,
        -0.226923078, -0.25, -0.226923078, -0.256153882, -0.265384614, -0.30076921,
        -0.309230775, -0.3276923, -0.346923053, -0.349999994, -0.357692301, -0.357692301,
        -0.357692301, -0.342307687],
    16: [-0.288461536, -2.05277829e-05, 0, 0, -1.06887175e-08, -0.137148038, -0.226923078,
        -0.248664826, -0.213992745, -0.21503517, -0.180323333, -0.184075937, -0.13150093,
        -0.117695034, -0.132097512, -0.135174438, -0.142866746, -0.142866746, -0.142866746,
        -0.127482131],
}


def slope_rows():
    """A monotone cubic: an ordinary spline would overshoot, and cut the bands that start late."""
    return PchipInterpolator(list(TUNED_SLOPES), list(TUNED_SLOPES.values()))(AMOUNTS)


def reference_rows():
    """An S-curve in dB, which leaves the equal rows below it without a corner."""
    (first, low), (last, high) = TUNED_REFERENCES.items()
    t = np.clip((AMOUNTS - first) / (last - first), 0, 1)
    share = 3 * t**2 - 2 * t**3
    return np.outer(1 - share, low) + np.outer(share, high)


def carry(rows, tuned_centres, centres):
    """The rows at other band centres, linear over log frequency. Unused bands are 0."""
    carried = np.zeros((len(rows), BANDS))
    for amount, row in enumerate(rows):
        carried[amount, :len(centres)] = np.interp(np.log(centres), np.log(tuned_centres), row)
    return carried.astype(np.float32)


def boost_db(slopes, references, level_db):
    """What the curves allow a band at this level, before the enhancer's own limits."""
    return np.maximum(slopes * (level_db - DB_PER_LEVEL * references), 0)


def plot(curves, centres, level_db=-45):
    figure, axes = plt.subplots(figsize=(7, 3.4), layout="constrained")
    for rate, style in {48000: "-", 44100: "+", 32000: "x"}.items():
        boosts = boost_db(*curves[rate], level_db)[:, :len(centres[rate])]
        for amount in AMOUNTS if rate == TUNED_RATE else AMOUNTS[::4]:
            axes.semilogx(centres[rate], boosts[amount], style, linewidth=1, markersize=4,
                          color=plt.cm.viridis(amount / 18),
                          label=f"{rate} Hz" if amount == 0 else None)
    axes.set(xlim=(300, 20000), xlabel="Hz", ylabel="dB",
             title=f"Boost allowed to a band at {level_db} dB, amounts 0 to 16")
    axes.grid(alpha=0.3)
    axes.legend()
    emit.write_figure(figure, "dialog_boost")


def main():
    centres = {rate: band_layout.centres_hz(rate) for rate in (32000, 44100, 48000)}
    tuned = slope_rows(), reference_rows()
    curves = {rate: [carry(rows, centres[TUNED_RATE], centres[rate]) for rows in tuned]
              for rate in centres}
    body = "\n\n".join(
        f"const DialogBoostCurves kDialogBoost{rate} = {{\n"
        f".slopes = {{{emit.braces(slopes)}}},\n.references = {{{emit.braces(references)}}}}};"
        for rate, (slopes, references) in curves.items())
    emit.write_source("modules/dynamics/dialog/boost_tables.cpp", "./dev tables dialog",
                      ["modules/dynamics/dialog/boost_tables.h"], body)
    plot(curves, centres)
    steps = np.diff(boost_db(*curves[TUNED_RATE], -45), axis=0)
    print(f"one amount more adds {steps.min():.2f} to {steps.max():.2f} dB to a band at -45 dB")


if __name__ == "__main__":
    main()
