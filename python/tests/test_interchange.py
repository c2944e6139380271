"""COLMAP, HDF5, OpenCV and kornia layouts of regdesc's features (regdesc.interchange)."""

import math
import sqlite3

import numpy as np
import pytest

import regdesc
from regdesc import interchange


def some_regions():
    """Four ellipses: a circle, axis-aligned, and two skewed ones."""
    return np.array([[10, 20, 1 / 16, 0, 1 / 16],
                     [30.5, 40.25, 1 / 25, 0, 1 / 100],
                     [50, 60, 0.04, 0.01, 0.02],
                     [5, 7, 0.1, -0.02, 0.05]])


ANGLES = np.array([0.0, math.pi / 2, -2.0, 3.0], dtype=np.float32)


def test_kornia_frames_map_the_unit_circle_onto_the_ellipse():
    regions = some_regions()
    lafs = interchange.to_kornia_laf(regions, ANGLES)
    assert lafs.shape == (4, 2, 3)
    np.testing.assert_allclose(lafs[0], [[4, 0, 10], [0, 4, 20]], atol=1e-12)
    np.testing.assert_allclose(lafs[1, :, :2], [[0, -5], [10, 0]], atol=1e-5)  # float32 pi / 2
    # sqrt(det A) is the geometric mean of the semi-axes; E = (A A^T)^-1.
    frames = lafs[:, :, :2]
    a, b, c = regions[:, 2], regions[:, 3], regions[:, 4]
    np.testing.assert_allclose(np.sqrt(np.linalg.det(frames)), (a * c - b * b) ** -0.25)
    back, angles = interchange.from_kornia_laf(lafs)
    np.testing.assert_allclose(back, regions, rtol=1e-12, atol=1e-14)
    np.testing.assert_allclose(np.remainder(angles - ANGLES + math.pi, 2 * math.pi) - math.pi, 0, atol=1e-6)
    with pytest.raises(ValueError):
        interchange.from_kornia_laf([[[1, 0, 0], [0, -1, 0]]])  # a reflection
    with pytest.raises(ValueError):
        interchange.to_kornia_laf([[0, 0, 1, 2, 1]])  # not positive definite


class FakeKeyPoint:
    """What cv2.KeyPoint's constructor and attributes look like."""

    def __init__(self, x, y, size, angle=-1, response=0):
        self.pt = (x, y)
        self.size = size
        self.angle = angle
        self.response = response


def test_opencv_keypoints_sizes_and_angles():
    regions = some_regions()
    pt, size, angle, response = interchange.to_opencv_keypoints(
        regions, [0.0, math.pi / 2, -math.pi / 2, 10000.0], [1, 2, 3, 4])
    np.testing.assert_array_equal(pt, regions[:, :2])
    np.testing.assert_allclose(size[:2], [8, 2 * math.sqrt(50)])  # 2 s
    np.testing.assert_allclose(angle, [0, 90, 270, -1])
    np.testing.assert_array_equal(response, [1, 2, 3, 4])
    keypoints = interchange.opencv_keypoints(regions[:1], FakeKeyPoint, [math.pi / 2])
    assert keypoints[0].pt == (10.0, 20.0) and keypoints[0].size == 8.0 and keypoints[0].angle == 90.0
    circles, radians, _ = interchange.from_opencv_keypoints(
        [FakeKeyPoint(1.0, 2.0, 10.0, 270.0), FakeKeyPoint(3.0, 4.0, 4.0, -1.0)])
    np.testing.assert_allclose(circles, [[1, 2, 0.04, 0, 0.04], [3, 4, 0.25, 0, 0.25]])
    np.testing.assert_allclose(radians, [1.5 * math.pi, 0])


def test_opencv_keypoints_against_cv2():
    cv2 = pytest.importorskip("cv2")
    regions = some_regions()
    keypoints = interchange.opencv_keypoints(regions, cv2.KeyPoint, ANGLES)
    circles, radians, _ = interchange.from_opencv_keypoints(keypoints)
    np.testing.assert_allclose(circles[:, :2], regions[:, :2], rtol=1e-6)
    s = (regions[:, 2] * regions[:, 4] - regions[:, 3] ** 2) ** -0.25
    np.testing.assert_allclose(circles[:, 2], 1 / s ** 2, rtol=1e-5)
    np.testing.assert_allclose(np.remainder(radians - ANGLES + math.pi, 2 * math.pi) - math.pi, 0, atol=1e-5)


