"""The recordings: where they come from, who speaks or plays in them, and what is held out."""

import collections
import dataclasses
import functools
import pathlib
import re
import shutil
import subprocess
import tempfile
import zipfile
import zlib

import numpy as np

import synth_speech

ROOT = pathlib.Path(__file__).resolve().parents[2]
PACKAGE_CACHE = ROOT / "build/recordings"
SOUND_CACHE = ROOT / "build/training/sounds"
RATE = 48000  # Everything is decoded to mono at this rate.

# A source is one speaker, one album or one family of effects, and lies in one split as a whole.
# Choices are made on VALIDATION, which the final training includes. TEST is never trained on.
TRAIN, VALIDATION, TEST = "train", "validation", "test"
SPLITS = {
    VALIDATION: {
        "fillets-v",
        "klettres-es",
        "klettres-lt",
        "klettres-uk",
        "hyperrogue-hr3",
        "singularity",
    },
    TEST: {
        "asterisk-June",
        "asterisk-IvrvoiceRU",
        "klettres-de",
        "klettres-he",
        "klettres-nl",
        "klettres-pt_BR",
        "warzone-legacy",
        "hyperrogue-savino",
        "hyperrogue-domina",
    },
}


@dataclasses.dataclass(frozen=True)
class Rule:
    """Files whose path matches `pattern` belong to `source`, which may quote its groups."""

    package: str
    pattern: str
    kind: str
    source: str
    bandwidth_hz: int = RATE // 2


def asterisk(language):
    return Rule(
        f"asterisk-core-sounds-{language}-g722", r"_f_(\w+)/.*g722$", "speech", r"asterisk-\1", 7000
    )


# The first rule that matches holds.
RULES = [
    *map(asterisk, ["en", "es", "fr", "ru"]),
    Rule(
        "fillets-ng-data-cs",
        r"(?:[/-]([mv])-[^/]*|-([mv]))\.ogg$",
        "speech",
        r"fillets-\1\2",
        10000,
    ),
    Rule("fillets-ng-data-cs", r"\.ogg$", "speech", "fillets-cast", 10000),
    Rule("klettres-data", r"klettres/(\w+)/.*ogg$", "syllables", r"klettres-\1"),
    Rule("wesnoth-1.16-music", r"\.ogg$", "music", "wesnoth"),
    Rule("warzone2100-music", r"legacy_soundtrack.*opus$", "music", "warzone-legacy"),
    Rule("warzone2100-music", r"\.opus$", "music", "warzone-aftermath-and-original"),
    Rule("singularity-music", r"\.ogg$", "music", "singularity"),
    Rule("hyperrogue-music", r"music/(?:hr-)?(\w+)-.*ogg$", "music", r"hyperrogue-\1"),
    Rule("hyperrogue-music", r"sounds/([a-z-]+).*ogg$", "events", r"hyperrogue-\1"),
    Rule("ufoai-sound", r"ambience/([a-z]+).*(ogg|wav)$", "ambience", r"ufoai-\1"),
    Rule("ufoai-sound", r"/sound/(\w+)/([a-z]+(?:-[a-z]+)?).*(ogg|wav)$", "events", r"ufoai-\1-\2"),
]

# Files that are not what their package mostly is: tones among the prompts, and voices, tunes and
# plain hum among the effects.
MISFITS = re.compile(
    r"/silence|(/beep|2tone|monkeys|confbridge-(join|leave)\b).*g722|sp-shout|"
    r"/civilians/|/soldiers/|prince|/tada|/levelup|"
    r"ambience/(disco|jingle|radiomessage|tv_|hum|lights_loop|droning)"
)


@dataclasses.dataclass(frozen=True)
class Source:
    name: str
    kind: str
    bandwidth_hz: int
    files: tuple = ()

    @property
    def split(self):
        if self.kind in ("events", "ambience"):
            sixth = zlib.crc32(self.name.encode()) % 6
            return {0: TEST, 1: VALIDATION}.get(sixth, TRAIN)
        return next((split for split, names in SPLITS.items() if self.name in names), TRAIN)

    @property
    def cache(self):
        return SOUND_CACHE / f"{self.kind}-{self.name}.npy"


