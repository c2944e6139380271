#!/usr/bin/env python3
"""Overhead of the Python module: regdesc.describe() on 10,000 regions of the example
image against the library's own call (bench/describe_call, same regions, same
threads) and against running the command line from Python (subprocess, then reading
its file back with regdesc.read_features).

    PYTHONPATH=build/bench/python /usr/bin/python3 bench/python_describe_bench.py build/bench

Each figure is the fastest of REPEATS runs, the three ways run in turn; the last two\ncolumns are the ratios.
"""

import pathlib
import subprocess
import sys
import tempfile
import time

import numpy as np

import regdesc

ROOT = pathlib.Path(__file__).resolve().parents[1]
REGION_COUNT = 10_000
REPEATS = 5
SEED = 20261216


def make_regions(path):
    """10,000 regions: the example's regions, repeated with small random shifts."""
    base = regdesc.read_regions(ROOT / "examples" / "astronaut.regions")
    rng = np.random.default_rng(SEED)
    rows = base[rng.integers(0, len(base), REGION_COUNT)].copy()
    rows[:, :2] += rng.uniform(-3, 3, (REGION_COUNT, 2))
    regdesc.write_features(path, rows)  # the regions as the tool will read them
    return regdesc.read_regions(path)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "bench")
    tool, library = build / "regdesc", build / "describe_call"
    image_path = ROOT / "examples" / "astronaut.png"
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        regions_path = folder / "many.regions"
        regions = make_regions(regions_path)
        image = regdesc.read_image(image_path)
        print("%d regions of %s, fastest of %d runs" % (len(regions), image_path.name, REPEATS))
        print("%-8s %7s %10s %10s %10s %8s %8s" % ("name", "threads", "C++ s", "Python s", "tool s",
                                                   "Py/C++", "tool/Py"))
        for name in ("classic", "sift"):
            for threads in (1, 2):
                options = [] if name == "classic" else ["--descriptor", name]
                out = folder / "out.txt"

                def run_library():
                    words = [str(library), name, "2", str(image_path), str(regions_path), str(threads), "1"]
                    seconds, rows = subprocess.run(words, check=True, capture_output=True,
                                                   text=True).stdout.split()
                    return float(seconds), int(rows)

                def run_python():
                    start = time.perf_counter()
                    result = regdesc.describe(image, regions, descriptor=name, threads=threads)
                    return time.perf_counter() - start, len(result.region)

                def run_tool():
                    start = time.perf_counter()
                    subprocess.run([str(tool), "--quiet", "--threads", str(threads), *options, "2",
                                    str(image_path), str(regions_path), str(out)], check=True,
                                   stdout=subprocess.DEVNULL)
                    records = regdesc.read_features(out)
                    return time.perf_counter() - start, len(records.params)

                # The three are run in turn, so that the load of a shared machine falls on
                # each alike; the fastest run of each counts.
                times = {run: [] for run in (run_library, run_python, run_tool)}
                for _ in range(REPEATS):
                    counts = set()
                    for run in times:
                        seconds, rows = run()
                        times[run].append(seconds)
                        counts.add(rows)
                    assert len(counts) == 1, "the three made different numbers of rows"
                cpp, python, command = (min(times[run]) for run in (run_library, run_python, run_tool))
                print("%-8s %7d %10.4f %10.4f %10.4f %8.3f %8.2f" % (name, threads, cpp, python, command,
                                                                   python / cpp, command / python),
                      flush=True)

if __name__ == "__main__":
    main()
