"""Sets qel-render beside the nearest chain of FFmpeg's filters. Usage: beside_ffmpeg.py QEL_RENDER

Both turn the same two minutes of music into levelled, limited sound for headphones, on one thread,
from one float WAV file into another. The figures are medians of processor time, taken in turns.
"""

import pathlib
import resource
import statistics
import subprocess
import sys
import tempfile

SECONDS = 120
RUNS = 5
MUSIC = pathlib.Path("/usr/share/games/singularity/music")
TRACKS = ["A New Journey", "Aberrations", "Awakening", "Coherence"]
HEADPHONES = "dynaudnorm,sofalizer=sofa=/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa,alimiter"

# Layout, stereo tracks that fill it, FFmpeg's chain, and the share of its time that we allow ourselves.
CASES = [("stereo", 1, "surround=chl_out=5.1," + HEADPHONES, 0.25), ("7.1", 4, HEADPHONES, 0.5)]

STEERED = ["tqa", "lq-leveler", "dialog-enhancer", "surround-compressor", "virtualizer"]
SETTINGS = ["virtualizer-enable=1", "volume-leveler-enable=1", "dialog-enhancer-enable=1",
            "dialog-enhancer-amount=8", "dialog-enhancer-ducking=8",
            *(f"kv-{stage}-steering-enable=1" for stage in STEERED)]

FFMPEG = ["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-threads", "1", "-filter_threads", "1"]


def make_input(path, layout, tracks):
    inputs = [word for track in TRACKS[:tracks] for word in ("-i", MUSIC / f"{track}.ogg")]
    join = f"amerge=inputs={tracks},channelmap=channel_layout={layout},aresample=48000"
    subprocess.run([*FFMPEG, *inputs, "-filter_complex", join, "-t", str(SECONDS), "-c:a", "pcm_f32le",
                    path], check=True)


def processor_seconds(command):
    def used():
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        return usage.ru_utime + usage.ru_stime

    before = used()
    subprocess.run(command, check=True, capture_output=True)
    return used() - before


def compare(render, folder, layout, tracks, chain):
    source, result = folder / "in.wav", folder / "out.wav"
    make_input(source, layout, tracks)
    ours = [render, source, result, "--channels", "2", "--form-factor", "3",
            *(word for setting in SETTINGS for word in ("--set", setting))]
    theirs = [*FFMPEG, "-i", source, "-af", chain, "-c:a", "pcm_f32le", result]
    runs = [(processor_seconds(ours), processor_seconds(theirs)) for _ in range(RUNS)]
    return [statistics.median(times) for times in zip(*runs)]


def main(render):
    print(f"\nProcessor time for {SECONDS} s at 48000 Hz, to headphones")
    print(f"{'input':8}{'qel-render':>12}{'FFmpeg':>10}{'ratio':>8}{'at most':>9}")
    with tempfile.TemporaryDirectory() as folder:
        for layout, tracks, chain, goal in CASES:
            ours, theirs = compare(render, pathlib.Path(folder), layout, tracks, chain)
            print(f"{layout:8}{ours:10.2f} s{theirs:8.2f} s{ours / theirs:8.2f}{goal:9.2f}")


if __name__ == "__main__":
    main(sys.argv[1])
