"""The parameter bands, read from the engine's own layouts."""

import re

import numpy as np

import emit


def _lists(rate):
    header = (emit.ROOT / "engine/core/band_layout.h").read_text(encoding="utf-8")
    numbers = r"\s*\{([^}]*)\}"
    count, *lists = re.search(rf"kBandLayout{rate} = \{{\s*\d+,\s*(\d+),{numbers},{numbers}", header).groups()
    return [np.array([int(value) for value in values.split(",")[:int(count)]]) for values in lists]


def centres_hz(rate):
    return _lists(rate)[0].astype(float)


def end_bins(rate):
    """One past each band's last bin."""
    return _lists(rate)[1]
