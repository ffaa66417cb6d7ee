"""The training's cache of decoded sounds follows everything that made them."""

import pathlib
import re
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools/classifier"))
import corpus  # noqa: E402

RULES = [
    corpus.Rule("pkg", r"/[ab]\w*\.wav$", "events", "doors"),
    corpus.Rule("pkg", r"/c\.wav$", "events", "steps"),
]
KEEP_ALL = re.compile(r"^$")
STAMPS = {"pkg": "pkg_1-1_all.deb SHA256:01"}


def ends(source):
    return source.cache.with_suffix(".ends.npy")


class SoundCache(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = pathlib.Path(folder.name)
        stand_ins = {
            "PACKAGE_CACHE": self.root / "recordings",
            "SOUND_CACHE": self.root / "sounds",
            "RAW_FORMATS": {},
            "decode": self.decode,
        }
        for name, value in stand_ins.items():
            self.addCleanup(setattr, corpus, name, getattr(corpus, name))
            setattr(corpus, name, value)
        self.sounds = self.root / "recordings/pkg/usr/share/sounds"
        self.sounds.mkdir(parents=True)
        for name in "abc":
            (self.sounds / f"{name}.wav").write_bytes(b"RIFF" * 10)
        self.decoded = []

    def decode(self, paths, folder, package):
        """Stands in for the decoders: noise of one second for each file."""
        self.decoded.append(tuple(path.name for path in paths))
        rng = np.random.default_rng(len(self.decoded))
        return (rng.integers(-3000, 3000, corpus.RATE).astype(np.int16) for _ in paths)

    def sources(self, misfits=KEEP_ALL, stamps=STAMPS):
        return {source.name: source for source in corpus.recorded(RULES, misfits, stamps)}

    def test_a_source_is_decoded_again_when_its_files_change_and_only_then(self):
        before = self.sources()
        for source in before.values():
            corpus.prepare(source)
        self.assertEqual(sorted(self.decoded), [("a.wav", "b.wav"), ("c.wav",)])
        self.assertEqual(len(corpus.sounds(before["doors"])), 2)

        self.decoded.clear()
        for source in self.sources().values():
            corpus.prepare(source)
        self.assertEqual(self.decoded, [])

        # A new misfit takes b.wav out of the doors.
        after = self.sources(misfits=re.compile(r"/b\.wav$"))
        self.assertEqual(after["steps"].cache, before["steps"].cache)
        for source in after.values():
            corpus.prepare(source)
        self.assertEqual(self.decoded, [("a.wav",)])
        self.assertEqual(len(corpus.sounds(after["doors"])), 1)
        # Nothing is left of the doors as they were.
        kept = [path for source in after.values() for path in (source.cache, ends(source))]
        self.assertEqual(sorted(corpus.SOUND_CACHE.glob("*.npy")), sorted(kept))

    def test_the_fingerprint_follows_the_files_the_package_and_the_format(self):
        stamps = dict(STAMPS)

        def fingerprint():
            return self.sources(stamps=stamps)["doors"].fingerprint

        first = fingerprint()
        changes = {
            "a file's size": lambda: (self.sounds / "b.wav").write_bytes(b"RIFF" * 11),
            "a file's name": lambda: (self.sounds / "b.wav").rename(self.sounds / "b2.wav"),
            "the package file": lambda: stamps.update(pkg="pkg_1-2_all.deb SHA256:02"),
            "the raw format": lambda: corpus.RAW_FORMATS.update(pkg="-t u8 -r 8000 -c 1"),
        }
        seen = {first}
        for change, make in changes.items():
            make()
            self.assertNotIn(fingerprint(), seen, change)
            seen.add(fingerprint())
        self.assertEqual(fingerprint(), fingerprint())


if __name__ == "__main__":
    unittest.main()
