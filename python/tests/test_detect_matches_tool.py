"""detect() gives exactly the rows the detect command writes, for every detector."""

import numpy as np
import pytest

import regdesc
from conftest import EXAMPLES, region_file_text, run_tool

# (image file, keyword arguments, the same as command-line options)
CASES = [(image, {"detector": name}, ["--detector", name])
         for name in regdesc.detectors() for image in ("camera.png", "astronaut.png")] + [
    ("camera.png", {"max_regions": 40, "radius": 2.5}, ["--max-regions", 40, "--radius", 2.5]),
    ("camera.png", {"detector": "harris-laplace", "threshold": 2000.0},
     ["--detector", "harris-laplace", "--threshold", 2000]),
    ("camera.png", {"detector": "dog", "upsample": True, "max_regions": 300},
     ["--detector", "dog", "--upsample", "--max-regions", 300]),
    ("camera.png", {"detector": "dense", "step": 12.5, "scales": (1.5, 3.0)},
     ["--detector", "dense", "--step", 12.5, "--scales", "1.5,3"]),
    ("camera.png", {"detector": "mser", "delta": 3, "min_area": 0.001, "max_area": 5000,
                    "max_variation": 0.5, "min_diversity": 0.1, "max_regions": 30},
     ["--detector", "mser", "--delta", 3, "--min-area", 0.001, "--max-area", 5000,
      "--max-variation", 0.5, "--min-diversity", 0.1, "--max-regions", 30]),
    ("astronaut.png", {"detector": "mser", "radius": 2.0}, ["--detector", "mser", "--radius", 2]),
]


@pytest.mark.parametrize("image_name, keywords, options", CASES)
def test_detect_writes_the_tools_rows(image_name, keywords, options, tmp_path):
    out = tmp_path / "out.regions"
    run_tool("detect", "--quiet", "--threads", 1, *options, EXAMPLES / image_name, out)
    image = regdesc.read_image(EXAMPLES / image_name)
    result = regdesc.detect(image, threads=2, **keywords)
    assert result.regions.dtype == np.float64 and result.regions.shape[1] == 5
    assert len(result.regions) > 0
    assert region_file_text(result.regions) == out.read_text()


@pytest.mark.parametrize("name", regdesc.detectors())
def test_kinds_and_polarity_are_those_of_the_full_format(name, camera, tmp_path):
    out = tmp_path / "out.regions"
    run_tool("detect", "--quiet", "--full", "--detector", name, EXAMPLES / "camera.png", out)
    params = regdesc.read_features(out, format="full").params
    result = regdesc.detect(camera, detector=name)
    assert result.types.dtype == np.uint32 and result.extr.dtype == np.int8
    assert np.array_equal(result.types, params[:, 6].astype(np.uint32))
    assert np.array_equal(result.extr, params[:, 8].astype(np.int8))
    assert set(np.unique(result.extr)) <= ({0} if name == "dense" else {-1, 1})


@pytest.mark.parametrize("name", ["hessian-affine", "mser"])
def test_every_image_layout_and_thread_count_gives_the_same_regions(name, camera):
    reference = regdesc.detect(camera, detector=name, threads=1)
    layouts = [camera.astype(np.float32),                    # borrowed float32
               np.asfortranarray(camera),                    # copied, other strides
               np.repeat(camera[:, :, None], 3, axis=2)]     # grey as colour
    for image in layouts:
        result = regdesc.detect(image, detector=name, threads=2)
        assert np.array_equal(result.regions, reference.regions)
        assert np.array_equal(result.types, reference.types)


def test_detect_leaves_a_borrowed_image_as_it_was(camera):
    image = camera.astype(np.float32)
    before = image.copy()
    regdesc.detect(image, upsample=True)
    assert np.array_equal(image, before)


def test_a_flat_image_has_no_regions_but_a_dense_grid():
    flat = np.full((64, 64), 90, np.uint8)
    for name in ["hessian-affine", "dog", "mser"]:
        assert regdesc.detect(flat, detector=name).regions.shape == (0, 5)
    grid = regdesc.detect(flat, detector="dense", step=16.0, scales=(2.0,))
    assert len(grid.regions) > 0 and np.all(grid.types == 0)
