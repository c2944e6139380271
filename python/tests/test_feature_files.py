"""Region and feature files: readers and writers on arrays, against small files whose
records are known and against the tool's own output."""

import struct
import warnings

import numpy as np
import pytest

import regdesc
from conftest import EXAMPLES, run_tool

ROOT50 = np.sqrt(50.0)


def test_region_file_gives_scale_and_shape(tmp_path):
    path = tmp_path / "two.regions"
    path.write_text("1.0\n2\n10 20 0.01 0 0.01\n30 40 0.04 0 0.01")  # no final newline
    assert np.array_equal(regdesc.read_regions(path),
                          [[10, 20, 0.01, 0, 0.01], [30, 40, 0.04, 0, 0.01]])
    features = regdesc.read_features(path)
    slots = features.params
    assert features.descriptors.shape == (2, 0)
    assert slots[0, [0, 1, 3]].tolist() == [10, 20, 10]
    np.testing.assert_allclose(slots[0, 9:13], [1, 0, 0, 1], atol=1e-7)
    np.testing.assert_allclose(slots[1, 3], ROOT50, rtol=1e-6)
    np.testing.assert_allclose(slots[1, 9:13], [5 / ROOT50, 0, 0, 10 / ROOT50], rtol=1e-6, atol=1e-7)
    # The frames are the ellipses written back from scale and shape.
    np.testing.assert_allclose(features.frames, [[10, 20, 0.01, 0, 0.01], [30, 40, 0.04, 0, 0.01]],
                               rtol=1e-6, atol=1e-12)


def test_count_that_disagrees_with_the_records_warns(tmp_path):
    path = tmp_path / "short.regions"
    path.write_text("1.0\n3\n10 20 0.01 0 0.01\n30 40 0.04 0 0.01\n")
    with pytest.warns(UserWarning, match="warning: in header: 3, in file: 2"):
        assert regdesc.read_regions(path).shape == (2, 5)
    with pytest.warns(UserWarning, match="warning: in header: 3, in file: 2"):
        assert regdesc.read_features(path).params.shape == (2, 36)


def test_records_that_go_wrong_are_warned_of_with_the_file_and_record(tmp_path):
    path = tmp_path / "broken.regions"
    path.write_text("1.0\n3\n10 20 0.01 0 0.01\n30 nan 0.04 0 0.01\n5 6 0.01 0 0.01 99\n")
    with pytest.warns(UserWarning) as caught:
        regions = regdesc.read_regions(path)
    assert regions.shape == (3, 5) and np.isnan(regions[1, 1])
    texts = [str(w.message) for w in caught]
    assert texts == [f"{path}: record 2: 'nan' is not a finite number; the region is kept, its "
                     "descriptor is zeros",
                     f"{path}: record 3: its line holds 6 values where the header's dimension "
                     "gives 5; the rest of the line is skipped"]


def test_descriptor_values_after_the_ellipse(tmp_path):
    path = tmp_path / "values.txt"
    path.write_text("3\n2\n1 2 1 0 1 0.5 1.5 2.5\n3 4 0.25 0 0.25 7 8 9\n")
    features = regdesc.read_features(path)
    assert features.descriptors.dtype == np.float32
    assert features.descriptors.tolist() == [[0.5, 1.5, 2.5], [7, 8, 9]]
    assert features.params[:, 13].tolist() == [3, 3]
    assert np.array_equal(regdesc.read_regions(path), [[1, 2, 1, 0, 1], [3, 4, 0.25, 0, 0.25]])


@pytest.mark.parametrize("descriptors", [None, np.arange(8, dtype=np.float32).reshape(2, 4) / 3,
                                         np.arange(6, dtype=np.uint8).reshape(2, 3)])
def test_common_format_round_trip(descriptors, tmp_path):
    frames = np.array([[10.5, 20.25, 0.01, 0.002, 0.03], [1, 2, 0.25, 0, 0.25]])
    path = tmp_path / "common.txt"
    regdesc.write_features(path, frames, descriptors)
    lines = path.read_text().splitlines()
    length = 0 if descriptors is None else descriptors.shape[1]
    assert lines[:2] == [str(length), "2"]
    assert lines[3].split()[:5] == ["1", "2", "0.25", "0", "0.25"]
    back = regdesc.read_features(path)
    np.testing.assert_allclose(back.frames, frames, rtol=1e-6)
    if descriptors is not None:
        np.testing.assert_allclose(back.descriptors, descriptors, rtol=1e-5)


