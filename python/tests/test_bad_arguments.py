"""Every kind of bad argument raises a clear exception (never a crash or an exit)."""

import re
import warnings

import numpy as np
import pytest

import regdesc

GOOD_IMAGE = np.full((40, 50), 100, np.uint8)
GOOD_REGIONS = np.array([[20.0, 20.0, 0.04, 0.0, 0.04]])
NAN_IMAGE = np.full((40, 50), 100, np.float32)
NAN_IMAGE[3, 4] = np.nan
INF_COLOUR = np.zeros((40, 50, 3), np.float32)
INF_COLOUR[1, 2, 2] = np.inf


@pytest.mark.parametrize("image, error, message", [
    ([[1, 2], [3, 4]], TypeError, "image must be a NumPy array, not list"),
    (None, TypeError, "image must be a NumPy array, not NoneType"),
    (GOOD_IMAGE.astype(np.float64), TypeError, "image samples must be uint8 or float32, not float64"),
    (GOOD_IMAGE.astype(np.int16), TypeError, "image samples must be uint8 or float32, not int16"),
    (GOOD_IMAGE.astype(">f4"), TypeError, "image samples must be uint8 or float32"),
    (GOOD_IMAGE.astype(bool), TypeError, "image samples must be uint8 or float32, not bool"),
    (np.zeros(10, np.uint8), ValueError, "image must be H x W (grey) or H x W x 3 (colour), not shape (10,)"),
    (np.zeros((4, 5, 4), np.uint8), ValueError, "not shape (4, 5, 4)"),
    (np.zeros((4, 5, 3, 1), np.uint8), ValueError, "not shape (4, 5, 3, 1)"),
    (np.zeros((0, 5), np.uint8), ValueError, "empty image: shape (0, 5)"),
    (np.zeros((5, 0, 3), np.float32), ValueError, "empty image"),
    (NAN_IMAGE, ValueError, "image holds a non-finite sample"),
    (INF_COLOUR, ValueError, "image holds a non-finite sample"),
])
def test_bad_images(image, error, message):
    for call in (lambda: regdesc.describe(image, GOOD_REGIONS),
                 lambda: regdesc.edges(image),
                 lambda: regdesc.detect(image),
                 lambda: regdesc.detect(image, detector="mser"),
                 lambda: regdesc.draw_regions(image, GOOD_REGIONS),
                 lambda: regdesc.draw_matches(GOOD_IMAGE, GOOD_REGIONS, image, GOOD_REGIONS, [[0, 0]])):
        with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
            call()


def test_image_too_large_is_refused_before_any_work():
    huge = np.lib.stride_tricks.as_strided(np.zeros(1, np.uint8), shape=(20000, 20000), strides=(0, 0))
    with pytest.raises(ValueError, match="image too large: 20000 x 20000 pixels, limit 268435456"):
        regdesc.describe(huge, GOOD_REGIONS)


@pytest.mark.parametrize("regions, error, message", [
    (np.zeros((3, 4)), ValueError, "regions must have 5 columns, not 4"),
    (np.zeros(5), ValueError, "regions must be a 2-dimensional array, not 1-dimensional"),
    (np.zeros((2, 5, 1)), ValueError, "not 3-dimensional"),
    ([["a", "b", "c", "d", "e"]], TypeError, "regions must hold real numbers"),
    (np.zeros((1, 5), complex), TypeError, "regions must hold real numbers, not complex128"),
    (np.zeros((1, 5), bool), TypeError, "regions must hold real numbers, not bool"),
    (None, TypeError, "regions must hold real numbers, not object"),
    ([[1, 2, 3], [4, 5]], TypeError, "regions must"),
])
def test_bad_regions(regions, error, message):
    with pytest.raises(error, match=message):
        regdesc.describe(GOOD_IMAGE, regions)


