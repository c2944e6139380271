"""evaluate() computes what the evaluate command reports; a set against itself under the
identity is fully repeatable."""

import csv
import io
import json

import numpy as np
import pytest

import regdesc
from conftest import EXAMPLES, run_tool, write_exact_features

IDENTITY = np.eye(3)


def number(value):
    return "%.6g" % value


@pytest.fixture(scope="module")
def unique_regions(astronaut, astronaut_regions):
    """The example's regions without repeats, and their upright SIFT descriptors."""
    regions = np.unique(astronaut_regions, axis=0)
    described = regdesc.describe(astronaut, regions, descriptor="sift", angle_mode=0)
    assert np.array_equal(described.region, np.arange(len(regions)))
    return regions, described.descriptors


def test_a_set_against_itself_under_the_identity_is_fully_repeatable(astronaut, unique_regions):
    regions, descriptors = unique_regions
    result = regdesc.evaluate(regions, astronaut, regions, astronaut, IDENTITY,
                              descriptors, descriptors, threads=2)
    assert result.repeatability == 1.0
    assert result.regions == (len(regions), len(regions))
    assert result.common[0] == result.common[1] == len(result.correspondences) > 0
    assert np.array_equal(result.correspondences[:, 0], result.correspondences[:, 1])
    assert np.all(result.overlap_errors < 1e-12)  # the intersection area is computed, not copied
    assert result.has_descriptors and result.matching_score == 1.0
    assert result.correct_matches == result.common[0]
    assert np.all(result.neighbour_correct) and np.all(result.neighbour_distances == 0)
    assert np.array_equal(result.neighbours[:, 0], result.neighbours[:, 1])
    assert set(result.curves) == {"threshold", "nearest_neighbour", "distance_ratio"}
    assert result.areas == {name: curve.area for name, curve in result.curves.items()}
    nearest = result.curves["nearest_neighbour"]
    assert nearest.recall[-1] == 1.0 and np.all(nearest.false_matches == 0)


def test_without_descriptors_only_the_regions_are_measured(astronaut, unique_regions):
    regions, _ = unique_regions
    result = regdesc.evaluate(regions, (512, 512), regions, (512, 512), IDENTITY)
    assert result.repeatability == 1.0
    assert not result.has_descriptors and result.matching_score == 0
    assert result.curves == {} and result.neighbours.shape == (0, 2)


def test_regions_outside_the_other_view_and_improper_ones_are_left_out():
    regions = np.array([[20.0, 20.0, 0.04, 0.0, 0.04],     # radius 5, inside both views
                        [95.0, 20.0, 0.04, 0.0, 0.04],     # inside image 1 only
                        [30.0, 30.0, 0.04, 0.1, 0.04]])    # not an ellipse
    shifted = regions.copy()
    shifted[:, 0] += 10   # image 2 sees image 1 moved 10 pixels right
    moving = np.array([[1.0, 0, 10], [0, 1, 0], [0, 0, 1]])
    result = regdesc.evaluate(regions, (100, 50), shifted, (100, 50), moving)
    assert result.improper == (1, 1) and result.common == (1, 1)
    assert result.correspondences.tolist() == [[0, 0]] and result.repeatability == 1.0


@pytest.fixture(scope="module")
def view_pair(astronaut, astronaut_regions, astronaut_view2):
    """SIFT rows of the example and of regions detected in its second view."""
    first = regdesc.describe(astronaut, astronaut_regions[::2], descriptor="sift", angle_mode=1)
    detected = regdesc.detect(astronaut_view2, max_regions=500).regions
    second = regdesc.describe(astronaut_view2, detected, descriptor="sift", angle_mode=1)
    return first, second


