"""Designs the renderer's multi-point panning tables. docs/tables.md explains the method."""

import dataclasses

import matplotlib.pyplot as plt
import numpy as np

import emit

RINGS = ("ear level", "upper", "lower", "zenith")
# The points on each ring, for types 1..6.
TYPES = [(3, 1, 0, 0), (5, 3, 0, 0), (7, 3, 0, 0), (9, 5, 0, 0), (7, 5, 3, 0), (15, 9, 5, 1)]

# Where the speakers of a wall usually stand, for each count, in the order of the table's columns.
# The room is the unit square, with x from the left and y from the front.
FRONT_X = [[0], [1/2, 0], [1/3, 0], [1/2, 1/3, 0], [1/3, 1/4, 0], [1/2, 1/3, 1/4, 0]]
SIDE_Y = [[0], [0, 1], [0, 1/2, 1], [0, 1/6, 1/2, 1], [0, 1/6, 1/2, 2/3, 1],
          [0, 1/6, 1/3, 1/2, 2/3, 1], [0, 1/6, 1/3, 1/2, 2/3, 3/4, 1]]
REAR_X = [[0], [0, 1/2], [0, 1/6], [0, 1/6, 1/2], [0, 1/6, 1/4], [0, 1/6, 1/4, 1/2]]
TOP_Y = [[1/2], [1/4, 3/4], [1/4, 1/2, 3/4], [0, 1/4, 3/4, 1], [0, 1/4, 1/2, 3/4, 1]]
TOP_X = [1/4, 3/4]

# The azimuths in degrees at which the room's corners and the middle of its sides are heard.
FRONT_CORNER, SIDE_MIDDLE, REAR_CORNER = 30, 90, 135
UPPER_RING_RADIUS = np.cos(np.radians(45)) / 2  # On the ceiling, for an elevation of 45 degrees.


@dataclasses.dataclass
class Point:
    ring: str
    azimuth: float  # Degrees to the left, -180..180.
    mirror: int
    at_zenith: bool


def points_of(ring_sizes):
    points = []
    for ring, size in zip(RINGS, ring_sizes):
        first = len(points)
        points += [Point(ring, (360 * i / size + 180) % 360 - 180, first + -i % size, size == 1)
                   for i in range(size)]
    return points


def pan(value, stops):
    """Constant-power gains over speakers at `stops`, in any order."""
    rank = np.argsort(np.argsort(stops))
    distance = np.abs(np.interp(value, sorted(stops), range(len(stops))) - rank)
    return np.where(distance < 1, np.cos(distance * np.pi / 2), 0)


def pan_across(x, left_stops):
    """The gains of a wall's centre and left speakers; their mirror images share the power."""
    return pan(x, left_stops + [1 - stop for stop in left_stops if stop != 1/2])[:len(left_stops)]


def wall_columns(point):
    """A point lies on exactly one wall, so the walls' sum keeps its power at any speaker counts."""
    off_centre = abs(point.azimuth)
    front = side = rear = 0
    x = np.interp(off_centre, [0, FRONT_CORNER, REAR_CORNER, 180], [1/2, 0, 0, 1/2])
    y = np.interp(off_centre, [FRONT_CORNER, SIDE_MIDDLE, REAR_CORNER], [0, 1/2, 1])
    if point.azimuth < 0:
        x = 1 - x
    if point.at_zenith:  # Without tops: the middle of both side walls.
        side, y = np.sqrt(1/2), 1/2
    elif off_centre <= FRONT_CORNER:
        front = 1
    elif off_centre >= REAR_CORNER:
        rear = 1
    elif point.azimuth > 0:
        side = 1
    return ([front * pan_across(x, stops) for stops in FRONT_X],
            [side * pan(y, stops) for stops in SIDE_Y],
            [rear * pan_across(x, stops) for stops in REAR_X])


def top_columns(point):
    radius = 0 if point.at_zenith else UPPER_RING_RADIUS
    x = 1/2 - radius * np.sin(np.radians(point.azimuth))
    y = 1/2 - radius * np.cos(np.radians(point.azimuth))
    left = pan(x, TOP_X)[0] if point.ring in ("upper", "zenith") else 0
    return [left * pan(y, stops) for stops in TOP_Y]


def columns_of(point):
    front, side, rear = wall_columns(point)
    return np.round(np.concatenate(front + side + rear + top_columns(point)), 7)


def literal(value):
    return emit.float_literal(value) if value else "0"


def source_text():
    lines = []
    for number, ring_sizes in enumerate(TYPES, 1):
        for point in points_of(ring_sizes):
            place = "zenith" if point.at_zenith else f"{point.ring}, {point.azimuth:.0f} degrees"
            lines += [f"// Type {number}, {place}",
                      f"{{{point.mirror}, {emit.braces(columns_of(point), literal)}}},"]
    return ("const std::array<MultiPointPanning, kPositionCodes> kMultiPointPanning = {{\n"
            + "\n".join(lines) + "\n}};")


def plot():
    """The left and centre gains of 5.1.2 against azimuth, and the points of the largest type."""
    speakers = {"centre": [1], "left": [2, 16], "left surround": [17, 43], "left top": [58]}
    panels = {"ear level": list(speakers)[:3], "upper": ["left top"]}
    figure, axes = plt.subplots(1, 2, figsize=(10, 3), sharey=True, layout="constrained")
    azimuths = np.linspace(-180, 180, 721)
    for axis, (ring, names) in zip(axes, panels.items()):
        sweep = np.array([columns_of(Point(ring, azimuth, 0, False)) for azimuth in azimuths])
        marks = [point.azimuth for point in points_of(TYPES[-1]) if point.ring == ring]
        power = 0
        for name in names:
            gains = sweep[:, speakers[name]].sum(axis=1)
            line, = axis.plot(azimuths, gains, label=name)
            axis.plot(marks, np.interp(marks, azimuths, gains), "o", color=line.get_color())
            power += gains**2
            if name != "centre":
                axis.plot(azimuths, gains[::-1], ":", color=line.get_color())
                power += gains[::-1] ** 2
        axis.plot(azimuths, power, "k", linewidth=0.8, label="total power")
        axis.set(title=f"{ring} ring", xlim=(180, -180), xticks=range(-180, 181, 60),
                 ylim=(0, 1.25), xlabel="degrees to the left (dotted: the right speakers)")
        axis.legend(ncols=4, loc="upper center", frameon=False, fontsize="small")
    axes[0].set_ylabel("gain")
    emit.write_figure(figure, "multipoint_panning")


def main():
    emit.write_source("modules/spatial/renderer/multipoint_tables.cpp", "./dev tables multipoint",
                      ["modules/spatial/renderer/multipoint.h"], source_text())
    plot()


if __name__ == "__main__":
    main()