@pytest.mark.parametrize("keywords, error, message", [
    ({"descriptor": "nope"}, ValueError, "unknown descriptor nope"),
    ({"descriptor": ""}, ValueError, "unknown descriptor "),
    ({"descriptor": 3}, TypeError, ""),
    ({"threads": -1}, ValueError, "invalid value for threads: -1"),
    ({"threads": 5000}, ValueError, "invalid value for threads: 5000"),
    ({"threads": 1.5}, TypeError, ""),
    ({"descriptor": "sift", "factor": 0.0}, ValueError, "invalid value for factor: 0.0"),
    ({"descriptor": "sift", "factor": -2.0}, ValueError, "invalid value for factor"),
    ({"descriptor": "sift", "factor": float("nan")}, ValueError, "invalid value for factor: nan"),
    ({"descriptor": "sift", "factor": 1e300}, ValueError, "invalid value for factor"),
    # The command line's rule: only the region pipeline takes a factor (the default
    # descriptor is the classic road's, as there).
    ({"factor": 2.0}, ValueError, "factor needs a descriptor of the region pipeline"),
    ({"descriptor": "color-sift", "factor": 2.0}, ValueError,
     "factor needs a descriptor of the region pipeline"),
    ({"angle_mode": 2 ** 40}, ValueError, "invalid value for angle_mode"),
    ({"descriptor": "sift", "max_scale": 4.0}, ValueError, "max_scale needs descriptor clbp"),
    ({"descriptor": "clbp", "max_scale": 0.0}, ValueError, "invalid value for max_scale: 0.0"),
    ({"descriptor": "color-sift", "image": GOOD_IMAGE.astype(np.float32)}, TypeError,
     "colour descriptors need an 8-bit image"),
])
def test_bad_options(keywords, error, message):
    arguments = {"image": GOOD_IMAGE, "regions": GOOD_REGIONS, **keywords}
    with pytest.raises(error, match=message):
        regdesc.describe(**arguments)


