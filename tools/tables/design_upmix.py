"""Designs the surround decoder's residual matrices. docs/tables.md explains the method."""

import dataclasses
import itertools

import matplotlib.pyplot as plt
import numpy as np
from scipy import optimize

import emit

# The reference tuning, from which all others take their manner. Its rows are left, centre, right
# and the two sides; its columns the two residuals and three decorrelated mixtures of them.
REFERENCE = {
    "speakers": (
        [[0.5496434, 0, -0.25271815, -0.3008889, 0.0856108],
         [0.25605005, 0.25605005, 0, 0, 0],
         [0, 0.5496434, -0.25271824, 0.3008888, 0.08561084],
         [0.54089665, -0.09766591, 0.1888811, 0.25899038, -0.25639975],
         [-0.09766606, 0.54089665, 0.18888116, -0.25899038, -0.2563997]],
        [[0.8488881, 0, -0.19048259, -0.12750472, -0.017986737],
         [0.39545247, 0.39545247, 0, 0, 0],
         [0, 0.8488881, -0.19048263, 0.1275046, -0.017986923],
         [0.20983781, -0.037888944, 0.054819718, 0.10974975, -0.09810227],
         [-0.037889, 0.20983781, 0.054819755, -0.10974973, -0.098102294]]),
    "virtualizer": (
        [[0.6922437, 0], [0.2039543, 0.2039543], [0, 0.6922437],
         [0.68122774, -0.12300451], [-0.1230047, 0.6812277]],
        [[0.93254477, 0], [0.2747537, 0.2747537], [0, 0.93254477],
         [0.23051701, -0.041622844], [-0.041622903, 0.230517]]),
}
STEADY, TRANSIENT = (np.array(matrix) for matrix in REFERENCE["speakers"])


def wetness(row):
    """A row's decorrelated amplitude relative to its direct one."""
    return np.linalg.norm(row[2:]) / np.linalg.norm(row[:2])


OWN_WETNESS = wetness(STEADY[0])
OWN_TRANSIENT_WETNESS = wetness(TRANSIENT[0])
FED_WETNESS = wetness(STEADY[3])
CENTRE_DUCKING = 10 ** (-1 / 20)  # Of the centre against its steady gain.
# A decorrelated source is the sum of two delayed residuals.
SOURCE_POWERS = np.array([1, 1, 2, 2, 2])
MIRROR_SIGNS = np.array([1, 1, 1, -1, 1])


@dataclasses.dataclass
class Fed:
    """A speaker pair that is fed with ambience."""
    name: str
    crossfeed: float  # The far residual's gain over the near one's.
    weight: float = 1.0  # Its power among the fed pairs.


# Beyond the reference's sides, the cross-feeds are those of the fixed matrices above 24 kHz.
SIDES = Fed("side", STEADY[3, 1] / STEADY[3, 0])
NEAR_SIDES = Fed("side", -0.0445 / 0.5608)
BACKS = Fed("back", -0.217 / 0.4877)
BACKS_OF_SIDES = Fed("back", 0.0953 / 0.8054)
HEIGHTS = Fed("top", 0.25 / 0.75, weight=0.5)
# These take the place of the sources when 7.1 becomes 5.1.2, and so keep the sides apart.
OWN_HEIGHTS = Fed("top", 0.0, weight=0.5)


@dataclasses.dataclass
class Tuning:
    name: str
    has_centre: bool
    fed: list
    sources: int  # For speakers; a virtualizer gets the two residuals only.
    correlations: tuple  # Of the steady and the transient matrix: speakers, virtualizer.