def fetch(package):
    """Downloads and unpacks a package, without installing it."""
    folder = PACKAGE_CACHE / package
    if folder.exists():
        return
    PACKAGE_CACHE.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=PACKAGE_CACHE) as temporary:
        work = pathlib.Path(temporary)
        subprocess.run(["apt-get", "-qq", "download", package], cwd=work, check=True)
        subprocess.run(["dpkg", "-x", next(work.glob("*.deb")), work / "files"], check=True)
        for archive in list(work.rglob("*.pk3")):
            with zipfile.ZipFile(archive) as sounds:
                sounds.extractall(archive.parent)
        shutil.move(work / "files", folder)


@functools.cache
def sources():
    files = collections.defaultdict(list)
    for package in sorted({rule.package for rule in RULES}):
        fetch(package)
        for path in sorted((PACKAGE_CACHE / package).rglob("*")):
            name = str(path.relative_to(PACKAGE_CACHE))
            if MISFITS.search(name) or path.is_symlink():
                continue
            for rule in RULES:
                if rule.package == package and (match := re.search(rule.pattern, name)):
                    files[match.expand(rule.source), rule.kind, rule.bandwidth_hz].append(path)
                    break
    recorded = [Source(*key, tuple(paths)) for key, paths in files.items()]
    return recorded + [
        Source(name, "synthetic speech", hz) for name, hz in synth_speech.VOICES.items()
    ]


def decode_with_sox(paths):
    for path in paths:
        command = ["sox", "-V1", "-D", path, *f"-t s16 - gain -3 channels 1 rate {RATE}".split()]
        yield np.frombuffer(subprocess.check_output(command), np.int16)


def decode_with_ffmpeg(paths, folder):
    """For what sox cannot read. It takes many files at once, as it is slow to start."""
    for first in range(0, len(paths), 40):
        batch = paths[first : first + 40]
        command = ["ffmpeg", "-y", "-nostdin", "-loglevel", "error"]
        for path in batch:
            command += ["-i", path]
        for i in range(len(batch)):
            command += [*f"-map {i}:a -ac 1 -ar {RATE} -f s16le".split(), folder / str(i)]
        subprocess.run(command, check=True)
        yield from (np.fromfile(folder / str(i), np.int16) for i in range(len(batch)))


def decode(paths, folder):
    if paths[0].suffix in (".g722", ".opus"):
        return decode_with_ffmpeg(paths, folder)
    return decode_with_sox(paths)


def trimmed(samples, depth_db):
    """Without the start and the end that lie `depth_db` below the loudest 10 ms."""
    hop = RATE // 100
    frames = samples[: len(samples) // hop * hop].reshape(-1, hop)
    power = frames.var(axis=1, dtype=np.float32)
    if not power.any():
        return samples[:0]
    loud = np.flatnonzero(power > power.max() * 10 ** (-depth_db / 10))
    return samples[max(loud[0] - 2, 0) * hop : (loud[-1] + 4) * hop]


def prepare(source):
    """Decodes a source into the cache: all its sounds in a row, and where each one ends."""
    if source.cache.exists():
        return
    SOUND_CACHE.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=SOUND_CACHE) as temporary:
        folder = pathlib.Path(temporary)
        paths = source.files or synth_speech.speak(source.name, folder)
        depth_db = 28 if source.kind == "syllables" else 38
        kept = [sound for whole in decode(paths, folder) if len(sound := trimmed(whole, depth_db))]
        np.save(source.cache.with_suffix(".ends.npy"), np.cumsum([len(sound) for sound in kept]))
        np.save(folder / "all.npy", np.concatenate(kept))
        (folder / "all.npy").rename(source.cache)


@functools.cache
def _load(cache):
    samples = np.asarray(np.load(cache, mmap_mode="r"))
    return np.split(samples, np.load(cache.with_suffix(".ends.npy"))[:-1])


def sounds(source):
    """A prepared source's sounds, as 16-bit samples."""
    return _load(source.cache)


class Library:
    """The sources of some splits."""

    def __init__(self, splits):
        self._sources = collections.defaultdict(list)
        for source in sources():
            if source.split in splits:
                self._sources[source.kind].append(source)

    def pick(self, kind, rng):
        """A long source comes up more often, but not in proportion: variety counts for more."""
        candidates = self._sources[kind]
        weights = self._weights(kind)
        return candidates[rng.choice(len(candidates), p=weights / weights.sum())]

    @functools.cache
    def _weights(self, kind):
        return np.sqrt([sum(map(len, sounds(source))) for source in self._sources[kind]])


library = functools.cache(Library)