@pytest.mark.parametrize("with_descriptors", [False, True])
@pytest.mark.parametrize("keywords, options", [
    ({}, []),
    ({"overlap": 0.3, "match_overlap": 0.6, "normalised_radius": 20.0},
     ["--overlap", 0.3, "--match-overlap", 0.6, "--normalised-radius", 20]),
])
def test_evaluate_reports_what_the_tool_reports(with_descriptors, keywords, options, view_pair,
                                                 astronaut, astronaut_view2, view2_homography,
                                                 tmp_path):
    first, second = view_pair
    for name, described in (("one.txt", first), ("two.txt", second)):
        write_exact_features(tmp_path / name, described.frames,
                             described.descriptors if with_descriptors else None)
    words = ["--descriptors", tmp_path / "one.txt", tmp_path / "two.txt"] if with_descriptors else []
    run_tool("evaluate", "--quiet", "--homography", EXAMPLES / "astronaut_view2.homography",
             "--out", tmp_path / "report", *options, *words, EXAMPLES / "astronaut.png",
             tmp_path / "one.txt", EXAMPLES / "astronaut_view2.png", tmp_path / "two.txt")
    result = regdesc.evaluate(first.frames, astronaut, second.frames, astronaut_view2,
                              view2_homography,
                              first.descriptors if with_descriptors else None,
                              second.descriptors if with_descriptors else None,
                              threads=2, **keywords)
    summary = json.loads((tmp_path / "report" / "summary.json").read_text())
    assert summary["regions"]["image1"] == {"total": result.regions[0], "skipped": result.improper[0],
                                            "common": result.common[0]}
    assert summary["regions"]["image2"] == {"total": result.regions[1], "skipped": result.improper[1],
                                            "common": result.common[1]}
    assert summary["repeatability"]["correspondences"] == len(result.correspondences) > 0
    assert number(summary["repeatability"]["score"]) == number(result.repeatability)
    assert 0 < result.repeatability < 1
    assert summary["ground_truth"] == {"pairs": result.ground_truth_pairs,
                                       "regions1": result.ground_truth_regions1}
    rows = list(csv.reader(io.StringIO((tmp_path / "report" / "curves.csv").read_text())))[1:]
    if not with_descriptors:
        assert summary["descriptors"] is None and rows == [] and result.curves == {}
        return
    assert summary["descriptors"]["correct_matches"] == result.correct_matches
    assert number(summary["descriptors"]["matching_score"]) == number(result.matching_score)
    assert {k: number(v) for k, v in summary["descriptors"]["curve_areas"].items()} == \
        {k: number(v) for k, v in result.areas.items()}
    expected = [[curve.name, number(t), number(r), number(p), str(c), str(f)]
                for curve in result.curves.values()
                for t, r, p, c, f in zip(curve.threshold, curve.recall, curve.one_minus_precision,
                                         curve.correct, curve.false_matches)]
    assert rows == expected


def test_rows_of_several_orientations_count_once_per_region(astronaut, astronaut_regions,
                                                            astronaut_view2, view2_homography,
                                                            tmp_path):
    """describe()'s rows in angle mode 2 are tied to their regions by Described.region:
    the figures are the regions', as the tool computes them from the region files."""
    first_regions = astronaut_regions[::2]
    second_regions = regdesc.detect(astronaut_view2, max_regions=400).regions
    first = regdesc.describe(astronaut, first_regions, descriptor="sift", angle_mode=2)
    second = regdesc.describe(astronaut_view2, second_regions, descriptor="sift", angle_mode=2)
    assert len(first.region) > len(first_regions)  # several orientations for some regions
    plain = regdesc.evaluate(first_regions, astronaut, second_regions, astronaut_view2,
                             view2_homography)
    result = regdesc.evaluate(first_regions, astronaut, second_regions, astronaut_view2,
                              view2_homography, first, second)
    assert result.repeatability == plain.repeatability
    assert len(result.neighbours) == result.common[0]
    with pytest.raises(ValueError, match="descriptors1 must have"):
        regdesc.evaluate(first_regions, astronaut, second_regions, astronaut_view2,
                         view2_homography, first.descriptors, second.descriptors)

    write_exact_features(tmp_path / "one.regions", first_regions, None)
    write_exact_features(tmp_path / "two.regions", second_regions, None)
    write_exact_features(tmp_path / "one.sift", first.frames, first.descriptors)
    write_exact_features(tmp_path / "two.sift", second.frames, second.descriptors)
    run_tool("evaluate", "--quiet", "--homography", EXAMPLES / "astronaut_view2.homography",
             "--out", tmp_path / "report", "--descriptors", tmp_path / "one.sift",
             tmp_path / "two.sift", EXAMPLES / "astronaut.png", tmp_path / "one.regions",
             EXAMPLES / "astronaut_view2.png", tmp_path / "two.regions")
    summary = json.loads((tmp_path / "report" / "summary.json").read_text())
    assert number(summary["repeatability"]["score"]) == number(plain.repeatability)
    assert summary["descriptors"]["correct_matches"] == result.correct_matches
    assert number(summary["descriptors"]["matching_score"]) == number(result.matching_score)
