"""describe() gives exactly the bytes the command line writes, for every descriptor."""

import numpy as np
import pytest

import regdesc
from conftest import EXAMPLES, angle_file_text, descriptor_file_text, run_tool

NAMES = [entry.name for entry in regdesc.descriptors()]


def tool_files(tmp_path, image_path, regions_path, angle_mode, *options):
    out = tmp_path / "out.txt"
    run_tool("--quiet", "--threads", 1, *options, angle_mode, image_path, regions_path, out)
    return out.read_text(), (tmp_path / "out.txt.angle").read_text()


def test_registry_lists_classic_first_and_every_name_once():
    entries = regdesc.descriptors()
    assert entries[0].name == "classic" and entries[0].road == "classic"
    assert len(set(NAMES)) == len(NAMES)
    assert all(entry.length > 0 for entry in entries)


@pytest.mark.parametrize("name", NAMES)
def test_every_descriptor_writes_the_tools_bytes(name, astronaut, few_regions, tmp_path):
    regions, regions_path = few_regions
    options = [] if name == "classic" else ["--descriptor", name]
    text, angles = tool_files(tmp_path, EXAMPLES / "astronaut.png", regions_path, 2, *options)
    result = regdesc.describe(astronaut, regions, descriptor=name, angle_mode=2, threads=1)
    entry = next(e for e in regdesc.descriptors() if e.name == name)
    assert result.descriptors.dtype == (np.uint8 if entry.quantised else np.float32)
    assert result.descriptors.shape[1] == entry.length
    assert result.frames.dtype == np.float64 and result.frames.shape == (len(result.region), 5)
    assert descriptor_file_text(result.frames, result.descriptors, name == "classic") == text
    assert angle_file_text(result.angles, result.scales) == angles
    # Rows follow the regions in order, each region at least once (clbp keeps fewer).
    assert np.all(np.diff(result.region) >= 0)
    if name != "clbp":
        assert np.array_equal(np.unique(result.region), np.arange(len(regions)))


@pytest.mark.parametrize("name, angle_mode, options, keywords", [
    ("classic", 0, [], {}),
    ("classic", 1, [], {}),
    ("sift", 0, ["--descriptor", "sift"], {}),
    ("sift", 1, ["--descriptor", "sift", "--factor", "2.5"], {"factor": 2.5}),
    ("color-sift", 1, ["--descriptor", "color-sift"], {}),
    ("clbp", 2, ["--descriptor", "clbp", "--max-scale", "6"], {"max_scale": 6.0}),
])
def test_options_write_the_tools_bytes(name, angle_mode, options, keywords, astronaut, few_regions,
                                       tmp_path):
    regions, regions_path = few_regions
    text, angles = tool_files(tmp_path, EXAMPLES / "astronaut.png", regions_path, angle_mode, *options)
    result = regdesc.describe(astronaut, regions, descriptor=name, angle_mode=angle_mode, **keywords)
    assert descriptor_file_text(result.frames, result.descriptors, name == "classic") == text
    assert angle_file_text(result.angles, result.scales) == angles


def test_classic_on_every_region_and_thread_count(astronaut, astronaut_regions, tmp_path):
    text, angles = tool_files(tmp_path, EXAMPLES / "astronaut.png", EXAMPLES / "astronaut.regions", 2)
    for threads in (1, 2, 0):
        result = regdesc.describe(astronaut, astronaut_regions, descriptor="classic", threads=threads)
        assert descriptor_file_text(result.frames, result.descriptors, True) == text
        assert angle_file_text(result.angles, result.scales) == angles


def test_regions_that_cannot_be_described_give_zeros_and_warnings(astronaut, tmp_path):
    regions = np.array([
        [100.0, 100.0, 0.01, 0.0, 0.01],      # fine
        [np.nan, 100.0, 0.01, 0.0, 0.01],     # non-finite
        [100.0, 100.0, 0.01, 0.01, 0.01],     # degenerate: ac - b^2 = 0
        [100.0, 100.0, -0.01, 0.0, 0.01],     # not positive definite
    ])
    for name in ("classic", "sift"):
        result = regdesc.describe(astronaut, regions, descriptor=name, angle_mode=0)
        assert [w[0] for w in result.warnings] == [1, 2, 3]
        assert result.descriptors[0].any()
        assert not result.descriptors[1:].any()
        assert np.isfinite(result.frames).all() and np.isfinite(result.scales).all()
    # The tool writes the same rows for the regions a file can hold.
    path = tmp_path / "bad.regions"
    path.write_text("1.0\n3\n100 100 0.01 0 0.01\n100 100 0.01 0.01 0.01\n100 100 -0.01 0 0.01\n")
    text, angles = tool_files(tmp_path, EXAMPLES / "astronaut.png", path, 0, "--descriptor", "sift")
    result = regdesc.describe(astronaut, regions[[0, 2, 3]], descriptor="sift", angle_mode=0)
    assert descriptor_file_text(result.frames, result.descriptors, False) == text
    assert angle_file_text(result.angles, result.scales) == angles


def test_no_regions_gives_empty_rows(astronaut):
    for name in ("classic", "spin", "color-hist"):
        result = regdesc.describe(astronaut, np.zeros((0, 5)), descriptor=name)
        assert result.frames.shape == (0, 5)
        assert result.descriptors.shape[0] == 0 and result.region.shape == (0,)
