"""draw_regions() and draw_matches() give the bytes of the draw command's pictures."""

import re

import numpy as np
import pytest

import regdesc
from conftest import EXAMPLES, angle_file_text, run_tool, write_exact_features

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def comparable(picture, format):
    """The picture less what depends on the process that drew it: cairo numbers the
    images and surfaces of an SVG file by a count kept for the whole process."""
    return picture if format == "png" else re.sub(rb"(image|surface|source|pattern)\d+", rb"\1", picture)


@pytest.mark.parametrize("suffix, format", [(".png", "png"), (".svg", "svg")])
@pytest.mark.parametrize("with_angles", [False, True])
def test_draw_regions_gives_the_tools_picture(suffix, format, with_angles, astronaut, few_regions,
                                              tmp_path):
    regions, regions_path = few_regions
    described = regdesc.describe(astronaut, regions, descriptor="sift", angle_mode=1)
    assert np.array_equal(described.region, np.arange(len(regions)))
    words = []
    if with_angles:
        (tmp_path / "angles").write_text(angle_file_text(described.angles, described.scales))
        words = ["--angles", tmp_path / "angles"]
    out = tmp_path / ("picture" + suffix)
    run_tool("draw", "--quiet", *words, EXAMPLES / "astronaut.png", regions_path, out)
    # The angle file holds each angle to 6 digits: the same numbers as floats.
    angles = np.array([float("%g" % a) for a in described.angles]) if with_angles else None
    picture = regdesc.draw_regions(astronaut, regions, angles, format=format)
    assert isinstance(picture, bytes)
    assert picture.startswith(PNG_SIGNATURE if format == "png" else b"<?xml")
    assert comparable(picture, format) == comparable(out.read_bytes(), format)


def test_the_picture_decodes_to_the_images_size(astronaut, few_regions, tmp_path):
    picture = regdesc.draw_regions(astronaut[:100, :150], few_regions[0])
    (tmp_path / "p.png").write_bytes(picture)
    decoded = regdesc.read_image(tmp_path / "p.png")
    assert decoded.shape[:2] == (100, 150)
    # The ellipses change the image, yellow over it.
    assert not np.array_equal(decoded[:, :, :3], astronaut[:100, :150])


def test_regions_that_are_not_ellipses_are_skipped_with_a_warning():
    image = np.full((40, 50), 100, np.uint8)
    regions = np.array([[20.0, 20.0, 0.04, 0.0, 0.04], [10.0, 10.0, -1.0, 0.0, 0.04]])
    with pytest.warns(UserWarning, match="1 regions could not be drawn"):
        with_bad = regdesc.draw_regions(image, regions)
    assert with_bad == regdesc.draw_regions(image, regions[:1])


@pytest.mark.parametrize("with_homography", [False, True])
def test_draw_matches_gives_the_tools_picture(with_homography, astronaut, few_regions,
                                              astronaut_view2, view2_homography, tmp_path):
    regions1, regions1_path = few_regions
    regions2 = regdesc.detect(astronaut_view2, max_regions=300).regions
    write_exact_features(tmp_path / "two.regions", regions2)
    first = regdesc.describe(astronaut, regions1, descriptor="sift", angle_mode=0)
    second = regdesc.describe(astronaut_view2, regions2, descriptor="sift", angle_mode=0)
    matches = regdesc.match(first.descriptors, second.descriptors, ratio=0.8)
    assert len(matches.index1) > 5
    lines = ["%d\n" % len(matches.index1)] + ["%d %d 0 0\n" % pair for pair in
                                              zip(matches.index1.tolist(), matches.index2.tolist())]
    (tmp_path / "matches").write_text("".join(lines))
    words = ["--homography", EXAMPLES / "astronaut_view2.homography"] if with_homography else []
    run_tool("draw", "--quiet", "--matches", tmp_path / "matches", EXAMPLES / "astronaut_view2.png",
             tmp_path / "two.regions", *words, EXAMPLES / "astronaut.png", regions1_path,
             tmp_path / "m.png")
    homography = view2_homography if with_homography else None
    picture = regdesc.draw_matches(astronaut, regions1, astronaut_view2, regions2, matches,
                                   homography=homography)
    assert picture == (tmp_path / "m.png").read_bytes()
    pairs = np.stack([matches.index1, matches.index2], axis=-1)
    assert regdesc.draw_matches(astronaut, regions1, astronaut_view2, regions2, pairs,
                                homography) == picture
    (tmp_path / "again.png").write_bytes(picture)
    decoded = regdesc.read_image(tmp_path / "again.png")
    assert decoded.shape[:2] == (max(astronaut.shape[0], astronaut_view2.shape[0]),
                                 astronaut.shape[1] + astronaut_view2.shape[1])


def test_a_detected_region_file_draws_the_same_both_ways(astronaut, tmp_path):
    """read_regions() and the draw command read a file's centres alike (as float), so a
    file written with six digits draws the same picture from Python and the command."""
    regions_path = tmp_path / "detected.regions"
    run_tool("detect", "--max-regions", "400", EXAMPLES / "astronaut.png", regions_path)
    out = tmp_path / "picture.png"
    run_tool("draw", EXAMPLES / "astronaut.png", regions_path, out)
    picture = regdesc.draw_regions(astronaut, regdesc.read_regions(regions_path))
    assert picture == out.read_bytes()
