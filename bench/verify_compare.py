#!/usr/bin/env python3
"""Match verification against OpenCV's USAC_MAGSAC on the same matches.

    verify_compare.py TOOL BUILD_DIR CV_VERIFY [WORK_DIR]

TOOL: the regdesc tool; BUILD_DIR: a build with REGDESC_BUILD_BENCH=ON (verify_timing,
make_verify_scene); CV_VERIFY: the peer kit's cv_verify (../shared/peer-bench/build.sh
builds it). Real pairs of ../shared/data/real go through the chain
(--detector hessian-affine --descriptor sift 2, then match --ratio 0.8); synthetic sets
of 1,000 matches (plane homographies, stereo fundamental matrices) at 50, 80 and 90 %
outliers come from make_verify_scene. Both estimators run at threshold 3 px (1.5 px
for fundamental matrices), confidence 0.999, 10,000 iterations; times are the
estimation alone; the two run in turn 5 times and the median ratio is reported. Prints a table: mean corner error
(homographies; pixels, image 1's corners, against the true homography), inlier recall
and precision (synthetic sets), samples drawn, and the time ratio OpenCV / ours
(above 1: ours is faster).
"""

import pathlib
import re
import struct
import subprocess
import sys

import numpy as np

HERE = pathlib.Path(__file__).resolve().parent
REAL = HERE.parent.parent / "shared" / "data" / "real"
REPEAT = 7


def run(*words):
    return subprocess.run([str(w) for w in words], check=True, capture_output=True, text=True)


def corner_error(model_path, truth_path, width, height):
    estimate, truth = np.loadtxt(model_path), np.loadtxt(truth_path)
    corners = np.array([[0, 0, 1], [width - 1, 0, 1], [0, height - 1, 1], [width - 1, height - 1, 1]], float).T
    a, b = estimate @ corners, truth @ corners
    return float(np.mean(np.hypot(*(a[:2] / a[2] - b[:2] / b[2]))))


def recall_precision(inliers_path, labels):
    lines = pathlib.Path(inliers_path).read_text().split("\n")[1:]
    kept = np.array([int(line.split()[0]) for line in lines if line.strip()], int)
    right = int(labels[kept].sum()) if len(kept) else 0
    return right / max(1, int(labels.sum())), right / max(1, len(kept))


def ours(build, model, d1, d2, m, out, points=False):
    words = [build / "verify_timing", "--model", model, "--repeat", 1]
    if model == "fundamental":
        words += ["--threshold", 1.5]
    if points:
        words.append("--points")
    text = run(*words, d1, d2, m, out).stdout
    return {k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", text)}


def opencv(cv_verify, model, d1, d2, m, out):
    threshold = ["--threshold", "1.5"] if model == "fundamental" else []
    text = subprocess.run([str(cv_verify), "--model", model, *threshold, str(d1), str(d2), str(m), str(out)],
                          capture_output=True, text=True).stderr
    return float(re.search(r"\(([\d.]+) ms\)", text).group(1))


def alternate(build, cv_verify, model, d1, d2, m, prefix):
    """Ours and OpenCV run in turn REPEAT times (the machine's load changes by the
    second); the figures of our last run and the median time ratio."""
    ratios = []
    for _ in range(REPEAT):
        mine = ours(build, model, d1, d2, m, str(prefix) + ".ours")
        ratios.append(opencv(cv_verify, model, d1, d2, m, str(prefix) + ".cv") / mine["ms"])
    return mine, float(np.median(ratios))


def main():
    tool, build, cv_verify = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    work = pathlib.Path(sys.argv[4] if len(sys.argv) > 4 else "verify_compare_work")
    work.mkdir(exist_ok=True)
    print("%-22s %8s %10s %10s %8s %8s %8s %8s %9s" % ("set", "matches", "ours px", "cv px", "recall", "cv rec",
                                                        "samples", "4pt smp", "cv/ours t"))
    for pair in ("box", "river", "roofs"):
        first, second = ("box", "box_in_scene") if pair == "box" else (pair + "1", pair + "2")
        truth = REAL / ("%s_to_%s.homography" % (first, second))
        for name in (first, second):
            desc = work / (name + ".desc")
            if not desc.exists():
                run(tool, "--quiet", "--detector", "hessian-affine", "--descriptor", "sift", "2",
                    REAL / (name + ".png"), "-", desc)
        d1, d2, m = work / (first + ".desc"), work / (second + ".desc"), work / (pair + ".matches")
        run(tool, "match", "--ratio", "0.8", d1, d2, m)
        with open(REAL / (first + ".png"), "rb") as png:
            png.seek(16)
            width, height = struct.unpack(">II", png.read(8))
        mine, ratio = alternate(build, cv_verify, "homography", d1, d2, m, work / pair)
        points = ours(build, "homography", d1, d2, m, work / (pair + ".points"), points=True)
        print("%-22s %8d %10.2f %10.2f %8s %8s %8d %8d %9.1f" % (
            pair, mine["matches"], corner_error(work / (pair + ".ours.model"), truth, width, height),
            corner_error(work / (pair + ".cv.model"), truth, width, height), "-", "-", mine["samples"],
            points["samples"], ratio))
    for model in ("homography", "fundamental"):
        for outliers in (0.5, 0.8, 0.9):
            folder = work / ("%s_%d" % (model, round(outliers * 100)))
            folder.mkdir(exist_ok=True)
            run(build / "make_verify_scene", "--model", model, "--outliers", outliers, "--count", 1000, folder)
            labels = np.loadtxt(folder / "labels").astype(int)
            d1, d2, m = folder / "d1", folder / "d2", folder / "m"
            mine, ratio = alternate(build, cv_verify, model, d1, d2, m, folder / "run")
            points = ours(build, model, d1, d2, m, folder / "points", points=True)
            recall, precision = recall_precision(folder / "run.ours", labels)
            cv_recall, cv_precision = recall_precision(folder / "run.cv", labels)
            if model == "homography":
                errors = ("%10.2f %10.2f" % (corner_error(folder / "run.ours.model", folder / "truth", 800, 600),
                                             corner_error(folder / "run.cv.model", folder / "truth", 800, 600)))
            else:
                errors = "%10s %10s" % ("-", "-")
            print("%-22s %8d %s %8.3f %8.3f %8d %8d %9.1f   precision %.3f (cv %.3f)" % (
                folder.name, mine["matches"], errors, recall, cv_recall, mine["samples"], points["samples"],
                ratio, precision, cv_precision))


if __name__ == "__main__":
    main()