TUNINGS = [
    Tuning("FrontsToCentreSides", True, [SIDES], 5, (0.8339376, 0.8637398)),
    Tuning("FrontsToCentreSidesBacks", True, [NEAR_SIDES, BACKS], 5, (0.8044639, 0.8226602)),
    Tuning("FrontsToCentreSidesHeights", True, [SIDES, HEIGHTS], 5, (0.7848234, 0.83215207)),
    Tuning("FrontsToAll", True, [NEAR_SIDES, BACKS, HEIGHTS], 5, (0.77805066, 0.81049526)),
    Tuning("SidesToBacks", False, [BACKS_OF_SIDES], 4, (1, 1)),
    Tuning("FrontsToSidesBacks", False, [NEAR_SIDES, BACKS], 5, (0.7785464, 0.81862605)),
    Tuning("FrontsToSides", False, [SIDES], 4, (0.8168012, 0.8580678)),
    Tuning("PairToHeights", False, [OWN_HEIGHTS], 4, (0.81490356, 0.8893522)),
    Tuning("FrontsToSidesHeights", False, [SIDES, HEIGHTS], 4, (0.77916396, 0.82747203)),
    Tuning("SidesToBacksHeights", False, [BACKS_OF_SIDES, HEIGHTS], 4, (0.89726824, 0.8943306)),
    Tuning("FrontsToSidesBacksHeights", False, [NEAR_SIDES, BACKS, HEIGHTS], 5,
           (0.7544992, 0.8077794)),
]


def unit(vector):
    return np.asarray(vector) / (np.linalg.norm(vector) or 1)


def mirrored(row):
    return (row * MIRROR_SIGNS[:len(row)])[[1, 0, *range(2, len(row))]]


def left_row(crossfeed, wet, direction):
    return np.concatenate([unit([1, crossfeed]), wet * unit(direction)])


def assemble(own, fed, centre):
    """The whole matrix from its left rows, scaled so that all squares add up to 2."""
    lefts = np.array([own, *fed])
    lefts *= np.sqrt(1 - centre**2) / np.linalg.norm(lefts)
    rows = [row for left in lefts for row in (left, mirrored(left))]
    if centre:
        rows.insert(1, np.pad([centre, centre], (0, len(own) - 2)))
    return np.array(rows)


def matrices(tuning, sources, ducking, directions):
    """The steady and the transient matrix, in which the fed pairs are down by `ducking`."""
    total_weight = sum(pair.weight for pair in tuning.fed)
    # Half with one fed pair, as in the reference; more pairs must not drain the own one.
    share = 1 / (1 + np.sqrt(total_weight))
    own_direction = STEADY[0, 2:sources]
    own = np.sqrt(share) * unit(left_row(0, OWN_WETNESS, own_direction))
    fed = [np.sqrt((1 - share) * pair.weight / total_weight)
           * unit(left_row(pair.crossfeed, FED_WETNESS, direction))
           for pair, direction in zip(tuning.fed, directions)]
    reference = REFERENCE["virtualizer" if sources == 2 else "speakers"][0]
    centre = reference[1][0] if tuning.has_centre else 0
    drier = own[0] * left_row(0, OWN_TRANSIENT_WETNESS, own_direction)
    return (assemble(own, fed, centre),
            assemble(drier, [ducking * row for row in fed], CENTRE_DUCKING * centre))


def coherence(matrix):
    """The correlation coefficients between the outputs, for a diffuse input."""
    covariance = matrix * SOURCE_POWERS[:matrix.shape[1]] @ matrix.T
    levels = np.sqrt(np.diag(covariance))
    return covariance / np.outer(levels, levels)


def spread_directions(tuning, sources, ducking):
    """Each fed pair's mix of the decorrelated sources that makes the outputs least alike."""
    shape = (len(tuning.fed), sources - 2)

    def likeness(flat):
        steady, _ = matrices(tuning, sources, ducking, flat.reshape(shape))
        return np.sum(np.triu(coherence(steady), 1) ** 4)  # The worst pairs count most.

    starts = np.random.default_rng(1).normal(size=(12, np.prod(shape)))
    results = [optimize.minimize(likeness, start, options={"gtol": 1e-8}) for start in starts]
    # Rounding keeps the choice between equally good results the same on every machine.
    best = min(results, key=lambda result: round(result.fun, 5))
    return [np.round(unit(direction), 2) for direction in best.x.reshape(shape)]


