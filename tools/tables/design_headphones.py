"""Designs the headphone virtualizer's tables; docs/tables.md explains the method.

It also writes the few figures of the measured head that the virtualizers' tests compare with.
"""

import numpy as np

import emit
import filter_bank_model as bank
import headphone_early as early
import headphone_plots
import headphone_room as room
import kemar

COMMAND = "./dev tables headphones"
RATES = (32000, 44100, 48000)
LAYOUTS = {"51": ("Front", "Surround", "Height"), "71": ("Front", "Side", "Back", "Height")}
CREDIT = """// Derived from the KEMAR measurements of Bill Gardner and Keith Martin, Copyright 1994 by the MIT
// Media Laboratory.
"""

DELAY_PROBES_HZ = (150, 200, 300, 400, 500, 650, 800, 1000, 1200, 1450)
SPEAKER_DEGREES = (5, 10, 20)
CROSSTALK_PROBES_HZ = np.round(500 * 2 ** (np.arange(13) / 3))


def padded(values):
    return np.pad(values, [(0, 0)] * (values.ndim - 1) + [(0, bank.PADDED_BINS - bank.BINS)])


def table(type_name, name, *fields):
    """Defines a record from its floats in memory order, which packs them into far fewer lines."""
    floats = np.concatenate([np.ravel(field).view(float) for field in fields])
    # Rounded far below hearing, so that another machine's last digits seldom change the file.
    values = emit.braces(floats.round(8) + 0.0)
    return (f"constexpr auto {name} = "
            f"std::bit_cast<{type_name}>(std::array<float, {len(floats)}>{values});")


def pair_table(name, rate):
    near, far = (padded(gains).reshape(-1, 4) for gains in early.pair_filters(name, rate))
    return table("HeadphonePairTable", f"k{name}{rate}", np.hstack([near + far, near - far]) / 2)


def rate_tables(rate):
    filters = room.line_filters(rate)
    room_fields = map(padded, (*room.output_gains(filters, rate), filters))
    return [table("PerBin<float>", f"kCentre{rate}", padded(early.centre_filter(rate))),
            *(pair_table(name, rate) for name in early.DIRECTIONS),
            table("HeadphoneRoomTables", f"kRoom{rate}", *room_fields)]


def config(layout, rate):
    pairs = ", ".join(f"&k{name}{rate}" for name in LAYOUTS[layout])
    return (f"constinit const HeadphoneVirtualizerConfig kHeadphones{layout}At{rate} = "
            f"{{&kCentre{rate}, {{{pairs}}}, &kRoom{rate}}};")


def write_tables():
    parts = [CREDIT + "namespace {", *(text for rate in RATES for text in rate_tables(rate)),
             "}  // namespace", *(config(layout, rate) for rate in RATES for layout in LAYOUTS)]
    folder = "modules/spatial/headphone_virtualizer"
    emit.write_source(f"{folder}/headphone_tables.cpp", COMMAND, [f"{folder}/headphone_tables.h"],
                      "\n\n".join(parts))


def head_figures(direction):
    ears = kemar.ears(*direction)
    levels = [(rate, low, high, kemar.level_difference(*ears, kemar.HZ, low, high))
              for rate in RATES for low, high in bank.parameter_bands(rate)
              if high > 1000 and low < 8000]
    delays = zip(DELAY_PROBES_HZ, 1000 * kemar.phase_delay(*ears, kemar.HZ, DELAY_PROBES_HZ))
    return emit.braces([levels, list(delays)], short_literal)


def crosstalk(degrees):
    near, far = kemar.ears(degrees)
    ratios = np.interp(CROSSTALK_PROBES_HZ, kemar.HZ, far / near)
    return emit.braces([(hz, (r.real, r.imag)) for hz, r in zip(CROSSTALK_PROBES_HZ, ratios)],
                       short_literal)


def short_literal(value):
    return f"{round(value, 3):g}"


def write_test_figures():
    parts = [CREDIT + "namespace test {"]
    parts += [f"const HeadDirection kHead{name} = {head_figures(direction)};"
              for name, direction in early.DIRECTIONS.items()]
    pairs = ", ".join(f"{{{degrees}, {crosstalk(degrees)}}}" for degrees in SPEAKER_DEGREES)
    parts += [f"const std::vector<HeadCrosstalk> kHeadCrosstalk = {{{pairs}}};",
              "}  // namespace test"]
    emit.write_source("tests/support/measured_head.cpp", COMMAND,
                      ["tests/support/measured_head.h"], "\n\n".join(parts))


if __name__ == "__main__":
    write_tables()
    write_test_figures()
    headphone_plots.plot_early()
    headphone_plots.plot_room()
