"""The pictures of the headphone tables in docs/tables.md, at 48000 Hz."""

import matplotlib.pyplot as plt
import numpy as np

import emit
import filter_bank_model as bank
import headphone_early as early
import headphone_room as room
import kemar

RATE = 48000
GRID_HZ = bank.FREQUENCIES * RATE
PLOT_HZ = np.geomspace(40, 20000, 200)


def _smoothed(values):
    """Averaged over a third of an octave around each of PLOT_HZ."""
    return np.array([values[(GRID_HZ > hz / 1.12) & (GRID_HZ < hz * 1.12)].mean()
                     for hz in PLOT_HZ])


def _power_db(*spectra):
    return 10 * np.log10(_smoothed(sum(np.abs(spectrum) ** 2 for spectrum in spectra)))


def _panels(*titles):
    figure, panels = plt.subplots(1, len(titles), figsize=(12, 3.6), layout="constrained")
    for panel, title in zip(panels, titles):
        panel.set(title=title, xlabel="Hz")
        panel.grid(alpha=0.3)
    return figure, panels


def plot_early():
    figure, (level, time, colour) = _panels(
        "Level difference, dB (dots: the head)", "Time difference, ms (dots: the head)",
        "Power at both ears, dB")
    bands = [band for band in bank.parameter_bands(RATE) if 200 < band[0] < 13000]
    band_hz = np.mean(bands, axis=1)
    delay_hz = np.geomspace(150, 1500, 60)
    for index, (name, direction) in enumerate(early.DIRECTIONS.items()):
        designed = [bank.response(gains) for gains in early.pair_filters(name, RATE)]
        measured = kemar.ears(*direction)
        for ears, grid, style in ((designed, GRID_HZ, "-"), (measured, kemar.HZ, ".")):
            style = f"C{index}{style}"
            level.semilogx(band_hz, [kemar.level_difference(*ears, grid, *b) for b in bands], style)
            time.plot(delay_hz, 1000 * kemar.phase_delay(*ears, grid, delay_hz), style, ms=3)
        colour.semilogx(PLOT_HZ, _power_db(*designed), label=name)
    centre = bank.response(early.centre_filter(RATE))
    colour.semilogx(PLOT_HZ, _power_db(centre, centre), "k--", label="Centre")
    colour.legend(ncols=2, fontsize="small", loc="lower left")
    colour.set_ylim(bottom=-12)
    emit.write_figure(figure, "headphones_early", dpi=72)


def plot_room():
    figure, (level, coherence, decay) = _panels(
        "Late power at each ear, dB", "Correlation between the ears", "Energy still to come, dB")
    filters = room.line_filters(RATE)
    left, right = (room.response(filters, gains) for gains in room.output_gains(filters, RATE))
    level.semilogx(PLOT_HZ, np.transpose([_power_db(left), _power_db(right)]),
                   label=["Left", "Right"])
    powers = _smoothed(np.abs(left) ** 2) * _smoothed(np.abs(right) ** 2)
    coherence.semilogx(PLOT_HZ, _smoothed((left * right.conj()).real) / np.sqrt(powers),
                       label="Late part")
    coherence.semilogx(PLOT_HZ, kemar.diffuse_coherence(PLOT_HZ), "k--",
                       label="The head in a diffuse field")
    for hz in (250, 4000, 16000):
        octave = np.exp(-np.log2(np.maximum(GRID_HZ, 1) / hz) ** 2 * 4)
        energy = np.cumsum(np.fft.irfft(left * octave)[RATE // 2 :: -1] ** 2)[::-1]
        decay.plot(np.arange(len(energy)) * 1000 / RATE, 10 * np.log10(energy / energy[0]),
                   label=f"{hz} Hz")
    decay.set(xlabel="ms after the direct sound", xlim=(0, 280), ylim=(-60, 2))
    for panel in (level, coherence, decay):
        panel.legend(fontsize="small")
    emit.write_figure(figure, "headphones_room", dpi=72)
