"""Every accepted array layout of the same picture gives the same result, and arrays
read in place are left as they were."""

import numpy as np
import pytest

import regdesc


def same_result(first, second):
    return (np.array_equal(first.frames, second.frames)
            and np.array_equal(first.descriptors, second.descriptors)
            and np.array_equal(first.region, second.region)
            and np.array_equal(first.angles, second.angles)
            and np.array_equal(first.scales, second.scales))


def colour_layouts(colour):
    """The same colour picture in every layout describe() accepts."""
    padded = np.zeros((colour.shape[0] * 2, colour.shape[1] + 3, 4), np.uint8)
    padded[::2, 1:-2, :3] = colour
    return {
        "C order": np.ascontiguousarray(colour),
        "Fortran order": np.asfortranarray(colour),
        "strided view": padded[::2, 1:-2, :3],
        "read-only": np.frombuffer(colour.tobytes(), np.uint8).reshape(colour.shape),
        "float32": colour.astype(np.float32),
        "float32 Fortran": np.asfortranarray(colour.astype(np.float32)),
    }


def grey_layouts(grey):
    wide = np.zeros((grey.shape[0], grey.shape[1] * 2), np.float32)
    wide[:, ::2] = grey
    return {
        "uint8": np.ascontiguousarray(grey),
        "uint8 Fortran": np.asfortranarray(grey),
        "float32 (read in place)": grey.astype(np.float32),
        "float32 Fortran": np.asfortranarray(grey.astype(np.float32)),
        "float32 strided view": wide[:, ::2],
        "float32 reversed twice": grey.astype(np.float32)[::-1][::-1],
    }


@pytest.mark.parametrize("name", ["classic", "sift", "moments"])
def test_colour_layouts_agree(name, astronaut, few_regions):
    regions, _ = few_regions
    reference = regdesc.describe(astronaut, regions, descriptor=name)
    for layout, image in colour_layouts(astronaut).items():
        assert same_result(regdesc.describe(image, regions, descriptor=name), reference), layout


@pytest.mark.parametrize("name", ["classic", "sift", "cc"])
def test_grey_layouts_agree_with_colour_made_grey_by_truncation(name, astronaut, few_regions):
    regions, _ = few_regions
    # The tool turns a colour picture grey as (R + G + B) / 3 truncated.
    grey = (astronaut.astype(np.int32).sum(axis=2) // 3).astype(np.uint8)
    reference = regdesc.describe(astronaut, regions, descriptor=name)
    for layout, image in grey_layouts(grey).items():
        assert same_result(regdesc.describe(image, regions, descriptor=name), reference), layout


def test_colour_descriptors_take_grey_as_three_equal_planes(astronaut, few_regions):
    regions, _ = few_regions
    grey = astronaut[:, :, 1].copy()
    for name in ("color-sift", "color-hist", "clbp"):
        three = regdesc.describe(np.dstack([grey, grey, grey]), regions, descriptor=name)
        assert same_result(regdesc.describe(grey, regions, descriptor=name), three), name
        assert same_result(regdesc.describe(np.asfortranarray(grey), regions, descriptor=name), three)


def test_region_arrays_of_any_real_type_agree(astronaut, few_regions):
    regions, _ = few_regions
    reference = regdesc.describe(astronaut, regions, descriptor="classic")
    for given in (regions.tolist(), np.asfortranarray(regions),
                  np.repeat(regions, 2, axis=0)[::2]):
        assert same_result(regdesc.describe(astronaut, given, descriptor="classic"), reference)
    whole = np.round(regions).astype(np.int64)
    whole[:, 2:] = [[1, 0, 1]]  # ellipses of radius 1 in whole numbers
    assert same_result(regdesc.describe(astronaut, whole, descriptor="classic"),
                       regdesc.describe(astronaut, whole.astype(np.float64), descriptor="classic"))


@pytest.mark.parametrize("name", [e.name for e in regdesc.descriptors() if e.road != "color"])
def test_float_image_read_in_place_is_left_unchanged(name, astronaut, few_regions):
    regions, _ = few_regions
    image = (astronaut.astype(np.int32).sum(axis=2) // 3).astype(np.float32)
    kept = image.copy()
    regdesc.describe(image, regions, descriptor=name)
    assert np.array_equal(image, kept)