def test_full_format_round_trip_keeps_every_slot(tmp_path):
    rng = np.random.default_rng(7)
    params = rng.uniform(-100, 100, (3, 36)).astype(np.float32)
    values = np.arange(15, dtype=np.float32).reshape(3, 5)
    path = tmp_path / "full.txt"
    regdesc.write_features(path, params, values, format="full")
    back = regdesc.read_features(path, format="full")
    expected = params.copy()
    expected[:, 13] = 5  # the size slot holds the number of values
    np.testing.assert_allclose(back.params, expected, rtol=1e-5)
    assert np.array_equal(back.descriptors, values)


def test_empty_lists_write_a_header(tmp_path):
    path = tmp_path / "empty.txt"
    regdesc.write_features(path, np.zeros((0, 5)))
    assert path.read_text() == "0\n0\n"
    assert regdesc.read_features(path).params.shape == (0, 36)


def test_binary_round_trip_and_layout(tmp_path):
    params = np.arange(3 * 36, dtype=np.float32).reshape(3, 36)
    values = np.linspace(0, 1, 3 * 128, dtype=np.float32).reshape(3, 128)
    path = tmp_path / "three.bin"
    regdesc.write_binary(path, params, values)
    data = path.read_bytes()
    assert len(data) == 8 + 3 * 164 * 4
    assert struct.unpack("<II", data[:8]) == (128, 3)
    back = regdesc.read_binary(path)
    expected = params.copy()
    expected[:, 13] = 128
    assert np.array_equal(back.params, expected)
    assert np.array_equal(back.descriptors, values)


def test_binary_file_shorter_than_its_header(tmp_path):
    path = tmp_path / "cut.bin"
    regdesc.write_binary(path, np.ones((3, 36)), np.ones((3, 4)))
    path.write_bytes(path.read_bytes()[:-10])
    with pytest.warns(UserWarning, match="in header: 3, in file: 2"):
        back = regdesc.read_binary(path)
    assert back.params.shape == (2, 36) and back.descriptors.shape == (2, 4)


def test_empty_binary_file(tmp_path, capfd):
    path = tmp_path / "empty.bin"
    regdesc.write_binary(path, np.zeros((0, 36)))
    assert path.read_bytes() == bytes(8)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert regdesc.read_binary(path).params.shape == (0, 36)
    assert capfd.readouterr().out == ""  # the library's progress lines are kept back


def test_mser_sections(tmp_path):
    path = tmp_path / "regions.mser"
    path.write_text("1\n10 20 4 0 0 1 0\n2\n1 2 1 0 5 1 9\n3 4 1 0 0 1 0\n")
    features = regdesc.read_mser(path)
    slots = features.params
    assert slots[:, 8].tolist() == [1, -1, -1]
    assert slots[0, [0, 1, 3]].tolist() == [10, 20, 2]
    assert slots[0, 9:13].tolist() == [2, 0, 0, 0.5]
    # The fifth number of a record has no effect.
    assert np.array_equal(slots[1, 2:], slots[2, 2:])
    assert features.descriptors.shape == (3, 0)
    path.write_text("2\n10 20 4 0 0 1 0\n")  # the second record is missing
    assert regdesc.read_mser(path).params.shape == (1, 36)


def test_tool_output_reads_back_as_describe_gave_it(astronaut, few_regions, tmp_path):
    regions, regions_path = few_regions
    out = tmp_path / "out.txt"
    run_tool("--quiet", "--descriptor", "pca-sift", 2, EXAMPLES / "astronaut.png", regions_path, out)
    result = regdesc.describe(astronaut, regions, descriptor="pca-sift")
    back = regdesc.read_features(out)
    np.testing.assert_allclose(back.descriptors, result.descriptors, rtol=1e-5, atol=1e-5)
    np.testing.assert_allclose(back.frames, result.frames, rtol=1e-5)


def test_mser_writer_gives_the_shapes_of_the_common_format(tmp_path):
    frames = np.array([[10, 20, 0.01, 0, 0.01], [30, 40, 0.04, 0.01, 0.01], [5, 6, 0.3, -0.1, 0.05]])
    mser, common = tmp_path / "r.mser", tmp_path / "r.txt"
    regdesc.write_mser(mser, frames, second=[False, True, False])
    regdesc.write_features(common, frames)
    from_mser, from_common = regdesc.read_mser(mser).params, regdesc.read_features(common).params
    assert from_mser[:, 8].tolist() == [1, 1, -1]  # first section first: rows 0, 2, then 1
    order = [0, 2, 1]
    np.testing.assert_allclose(from_mser[:, [0, 1, 3, 9, 10, 11, 12]],
                               from_common[order][:, [0, 1, 3, 9, 10, 11, 12]], rtol=1e-5, atol=1e-6)
    for bad in ([[1, 2, 0.01, 0.01, 0.01]], [[1, 2, -1, 0, 1]], [[1, 2, np.nan, 0, 1]], [[1, 2, 3]]):
        with pytest.raises(ValueError):
            regdesc.write_mser(tmp_path / "bad.mser", bad)
