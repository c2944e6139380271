"""Shared fixtures: the built command-line tool, the example image and its regions."""

import os
import pathlib
import subprocess

import numpy as np
import pytest

import regdesc

SOURCE_DIR = pathlib.Path(os.environ.get("REGDESC_SOURCE_DIR",
                                         pathlib.Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE_DIR / "examples"


def tool_path():
    path = os.environ.get("REGDESC_TOOL_PATH", str(SOURCE_DIR / "build" / "test" / "regdesc"))
    if not os.access(path, os.X_OK):
        pytest.skip("the regdesc tool is not built: " + path)
    return path


def run_tool(*words):
    """Runs the tool with the words; returns the completed process (checked)."""
    return subprocess.run([tool_path(), *map(str, words)], check=True, capture_output=True)


def format_number(value):
    """A number as the files write it: default general format, 6 significant digits."""
    return "%g" % value


def descriptor_file_text(frames, descriptors, circles):
    """The descriptor file the tool writes for these rows."""
    lines = ["%d\n%d\n" % (descriptors.shape[1], descriptors.shape[0])]
    quantised = descriptors.dtype == np.uint8
    for frame, values in zip(frames.tolist(), descriptors):
        fields = [format_number(v) for v in frame]
        head = " ".join(fields) + (" " if circles else "")
        if quantised:
            tail = "".join(" %d" % v for v in values.tolist())
        else:
            tail = "".join(" " + format_number(v) for v in values.astype(np.float64).tolist())
        lines.append(head + tail + "\n")
    return "".join(lines)


def angle_file_text(angles, scales):
    return "".join("%s %s\n" % (format_number(a), format_number(s))
                   for a, s in zip(angles.astype(np.float64).tolist(), scales.astype(np.float64).tolist()))


@pytest.fixture(scope="session")
def astronaut():
    return regdesc.read_image(EXAMPLES / "astronaut.png")


@pytest.fixture(scope="session")
def astronaut_regions():
    return regdesc.read_regions(EXAMPLES / "astronaut.regions")


@pytest.fixture(scope="session")
def few_regions(astronaut_regions, tmp_path_factory):
    """Every seventh region of the example (a spread of sizes), and its region file."""
    regions = astronaut_regions[::7]
    path = tmp_path_factory.mktemp("regions") / "few.regions"
    with open(path, "w") as out:
        out.write("1.0\n%d\n" % len(regions))
        for row in regions.tolist():
            out.write(" ".join(repr(v) for v in row) + "\n")
    assert np.array_equal(regdesc.read_regions(path), regions)
    return regions, path


def region_file_text(frames):
    """The region file the detect command writes for these rows (common format)."""
    lines = ["1.0\n%d\n" % len(frames)]
    lines += [" ".join(format_number(v) for v in frame) + "\n" for frame in frames.tolist()]
    return "".join(lines)


def write_exact_features(path, frames, descriptors=None):
    """A feature file whose numbers read back exactly: frames with 17 significant digits,
    uint8 values as integers, float values with 9 (enough for float32)."""
    length = 0 if descriptors is None else descriptors.shape[1]
    lines = ["%d\n%d\n" % (max(length, 1), len(frames))]
    for k, frame in enumerate(frames.tolist()):
        fields = ["%.17g" % v for v in frame]
        if length:
            row = descriptors[k]
            fields += ["%d" % v for v in row.tolist()] if row.dtype == np.uint8 else \
                ["%.9g" % v for v in row.astype(np.float64).tolist()]
        lines.append(" ".join(fields) + "\n")
    with open(path, "w") as out:
        out.write("".join(lines))


@pytest.fixture(scope="session")
def camera():
    return regdesc.read_image(EXAMPLES / "camera.png")


@pytest.fixture(scope="session")
def astronaut_view2():
    return regdesc.read_image(EXAMPLES / "astronaut_view2.png")


@pytest.fixture(scope="session")
def view2_homography():
    return np.loadtxt(EXAMPLES / "astronaut_view2.homography")
