"""verify() finds what the verify command finds on the same files, and refuses bad input."""

import numpy as np
import pytest

import regdesc
from conftest import angle_file_text, descriptor_file_text, format_number, run_tool


def as_written(values, single=False):
    """Values as a file holds them (6 significant digits), read back as the tool reads them."""
    read = np.vectorize(lambda v: float(format_number(v)))(np.asarray(values, dtype=np.float64))
    return read.astype(np.float32).astype(np.float64) if single else read


@pytest.fixture(scope="module")
def described_pair(astronaut, astronaut_view2):
    """SIFT rows of both views (every orientation) and their ratio-test matches."""
    sides = []
    for image in (astronaut, astronaut_view2):
        regions = regdesc.detect(image, max_regions=500).regions
        sides.append(regdesc.describe(image, regions, descriptor="sift", angle_mode=2))
    matches = regdesc.match(sides[0].descriptors, sides[1].descriptors, ratio=0.8)
    return sides, matches


def test_verify_equals_the_command(described_pair, tmp_path):
    sides, matches = described_pair
    frames, angles = [], []
    for k, side in enumerate(sides):
        (tmp_path / ("d%d" % k)).write_text(descriptor_file_text(side.frames, side.descriptors, False))
        (tmp_path / ("d%d.angle" % k)).write_text(angle_file_text(side.angles, side.scales))
        # What the tool reads: x, y and the angles as float, a b c as double.
        frame = as_written(side.frames)
        frame[:, :2] = as_written(side.frames[:, :2], single=True)
        frames.append(frame)
        angles.append(as_written(side.angles, single=True))
    lines = ["%d\n" % len(matches.index1)]
    for i, j, d, s in zip(matches.index1.tolist(), matches.index2.tolist(), matches.distance.tolist(),
                          matches.second_distance.tolist()):
        lines.append("%d %d %s %s\n" % (i, j, format_number(d), format_number(s)))
    (tmp_path / "m").write_text("".join(lines))
    run_tool("verify", tmp_path / "d0", tmp_path / "d1", tmp_path / "m", tmp_path / "in")

    ratios = as_written(matches.distance) / as_written(matches.second_distance)
    pairs = np.column_stack([matches.index1, matches.index2])
    result = regdesc.verify(frames[0], frames[1], pairs, angles[0], angles[1], ratios, threads=2)
    assert result.used_affine
    assert result.model.shape == (3, 3) and result.model[2, 2] == 1
    written = (tmp_path / "in").read_text().split("\n")
    assert int(written[0]) == len(result.inliers) > 30
    kept = [tuple(int(v) for v in line.split()[:2]) for line in written[1:] if line]
    assert kept == [tuple(p) for p in pairs[result.inliers].tolist()]
    model_text = "".join(" ".join(format_number(v) for v in row) + "\n" for row in result.model.tolist())
    assert (tmp_path / "in.model").read_text() == model_text

    # Threads never change the result; points alone find the same plane.
    again = regdesc.verify(frames[0], frames[1], pairs, angles[0], angles[1], ratios, threads=1)
    assert np.array_equal(again.model, result.model) and np.array_equal(again.inliers, result.inliers)
    points = regdesc.verify(frames[0], frames[1], pairs, ratios=ratios)
    assert not points.used_affine
    assert len(np.intersect1d(points.inliers, result.inliers)) > 0.9 * len(result.inliers)


@pytest.mark.parametrize("arguments, error, text", [
    ({"model": "plane"}, ValueError, "invalid value for model: plane"),
    ({"threshold": 0}, ValueError, "verification threshold must be positive and finite: 0"),
    ({"confidence": 1.5}, ValueError, "verification confidence must lie between 0 and 1: 1.5"),
    ({"max_iterations": 0}, ValueError, "invalid value for max_iterations: 0"),
    ({"threshold": "3"}, TypeError, "threshold must be a number, not str"),
    ({"matches": [[0, 9]]}, ValueError, "match 0 is out of range"),
    ({"matches": [[0, 0], [1, 1], [2, 2]]}, ValueError,
     "too few matches to verify: 3 (a homography needs at least 4)"),
    ({"angles1": [0.0]}, ValueError, "angles1 and angles2 must hold one angle per region"),
])
def test_verify_refuses_bad_arguments(arguments, error, text):
    regions = np.tile([10.0, 20.0, 0.01, 0.0, 0.01], (6, 1))
    regions[:, 0] += np.arange(6) * 30
    call = {"regions1": regions, "regions2": regions, "matches": [[k, k] for k in range(6)],
            "angles1": None, "angles2": np.zeros(6)}
    call.update(arguments)
    with pytest.raises(error, match=text.replace("(", r"\(").replace(")", r"\)")):
        regdesc.verify(**call)