def test_colmap_database_holds_the_frames_with_the_half_pixel(tmp_path):
    regions = some_regions()
    descriptors = (np.arange(4 * 128) % 256).astype(np.uint8).reshape(4, 128)
    image = interchange.ExchangeImage("a.png", 64, 80, regions, ANGLES, descriptors)
    other = interchange.ExchangeImage("sub/b.png", 64, 80, regions[:2], None, descriptors[:2])
    path = tmp_path / "db.db"
    interchange.export_colmap(path, [image, other], [("sub/b.png", "a.png", [[0, 3], [1, 2]])])
    with sqlite3.connect(str(path)) as db:
        rows, cols, data = db.execute("SELECT rows, cols, data FROM keypoints WHERE image_id = 1").fetchone()
        pair, matches = db.execute("SELECT pair_id, data FROM matches").fetchone()
    assert (rows, cols) == (4, 6)
    keypoints = np.frombuffer(data, dtype=np.float32).reshape(4, 6)
    lafs = interchange.to_kornia_laf(regions, ANGLES)
    np.testing.assert_array_equal(keypoints[:, :2], (regions[:, :2] + 0.5).astype(np.float32))
    np.testing.assert_allclose(keypoints[:, 2:], lafs[:, :, :2].reshape(4, 4), rtol=1e-6, atol=1e-6)
    # The pair (2, 1) is stored as (1, 2) with its columns swapped.
    assert pair == 2147483647 + 2
    np.testing.assert_array_equal(np.frombuffer(matches, dtype=np.uint32).reshape(-1, 2), [[3, 0], [2, 1]])
    back = interchange.import_colmap(path)
    assert [b.name for b in back] == ["a.png", "sub/b.png"]
    np.testing.assert_array_equal(back[0].descriptors, descriptors)
    np.testing.assert_allclose(back[0].regions, regions, rtol=2e-6)
    assert (back[1].width, back[1].height) == (64, 80)
    with pytest.raises(OSError, match="not whole numbers 0..255"):
        interchange.export_colmap(tmp_path / "f.db", [image._replace(descriptors=descriptors / 3.0)])


def test_h5_files_in_the_pipelines_layout(tmp_path):
    h5py = pytest.importorskip("h5py")
    regions = some_regions()
    descriptors = np.random.default_rng(30).random((4, 16), dtype=np.float32)
    image = interchange.ExchangeImage("seq/a.png", 640, 478, regions, ANGLES, descriptors)
    other = interchange.ExchangeImage("b.png", 10, 20, regions[:3], None, descriptors[:3])
    features, matches = tmp_path / "features.h5", tmp_path / "matches.h5"
    interchange.export_h5(features, [image, other], [("seq/a.png", "b.png", [[0, 2], [3, 1]])], matches)
    with h5py.File(features, "r") as f:
        group = f["seq/a.png"]
        assert group["keypoints"].shape == (4, 2) and group["keypoints"].dtype == np.float32
        np.testing.assert_array_equal(group["descriptors"][()], descriptors.T)
        np.testing.assert_array_equal(group["image_size"][()], [640, 478])
        np.testing.assert_array_equal(group["scores"][()], np.ones(4))
    with h5py.File(matches, "r") as f:
        np.testing.assert_array_equal(f["seq-a.png/b.png/matches0"][()], [2, -1, -1, 1])
    back = interchange.import_h5(features)
    by_name = {b.name: b for b in back}
    np.testing.assert_array_equal(by_name["seq/a.png"].descriptors, descriptors)
    np.testing.assert_array_equal(by_name["seq/a.png"].regions[:, :2], regions[:, :2])
    np.testing.assert_array_equal(by_name["seq/a.png"].regions[:, 2:], regions[:, 2:])
    np.testing.assert_array_equal(by_name["seq/a.png"].angles, ANGLES)

    # A file another pipeline wrote: float16 descriptors, no ellipses: circles of the radius.
    foreign = tmp_path / "foreign.h5"
    with h5py.File(foreign, "w") as f:
        group = f.create_group("x.jpg")
        group["keypoints"] = np.array([[1.5, 2.5], [3, 4]], dtype=np.float32)
        group["descriptors"] = np.array([[0.5, 1], [2, 4], [8, 16]], dtype=np.float16)
    read = interchange.import_h5(foreign, radius=2.0)
    assert read[0].name == "x.jpg"
    np.testing.assert_array_equal(read[0].regions, [[1.5, 2.5, 0.25, 0, 0.25], [3, 4, 0.25, 0, 0.25]])
    np.testing.assert_array_equal(read[0].descriptors, [[0.5, 2, 8], [1, 4, 16]])