@pytest.mark.parametrize("call, error, message", [
    (lambda: regdesc.edges(GOOD_IMAGE, low=30.0, high=20.0), ValueError, "low must not exceed high"),
    (lambda: regdesc.edges(GOOD_IMAGE, scale=0.0), ValueError, "invalid value for scale: 0.0"),
    (lambda: regdesc.edges(GOOD_IMAGE, low=-1.0), ValueError, "invalid value for low: -1.0"),
    (lambda: regdesc.edges(GOOD_IMAGE, high=float("inf")), ValueError, "invalid value for high: inf"),
    (lambda: regdesc.segments(GOOD_IMAGE.astype(np.float32)), TypeError, "segments need an 8-bit image"),
    (lambda: regdesc.segments(GOOD_IMAGE, min_size=-1), ValueError, "invalid value for min_size: -1"),
    (lambda: regdesc.segments(GOOD_IMAGE, threshold=-3.0), ValueError, "invalid value for threshold"),
    (lambda: regdesc.segments(np.zeros((0, 3), np.uint8)), ValueError, "empty image"),
])
def test_bad_edges_and_segments_arguments(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_bad_files(tmp_path):
    missing = tmp_path / "missing.png"
    text = tmp_path / "text.png"
    text.write_text("not an image at all\n")
    truncated = tmp_path / "cut.pgm"
    truncated.write_bytes(b"P5\n100 100\n255\n" + bytes(10))
    for path in (missing, tmp_path, text):
        with pytest.raises(OSError, match="cannot read image " + str(path)):
            regdesc.read_image(path)
    # The exception says why, and is the OSError subclass Python's own open() raises.
    with pytest.raises(FileNotFoundError, match="No such file or directory"):
        regdesc.read_image(missing)
    with pytest.raises(IsADirectoryError):
        regdesc.read_image(tmp_path)
    with pytest.raises(OSError, match=r"cannot read image .*text.png \(.+\)"):
        regdesc.read_image(text)
    with pytest.raises(FileNotFoundError):
        regdesc.read_regions(missing)
    # A short raster is the reader's business: an image or an error, never a crash.
    try:
        assert regdesc.read_image(truncated).shape == (100, 100)
    except OSError as error:
        assert "cannot read image" in str(error)
    with pytest.raises(ValueError, match="invalid value for max_pixels: 0"):
        regdesc.read_image(text, max_pixels=0)
    for reader in (regdesc.read_regions, regdesc.read_features, regdesc.read_binary, regdesc.read_mser):
        with pytest.raises(OSError, match=str(missing)):
            reader(missing)
        with pytest.raises(OSError):
            reader(tmp_path)  # a folder
    with pytest.raises(OSError):
        regdesc.read_regions(text)  # not a region file
    with pytest.raises(ValueError, match="format must be 'common' or 'full', not 'binary'"):
        regdesc.read_features(text, format="binary")
    with pytest.raises(OSError, match="cannot write"):
        regdesc.write_features(tmp_path / "no" / "such.txt", GOOD_REGIONS)
    with pytest.raises(OSError, match="cannot write"):
        regdesc.write_binary(tmp_path / "no" / "such.bin", np.zeros((1, 36)))


@pytest.mark.parametrize("call, error, message", [
    (lambda p: regdesc.write_features(p, [[1, 2, np.nan, 0, 1]]), ValueError, "frames hold a non-finite value"),
    (lambda p: regdesc.write_features(p, GOOD_REGIONS, [[np.inf]]), ValueError,
     "descriptors hold a non-finite value"),
    (lambda p: regdesc.write_features(p, GOOD_REGIONS, np.zeros((2, 3))), ValueError,
     "descriptors must have 1 rows, not 2"),
    (lambda p: regdesc.write_features(p, np.zeros((1, 36)), format="common"), ValueError,
     "frames must have 5 columns, not 36"),
    (lambda p: regdesc.write_features(p, GOOD_REGIONS, format="full"), ValueError,
     "params must have 36 columns, not 5"),
    (lambda p: regdesc.write_binary(p, np.zeros((2, 36)), np.zeros(2)), ValueError,
     "descriptors must be a 2-dimensional array"),
    (lambda p: regdesc.write_binary(p, np.full((1, 36), np.nan)), ValueError, "params hold a non-finite value"),
])
def test_bad_records_to_write(call, error, message, tmp_path):
    path = tmp_path / "out"
    with pytest.raises(error, match=message):
        call(path)
    assert not path.exists()


@pytest.mark.parametrize("keywords, error, message", [
    ({"detector": "nope"}, ValueError, r"unknown detector nope \(known: hessian-affine, .* and mser\)"),
    ({"max_regions": -1}, ValueError, "invalid value for max_regions: -1"),
    ({"radius": 0.0}, ValueError, "invalid value for radius: 0.0"),
    ({"radius": "3"}, TypeError, "radius must be a number, not str"),
    ({"upsample": "yes"}, TypeError, "upsample must be True, False or None, not str"),
    ({"upsample": 1}, TypeError, "upsample must be True, False or None, not int"),
    ({"threshold": -1.0}, ValueError, "invalid value for threshold: -1.0"),
    ({"threshold": float("nan")}, ValueError, "invalid value for threshold: nan"),
    ({"detector": "dense", "step": 0.0}, ValueError, "invalid value for step: 0.0"),
    ({"detector": "dense", "scales": ()}, ValueError, "invalid value for scales: none given"),
    ({"detector": "dense", "scales": (1.0, -2.0)}, ValueError, "invalid value for scales: -2.0"),
    ({"detector": "dense", "scales": "1,2"}, TypeError, "scales must be a sequence of numbers"),
    ({"detector": "dense", "scales": 3.0}, TypeError, "scales must be a sequence of numbers"),
    ({"threads": -1}, ValueError, "invalid value for threads: -1"),
    ({"delta": 3}, ValueError, r"delta does not apply to detector hessian-affine \(only to mser\)"),
    ({"detector": "dense", "min_area": 0.1}, ValueError,
     r"min_area does not apply to detector dense \(only to mser\)"),
    ({"step": 4.0}, ValueError, r"step does not apply to detector hessian-affine \(only to dense\)"),
    ({"detector": "dog", "scales": (2.0,)}, ValueError, "scales does not apply to detector dog"),
    ({"detector": "dense", "threshold": 3.0}, ValueError, "threshold does not apply to detector dense"),
    ({"detector": "mser", "upsample": True}, ValueError, "upsample does not apply to detector mser"),
    ({"detector": "mser", "delta": 0}, ValueError, "MSER delta must be in 1 .. 255, got 0"),
    ({"detector": "mser", "delta": 1.5}, TypeError, "delta must be a whole number, not float"),
    ({"detector": "mser", "min_diversity": 1.0}, ValueError, "MSER minimum diversity must be in"),
    ({"detector": "mser", "max_area": float("nan")}, ValueError, "invalid value for max_area: nan"),
    ({"detector": "mser", "max_area": "x"}, TypeError, "max_area must be a number, not str"),
    ({"detector": "mser", "min_area": 0.5, "max_area": 0.1}, ValueError,
     "MSER minimum area .* exceeds the maximum"),
])
def test_bad_detect_arguments(keywords, error, message):
    with pytest.raises(error, match=message):
        regdesc.detect(GOOD_IMAGE, **keywords)


BYTES = np.ones((1, 4), np.uint8)


@pytest.mark.parametrize("call, error, message", [
    (lambda: regdesc.match(BYTES, np.ones((2, 5))), ValueError,
     "cannot match descriptors of length 4 with descriptors of length 5"),
    (lambda: regdesc.match(np.ones((1, 0)), np.ones((1, 0))), ValueError,
     "cannot match descriptors without values"),
    (lambda: regdesc.match(BYTES, BYTES, ratio=0), ValueError, "ratio must be a positive number"),
    (lambda: regdesc.match(BYTES, BYTES, ratio=float("nan")), ValueError, "ratio must be a positive number"),
    (lambda: regdesc.match(BYTES, BYTES, ratio="0.8"), TypeError, "ratio must be a number, not str"),
    (lambda: regdesc.match(BYTES, BYTES, max_distance=-1), ValueError,
     "maximum distance must be a number >= 0"),
    (lambda: regdesc.match(np.full((1, 4), np.nan), BYTES), ValueError,
     "descriptor values must be finite numbers"),
    (lambda: regdesc.match(np.ones(4), BYTES), ValueError, "descriptors1 must be a 2-dimensional array"),
    (lambda: regdesc.match(BYTES, [["a"] * 4]), TypeError, "descriptors2 must hold real numbers"),
    (lambda: regdesc.match(BYTES, None), TypeError, "descriptors2 must hold real numbers, not object"),
    (lambda: regdesc.match(BYTES, BYTES, threads=5000), ValueError, "invalid value for threads: 5000"),
])
def test_bad_match_arguments(call, error, message):
    with pytest.raises(error, match=message):
        call()


def evaluate_good(**changes):
    arguments = {"regions1": GOOD_REGIONS, "size1": (50, 40), "regions2": GOOD_REGIONS,
                 "size2": (50, 40), "homography": np.eye(3), **changes}
    return regdesc.evaluate(**arguments)


@pytest.mark.parametrize("changes, error, message", [
    ({"homography": np.zeros((3, 3))}, ValueError, "the homography is singular"),
    ({"homography": np.eye(3)[:2]}, ValueError, "homography must have 3 rows, not 2"),
    ({"homography": np.eye(4)}, ValueError, "homography must have 3 columns, not 4"),
    ({"homography": np.full((3, 3), np.inf)}, ValueError, "homography holds a non-finite number"),
    ({"size1": (0, 40)}, ValueError, "image sizes must not be empty"),
    ({"size2": (50, -1)}, ValueError, "invalid value for size2: -1"),
    ({"size1": "ab"}, TypeError, r"size1 must be a pair \(width, height\)"),
    ({"size1": (1.5, 40)}, TypeError, "of whole numbers"),
    ({"size1": 50}, TypeError, "size1 must be a pair"),
    ({"overlap": 0.0}, ValueError, r"overlap thresholds must lie in \(0, 1\]"),
    ({"match_overlap": 1.5}, ValueError, "overlap thresholds must lie in"),
    ({"normalised_radius": -1.0}, ValueError, "the normalised radius must be a positive number"),
    ({"descriptors1": BYTES}, ValueError, "descriptors1 and descriptors2 must be given together"),
    ({"descriptors1": np.ones((2, 4)), "descriptors2": BYTES}, ValueError,
     "descriptors1 must have 1 rows, not 2"),
    ({"descriptors1": BYTES, "descriptors2": np.ones((1, 5))}, ValueError, "descriptor lengths differ: 4 and 5"),
    ({"descriptors1": np.full((1, 4), np.nan), "descriptors2": BYTES}, ValueError,
     "descriptor value beyond 1e15 in regions1"),
    ({"regions1": np.ones((1, 4))}, ValueError, "regions1 must have 5 columns, not 4"),
])
def test_bad_evaluate_arguments(changes, error, message):
    with pytest.raises(error, match=message):
        evaluate_good(**changes)


@pytest.mark.parametrize("call, error, message", [
    (lambda: regdesc.draw_regions(GOOD_IMAGE, GOOD_REGIONS, [1.0, 2.0]), ValueError,
     "got 2 angles for 1 regions"),
    (lambda: regdesc.draw_regions(GOOD_IMAGE, GOOD_REGIONS, [[1.0]]), ValueError,
     "angles must be a 1-dimensional array"),
    (lambda: regdesc.draw_regions(GOOD_IMAGE, GOOD_REGIONS, format="gif"), ValueError,
     "unknown picture format gif"),
    (lambda: regdesc.draw_matches(GOOD_IMAGE, GOOD_REGIONS, GOOD_IMAGE, GOOD_REGIONS, [[0, 1]]), ValueError,
     "match 0 refers to regions 0 and 1 of 1 and 1"),
    (lambda: regdesc.draw_matches(GOOD_IMAGE, GOOD_REGIONS, GOOD_IMAGE, GOOD_REGIONS, [[0, -1]]), ValueError,
     "match 0 holds an index that is not a whole number >= 0"),
    (lambda: regdesc.draw_matches(GOOD_IMAGE, GOOD_REGIONS, GOOD_IMAGE, GOOD_REGIONS, [[0.5, 0]]), ValueError,
     "not a whole number"),
    (lambda: regdesc.draw_matches(GOOD_IMAGE, GOOD_REGIONS, GOOD_IMAGE, GOOD_REGIONS, [[1e300, 0]]), ValueError,
     "not a whole number"),
    (lambda: regdesc.draw_matches(GOOD_IMAGE, GOOD_REGIONS, GOOD_IMAGE, GOOD_REGIONS, [[0, 0]],
                                  np.zeros((3, 3))), ValueError, "the homography is singular"),
    (lambda: regdesc.draw_matches(GOOD_IMAGE, GOOD_REGIONS, GOOD_IMAGE, GOOD_REGIONS, [[0, 0]],
                                  match_overlap=0.0), ValueError, r"the match threshold must lie in \(0, 1\]"),
    (lambda: regdesc.draw_matches(GOOD_IMAGE, GOOD_REGIONS, GOOD_IMAGE, GOOD_REGIONS, [0, 0]), ValueError,
     "matches must be a 2-dimensional array"),
])
def test_bad_drawing_arguments(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_wrong_argument_types_give_short_messages():
    """A wrong type names the types given, never the values (a whole image)."""
    big = np.zeros((500, 500), np.uint8)
    with pytest.raises(TypeError) as caught:
        regdesc.describe(big, GOOD_REGIONS, descriptor=3)
    assert len(str(caught.value)) < 600, str(caught.value)
    assert "Given: (ndarray, ndarray, int" in str(caught.value)


@pytest.mark.parametrize("call", [
    lambda image: regdesc.detect(image),
    lambda image: regdesc.describe(image, GOOD_REGIONS),
    lambda image: regdesc.edges(image),
])
def test_float_images_in_0_to_1_are_warned_of(call):
    """Thresholds are stated on grey levels 0..255: an image in 0..1 is a mistake."""
    scaled = GOOD_IMAGE.astype(np.float32) / 255
    if scaled.ndim == 3:
        scaled = scaled[:, :, 0].copy()
    with pytest.warns(UserWarning, match="lie in 0..1; regdesc expects grey levels 0..255"):
        call(scaled)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        call(scaled * 255)


def test_version():
    assert re.fullmatch(r"\d+\.\d+\.\d+", regdesc.__version__)
