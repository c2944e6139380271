"""edges() and segments() give the rows and pictures the edges and segments commands write."""

import numpy as np
import pytest

import regdesc
from conftest import EXAMPLES, angle_file_text, descriptor_file_text, run_tool


@pytest.mark.parametrize("options, keywords", [
    ([], {}),
    (["--scale", "2", "--low", "4", "--high", "30"], {"scale": 2.0, "low": 4.0, "high": 30.0}),
])
def test_edges_match_the_command(options, keywords, tmp_path):
    image_path = EXAMPLES / "camera.png"
    out, picture = tmp_path / "edges.txt", tmp_path / "edges.png"
    run_tool("edges", *options, "--edges", picture, image_path, out)
    result = regdesc.edges(regdesc.read_image(image_path), **keywords)
    assert result.descriptors.dtype == np.uint8 and result.descriptors.shape[1] == 96
    assert len(result.descriptors) > 0
    assert descriptor_file_text(result.frames, result.descriptors, True) == out.read_text()
    assert angle_file_text(result.angles, result.scales) == (tmp_path / "edges.txt.angle").read_text()
    assert np.array_equal(result.edge_map, regdesc.read_image(picture))
    assert set(np.unique(result.edge_map)) <= {0, 128, 255}


def test_edges_of_the_same_picture_in_every_layout_agree(astronaut):
    reference = regdesc.edges(astronaut)
    grey = (astronaut.astype(np.int32).sum(axis=2) // 3).astype(np.uint8)
    for image in (astronaut.astype(np.float32), grey, grey.astype(np.float32),
                  np.asfortranarray(grey.astype(np.float32))):
        result = regdesc.edges(image)
        for field in ("frames", "descriptors", "angles", "scales", "edge_map"):
            assert np.array_equal(getattr(result, field), getattr(reference, field)), field


def test_edges_of_a_flat_image_are_none():
    result = regdesc.edges(np.full((30, 40), 7.5, np.float32))
    assert result.frames.shape == (0, 5) and result.descriptors.shape == (0, 96)
    assert not result.edge_map.any() and result.edge_map.shape == (30, 40)


def test_segments_match_the_command(tmp_path):
    image_path = EXAMPLES / "chelsea.png"
    out, picture = tmp_path / "segments.txt", tmp_path / "labels.png"
    run_tool("segments", "--threshold", "500", "--min-size", "200", "--labels", picture, image_path, out)
    image = regdesc.read_image(image_path)
    result = regdesc.segments(image, threshold=500.0, min_size=200)
    assert result.descriptors.dtype == np.float32 and result.descriptors.shape[1] == 128
    assert len(result.descriptors) > 0
    assert descriptor_file_text(result.frames, result.descriptors, False) == out.read_text()
    assert angle_file_text(result.angles, result.scales) == (tmp_path / "segments.txt.angle").read_text()
    # The command draws each label in a colour of its own, label 0 in black.
    labels, colours = result.labels, regdesc.read_image(picture)
    assert labels.shape == image.shape[:2] and labels.dtype == np.int32
    assert not colours[labels == 0].any()
    pairs = np.unique(np.stack([labels.ravel(), colours.reshape(-1, 3) @ [65536, 256, 1]]), axis=1)
    assert pairs.shape[1] == len(np.unique(labels)) > 1


def test_segments_of_grey_equal_those_of_three_equal_planes(astronaut):
    grey = np.ascontiguousarray(astronaut[::2, ::2, 0])
    one = regdesc.segments(grey)
    three = regdesc.segments(np.dstack([grey] * 3))
    for field in one._fields:
        assert np.array_equal(getattr(one, field), getattr(three, field)), field


def test_segments_print_nothing(astronaut, capfd):
    regdesc.segments(astronaut[:64, :64])
    assert capfd.readouterr().out == ""