def design(tuning, sources, correlation):
    # The correlation does not depend on the directions, so the ducking can be found first.
    directions = np.ones((len(tuning.fed), sources - 2))

    def excess(ducking):
        steady, transient = matrices(tuning, sources, ducking, directions)
        return np.sum(steady * transient) / 2 - correlation

    ducking = 1 if correlation == 1 else optimize.brentq(excess, 0, 1, xtol=1e-12)
    if sources > 2:
        directions = spread_directions(tuning, sources, ducking)
    steady, transient = matrices(tuning, sources, ducking, directions)
    return steady, steady if correlation == 1 else transient


def design_sets(tuning):
    """The (steady, transient) matrices for speakers and for a virtualizer."""
    if tuning is TUNINGS[0]:
        return [tuple(map(np.array, pair)) for pair in REFERENCE.values()]
    return [design(tuning, sources, correlation)
            for sources, correlation in zip((tuning.sources, 2), tuning.correlations)]


def source_text(tuning, sets):
    def matrix_text(matrix):
        return "{{" + "".join(emit.braces(row + 0.0) + ",\n" for row in matrix) + "}}"

    texts = [f"{{{steady.shape[1]}, {emit.float_literal(correlation)},\n"
             f"{matrix_text(steady)},\n{matrix_text(transient)}}}"
             for (steady, transient), correlation in zip(sets, tuning.correlations)]
    return f"const ResidualTables k{tuning.name}Residuals = {{\n" + ",\n".join(texts) + "};"


def plot(designs):
    figure, (shares, likeness) = plt.subplots(1, 2, figsize=(10, 4.2), sharey=True,
                                              width_ratios=(3, 2), layout="constrained")
    colours = dict(zip(("own", "centre", "side", "back", "top"), plt.cm.tab10.colors))
    for y, (tuning, sets) in enumerate(zip(TUNINGS, designs)):
        names = ["own", *["centre"] * tuning.has_centre, "own"]
        names += [pair.name for pair in tuning.fed for _ in range(2)]
        for offset, matrix in zip((-0.19, 0.19), sets[0]):
            powers = np.sum(matrix**2, axis=1) / 2
            widths = [sum(powers[np.array(names) == name]) for name in colours]
            shares.barh(y + offset, widths, 0.34, [0, *itertools.accumulate(widths[:-1])],
                        color=list(colours.values()))
        pairs = coherence(sets[0][0])[np.triu_indices(len(names), 1)]
        likeness.plot(pairs, [y] * len(pairs), "o", color="C0", alpha=0.5, markersize=4)
        drops = [20 * np.log10(transient[-1, 1] / steady[-1, 1]) for steady, transient in sets]
        print(f"{tuning.name:27} largest correlation {np.abs(pairs).max():.2f},",
              "fed pairs at an onset {:.1f} and {:.1f} dB".format(*drops))
    shares.set_yticks(range(len(TUNINGS)), [tuning.name for tuning in TUNINGS])
    shares.invert_yaxis()
    shares.set(xlim=(0, 1), xlabel="share of the ambience: steady (upper bar), transient (lower)")
    shares.legend([plt.Rectangle((0, 0), 1, 1, color=colour) for colour in colours.values()],
                  colours, ncols=5, loc="lower center", bbox_to_anchor=(0.5, 1), frameon=False)
    likeness.set(xlim=(-1, 1), xlabel="correlation of any two outputs, steady")
    likeness.grid(axis="x")
    emit.write_figure(figure, "upmix_residuals")


def main():
    designs = [design_sets(tuning) for tuning in TUNINGS]
    emit.write_source("modules/spatial/surround_decoder/residual_tables.cpp", "./dev tables upmix",
                      ["modules/spatial/surround_decoder/residual_tables.h"],
                      "\n\n".join(map(source_text, TUNINGS, designs)))
    plot(designs)


if __name__ == "__main__":
    main()
