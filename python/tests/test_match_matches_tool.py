"""match() gives exactly the matches the match command writes for the same files."""

import numpy as np
import pytest

import regdesc
from conftest import format_number, run_tool, write_exact_features


def matches_file_text(matches):
    lines = ["%d\n" % len(matches.index1)]
    for i, j, d, s in zip(matches.index1.tolist(), matches.index2.tolist(),
                          matches.distance.tolist(), matches.second_distance.tolist()):
        lines.append("%d %d %s %s\n" % (i, j, format_number(d), format_number(s)))
    return "".join(lines)


@pytest.fixture(scope="module")
def sift_pair(astronaut, astronaut_regions, astronaut_view2):
    """uint8 SIFT descriptors of the example and of its second view."""
    first = regdesc.describe(astronaut, astronaut_regions[::3], descriptor="sift", angle_mode=1)
    regions2 = regdesc.detect(astronaut_view2, max_regions=400).regions
    second = regdesc.describe(astronaut_view2, regions2, descriptor="sift", angle_mode=1)
    return (first.frames, first.descriptors), (second.frames, second.descriptors)


@pytest.fixture(scope="module")
def float_pair():
    """Float descriptors with a fixed seed, and some rows repeated (ties)."""
    generator = np.random.default_rng(7)
    first = generator.normal(size=(60, 24)).astype(np.float32)
    second = generator.normal(size=(45, 24)).astype(np.float32)
    second[10] = second[3]
    first[5] = second[3]
    return (np.zeros((60, 5)), first), (np.zeros((45, 5)), second)


OPTION_CASES = [
    ({}, []),
    ({"ratio": 0.8}, ["--ratio", 0.8]),
    ({"mutual": True}, ["--mutual"]),
    ({"max_distance": 250.0}, ["--max-distance", 250]),
    ({"max_distance": 6.0}, ["--max-distance", 6]),
    ({"ratio": 0.9, "mutual": True, "max_distance": 300.0},
     ["--ratio", 0.9, "--mutual", "--max-distance", 300]),
]


@pytest.mark.parametrize("pair_name", ["sift_pair", "float_pair"])
@pytest.mark.parametrize("keywords, options", OPTION_CASES)
def test_match_gives_the_tools_matches(pair_name, keywords, options, request, tmp_path):
    (frames1, values1), (frames2, values2) = request.getfixturevalue(pair_name)
    write_exact_features(tmp_path / "one.txt", frames1, values1)
    write_exact_features(tmp_path / "two.txt", frames2, values2)
    run_tool("match", "--quiet", *options, tmp_path / "one.txt", tmp_path / "two.txt",
             tmp_path / "matches.txt")
    result = regdesc.match(values1, values2, threads=2, **keywords)
    assert result.index1.dtype == np.int64 and result.distance.dtype == np.float64
    assert matches_file_text(result) == (tmp_path / "matches.txt").read_text()


def test_a_single_candidate_has_no_second_distance(tmp_path):
    values1 = np.array([[0, 0], [3, 4]], np.uint8)
    values2 = np.array([[3, 0]], np.uint8)
    write_exact_features(tmp_path / "one.txt", np.zeros((2, 5)), values1)
    write_exact_features(tmp_path / "two.txt", np.zeros((1, 5)), values2)
    run_tool("match", "--quiet", "--ratio", 0.5, tmp_path / "one.txt", tmp_path / "two.txt",
             tmp_path / "matches.txt")
    result = regdesc.match(values1, values2, ratio=0.5)
    assert result.second_distance.tolist() == [regdesc.no_second_distance] * 2 == [-1.0, -1.0]
    assert result.distance.tolist() == [3.0, 4.0]
    assert matches_file_text(result) == (tmp_path / "matches.txt").read_text()


def test_ties_go_to_the_lower_index_and_fail_the_ratio_test():
    values2 = np.array([[9, 9], [3, 4], [3, 4]], np.float32)
    result = regdesc.match(np.array([[3, 4]], np.uint8), values2)
    assert (result.index2.tolist(), result.distance.tolist(), result.second_distance.tolist()) == \
        ([1], [0.0], [0.0])
    assert len(regdesc.match(np.array([[3, 4]]), values2, ratio=0.99).index1) == 0


def test_byte_and_float_arrays_of_the_same_values_match_alike(sift_pair):
    (_, values1), (_, values2) = sift_pair
    as_bytes = regdesc.match(values1, values2, ratio=0.8)
    as_floats = regdesc.match(values1.astype(np.float32), values2.astype(np.float64), ratio=0.8)
    for got, expected in zip(as_floats, as_bytes):
        assert np.array_equal(got, expected)


def test_an_empty_set_gives_no_matches():
    result = regdesc.match(np.zeros((0, 8), np.uint8), np.ones((3, 8), np.uint8))
    assert [len(field) for field in result] == [0, 0, 0, 0]
    assert len(regdesc.match(np.ones((3, 8)), np.zeros((0, 8))).index1) == 0
