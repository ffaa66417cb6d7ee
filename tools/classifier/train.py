"""Trains the content classifier's models, writes them into the product and measures them on sources
that were kept out. Run it as `./dev train`; docs/classifier.md explains the method."""

import argparse
import functools
import multiprocessing
import subprocess
import sys
import time

import numpy as np
from numpy.core._multiarray_umath import __cpu_features__

import corpus
import evaluate
import scenes
from evaluate import PROGRAMS, RATES
from scenes import MIXED, NEITHER, PLAIN

sys.path.append(str(corpus.ROOT / "tools/tables"))
import emit

SEED = 1
FEATURES = 262
# The labels of the clips, round and round.
ROTA = ["speech", "music", "effects"] * 4 + ["speech", "music", "noise", "noise"]
# How much a clip counts, for the classes and for the secondary model. Noise is easy, and gives
# way. Music counts most: the steering pays most for music taken for effects, which plays on for
# minutes. Speech comes next, as a voice that passes for effects gets no lift of its dialog. Mixed
# clips are few, and music is hard to tell from music with effects.
WEIGHTS = {
    ("speech", PLAIN): (1.5, 1),
    ("speech", MIXED): (1.5, 4),
    ("speech", NEITHER): (1.5, 0),
    ("music", PLAIN): (2.0, 1),
    ("music", MIXED): (0.4, 5.5),
    ("effects", NEITHER): (1.4, 0),
    ("noise", NEITHER): (0.8, 0),
}
# A clip's first decisions see less than a full window, and neighbours see much the same.
DECISIONS = slice(9, None, 3)

MODEL_NAMES = scenes.CLASSES + ["mixed"]
STUMP = np.dtype(
    [("feature", "u2"), ("shift", "u2"), ("scale", "f4"), ("weight", "f4"), ("threshold", "f4")]
)
MODEL = np.dtype([("count", "u4"), ("gain", "f4"), ("offset", "f4"), ("stumps", STUMP, 500)])


def run(program, arguments, data):
    command = [PROGRAMS / program, *map(str, arguments)]
    return subprocess.check_output(command, input=data)


def rows_of_clip(splits, number):
    """For each rate, the rows that qel-boost reads."""
    label = ROTA[number % len(ROTA)]
    rng = np.random.default_rng([SEED, number])
    clip = scenes.Maker(corpus.library(splits), rng, altered=True, synthetic=True).clip(label)
    class_weight, mixed_weight = WEIGHTS[label, clip.mixed]
    truth = np.float32(
        [scenes.CLASSES.index(label), class_weight, clip.mixed == MIXED, mixed_weight]
    )

    def rows(rate):
        samples = clip.samples(rate)
        output = run("qel-features", [rate, samples.shape[1]], samples.tobytes())
        features = np.frombuffer(output, np.float32).reshape(-1, FEATURES)[DECISIONS]
        return np.hstack([features, np.tile(truth, (len(features), 1))]).tobytes()

    return [rows(rate) for rate in RATES]


def train(pool, splits, clips):
    """[rate][model]"""
    rows = pool.map(functools.partial(rows_of_clip, splits), range(clips), chunksize=16)
    boosters = [
        subprocess.Popen(
            [PROGRAMS / "qel-boost", str(rate)], stdin=subprocess.PIPE, stdout=subprocess.PIPE
        )
        for rate in RATES
    ]
    for index, booster in enumerate(boosters):
        with booster.stdin:
            booster.stdin.writelines(clip[index] for clip in rows)
    rows.clear()
    models = [np.frombuffer(booster.stdout.read(), MODEL) for booster in boosters]
    if any(booster.wait() for booster in boosters):
        sys.exit("train: qel-boost failed")
    return np.array(models)


def model_text(model, rate):
    number = emit.float_literal
    stumps = "".join(
        f"{{{feature}, {shift}, {number(scale)}, {number(weight)}, {number(threshold)}}},\n"
        for feature, shift, scale, weight, threshold in model["stumps"]
    )
    head = f"{model['count']}, {number(model['gain'])}, {number(model['offset'])}"
    return f"// {rate} Hz\n" + "{" + head + ", {{\n" + stumps + "}}},\n"


def write_models(models, command):
    for name, per_rate in zip(MODEL_NAMES, models.T):
        body = "".join(map(model_text, per_rate, RATES))
        emit.write_source(
            f"modules/spatial/classifier/models/{name}.cpp",
            command,
            ["modules/spatial/classifier/models.h"],
            f"// clang-format off\nconst KvPerRate<KvModel> kKv{name.title()}Models = {{{{\n"
            f"{body}}}}};\n// clang-format on",
        )


def main():
    parser = argparse.ArgumentParser(prog="./dev train", description=__doc__)
    parser.add_argument("--clips", type=int, default=24000, help="how many clips to train on")
    parser.add_argument(
        "--validate",
        action="store_true",
        help="for trying a change: keep the validation sources out too, and measure on them",
    )
    options = parser.parse_args()
    if not (__cpu_features__["AVX2"] and __cpu_features__["FMA3"]):
        warning = "without AVX2 and FMA the arithmetic differs, and the models will differ"
        print(f"train: {warning} from those that ship", file=sys.stderr)
    splits = (corpus.TRAIN,) if options.validate else (corpus.TRAIN, corpus.VALIDATION)
    started = time.monotonic()

    def step(text):
        print(f"[{time.monotonic() - started:4.0f} s] {text}", flush=True)

    step("fetching the recordings")
    sources = corpus.sources()
    anew = [source for source in sources if not source.cache.exists()]
    step(f"decoding {len(anew)} of the {len(sources)} sources")
    with multiprocessing.Pool() as pool:
        pool.map(corpus.prepare, anew, chunksize=1)
        step(f"training on {options.clips} clips")
        write_models(train(pool, splits, options.clips), " ".join(["./dev train", *sys.argv[1:]]))
        subprocess.run(
            [corpus.ROOT / "dev", "build", "qel-classify"], check=True, stdout=subprocess.DEVNULL
        )
        step("measuring")
        print(evaluate.report(pool, corpus.VALIDATION if options.validate else corpus.TEST))
    step("done")


if __name__ == "__main__":
    main()
