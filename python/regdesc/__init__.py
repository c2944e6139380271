"""Local image descriptors for image regions, on NumPy arrays.

Images are NumPy arrays of uint8 or float32 samples, grey (H x W) or colour
(H x W x 3, red green blue). Regions are N x 5 arrays of ``x y a b c``: the
centre (column, row) and the ellipse ``a (u-x)^2 + 2 b (u-x)(v-y) + c (v-y)^2 = 1``,
as in the rows of region files. Every function computes exactly what the
``regdesc`` command line writes; errors are raised as exceptions with the
command line's messages (TypeError for a wrong kind of argument, ValueError for
a bad value, OSError for files). Computations release the GIL.

    >>> import regdesc
    >>> image = regdesc.read_image("examples/astronaut.png")
    >>> regions = regdesc.read_regions("examples/astronaut.regions")
    >>> result = regdesc.describe(image, regions, descriptor="classic")
    >>> result.descriptors.shape
    (1928, 128)
"""

from __future__ import annotations

import warnings
from typing import Any, Dict, List, NamedTuple, Optional, Sequence, Tuple

import numpy as np

from . import _regdesc as _extension

#: The version of the library and the command line this package was built with.
__version__: str = _extension.version


class _ShortTypeErrors:
    """The extension's functions, with pybind11's argument-type errors shortened.

    pybind11 answers arguments of the wrong type with every accepted signature and
    the repr of every argument given, which prints whole images; the message keeps
    the signature and names the types given instead.
    """

    def __init__(self, module: Any) -> None:
        self._module = module

    def __getattr__(self, name: str) -> Any:
        target = getattr(self._module, name)
        if not callable(target):
            return target

        def call(*args: Any) -> Any:
            try:
                return target(*args)
            except TypeError as error:
                text = str(error)
                if "incompatible function arguments" not in text:
                    raise
                expected = text.split("Invoked with:")[0].strip()
                given = ", ".join(type(a).__name__ for a in args)
                raise TypeError(f"{expected} Given: ({given})") from None

        return call


_regdesc = _ShortTypeErrors(_extension)


def _check_sample_range(image: Any) -> None:
    """Warns when a float image holds values in 0..1 only.

    Every detector threshold and descriptor normalisation is stated on grey levels
    0..255, so an image scaled to 0..1 (as OpenCV and scikit-image users often keep
    them) finds no regions or meaningless ones; uint8 images are always fine.
    """
    if not isinstance(image, np.ndarray) or image.dtype.kind != "f" or image.size == 0:
        return
    largest = float(np.fmax.reduce(image, axis=None))  # NaN only when every sample is
    if 0.0 < largest <= 1.0:
        warnings.warn("the float image's samples lie in 0..1; regdesc expects grey levels "
                      "0..255 (multiply by 255)", UserWarning, stacklevel=3)


from . import interchange  # noqa: E402  (it uses the extension)

__all__ = [
    "Curve", "Described", "DescriptorInfo", "Detected", "Edges", "Evaluation", "Features",
    "Matches", "Segments", "__version__", "default_max_image_pixels", "describe", "descriptors", "detect",
    "detectors", "draw_matches", "draw_regions", "edges", "evaluate", "match",
    "no_second_distance", "read_binary", "read_features", "read_image", "read_mser",
    "read_regions", "segments", "Verified", "verify", "write_binary", "write_features",
    "write_mser",
]

#: The largest image, in pixels, that read_image accepts unless told otherwise.
default_max_image_pixels: int = _regdesc.default_max_image_pixels

#: The second distance of a match when the second set holds a single descriptor.
no_second_distance: float = _regdesc.no_second_distance

#: Number of parameter slots of a feature record (the columns of ``params``).
parameter_slots: int = _regdesc.parameter_slots


class DescriptorInfo(NamedTuple):
    """One descriptor of the registry.

    name: the ``descriptor`` argument of describe(); length: values per row;
    road: "classic", "pipeline" (each ellipse normalised to a 21 x 21 patch) or
    "color"; quantised: values are whole numbers 0..255, returned as uint8;
    oriented: the angle modes apply (otherwise one upright row per region);
    captures: what the values capture.
    """

    name: str
    length: int
    road: str
    quantised: bool
    oriented: bool
    captures: str


class Described(NamedTuple):
    """The rows describe() computed, one per descriptor, in region order.

    frames: float64 N' x 5, the region fields written for each row ("x y a b c";
    the classic road writes the circle of the region's scale, "x y 1/s^2 0 1/s^2");
    descriptors: N' x D, uint8 for the quantised descriptors, float32 otherwise;
    region: int64 N', the index of each row's region in the regions given;
    angles: float32 N', the angle (radians) of the angle file's line;
    scales: float32 N', the scale of the angle file's line;
    warnings: list of (region index, reason) for regions that got rows of zeros.
    """

    frames: np.ndarray
    descriptors: np.ndarray
    region: np.ndarray
    angles: np.ndarray
    scales: np.ndarray
    warnings: List[Tuple[int, str]]


class Features(NamedTuple):
    """Records of a feature file.

    frames: float64 N x 5, "x y a b c", the ellipse the common format writes for
    each record (from its scale and shape); params: float32 N x 36, the parameter
    slots (x 0, y 1, scale 3, angle 4, type 6, extremum 8, shape 9..12, size 13);
    descriptors: float32 N x D.
    """

    frames: np.ndarray
    params: np.ndarray
    descriptors: np.ndarray


class Edges(NamedTuple):
    """Contour segments of an image's Canny edges, as the edges command writes them.

    frames: float64 N x 5 (the circle of each segment's scale); descriptors: uint8
    N x 96; angles, scales: float32 N; edge_map: uint8 H x W, 255 on strong edges,
    128 on weak ones, 0 elsewhere.
    """

    frames: np.ndarray
    descriptors: np.ndarray
    angles: np.ndarray
    scales: np.ndarray
    edge_map: np.ndarray


class Segments(NamedTuple):
    """Segment region descriptors, as the segments command writes them.

    frames: float64 N x 5 (each region's ellipse); descriptors: float32 N x 128;
    angles, scales: float32 N; labels: int32 H x W, the full-resolution region of
    every pixel (0: none).
    """

    frames: np.ndarray
    descriptors: np.ndarray
    angles: np.ndarray
    scales: np.ndarray
    labels: np.ndarray


class Detected(NamedTuple):
    """The regions detect() found, in the order the detect command writes them.

    regions: float64 N x 5, "x y a b c" (x and y the float32 centre, the ellipse
    of the region's scale and shape in double): the rows of the region file;
    types: uint32 N, the region-kind bits (0x2 Hessian, 0x8 Harris and Hessian,
    0x20 Harris, 0x200 MSER; 0 for dog and dense);
    extr: int8 N, +1 a bright blob, -1 a dark one, 0 none (dense).
    """

    regions: np.ndarray
    types: np.ndarray
    extr: np.ndarray


class Matches(NamedTuple):
    """Matches of match(), in increasing index1: the rows of the matches file.

    index1, index2: int64 K, rows of descriptors1 and their nearest row of
    descriptors2; distance: float64 K, the Euclidean distance between them;
    second_distance: float64 K, the distance to the second nearest row
    (no_second_distance, -1, when descriptors2 has a single row).
    """

    index1: np.ndarray
    index2: np.ndarray
    distance: np.ndarray
    second_distance: np.ndarray


class Curve(NamedTuple):
    """A recall / 1-precision curve of evaluate(): one point per threshold.

    name: "threshold", "nearest_neighbour" or "distance_ratio"; threshold,
    recall, one_minus_precision: float64 P; correct, false_matches: uint64 P,
    the matches accepted at each threshold; area: the area under the curve.
    """

    name: str
    threshold: np.ndarray
    recall: np.ndarray
    one_minus_precision: np.ndarray
    correct: np.ndarray
    false_matches: np.ndarray
    area: float


class Evaluation(NamedTuple):
    """The result of evaluate().

    repeatability: correspondences / min(common); correspondences: int64 K x 2,
    one-to-one region pairs (index in regions1, index in regions2) with overlap
    error below the overlap threshold, by increasing error; overlap_errors:
    float64 K; regions, improper, common: (image 1, image 2) counts of the
    regions given, those skipped (not proper ellipses, or not mappable) and
    those in the part both images see; ground_truth_pairs: pairs with overlap
    error below match_overlap; ground_truth_regions1: regions of image 1 with
    such a pair. With descriptors (has_descriptors): matching_score (correct
    nearest neighbours / min(common)), correct_matches, the nearest neighbour
    of each common region of image 1 (neighbours int64 M x 2, distances,
    ratios to the second nearest, correct flags) and curves, a dict name ->
    Curve ("threshold", "nearest_neighbour", "distance_ratio"); without them
    matching_score is 0 and these are empty.
    """

    repeatability: float
    correspondences: np.ndarray
    overlap_errors: np.ndarray
    regions: Tuple[int, int]
    improper: Tuple[int, int]
    common: Tuple[int, int]
    ground_truth_pairs: int
    ground_truth_regions1: int
    has_descriptors: bool
    correct_matches: int
    matching_score: float
    neighbours: np.ndarray
    neighbour_distances: np.ndarray
    neighbour_ratios: np.ndarray
    neighbour_correct: np.ndarray
    curves: Dict[str, Curve]

    @property
    def areas(self) -> Dict[str, float]:
        """The area under each curve, by the curve's name."""
        return {name: curve.area for name, curve in self.curves.items()}


def descriptors() -> List[DescriptorInfo]:
    """descriptors() -> list of DescriptorInfo

    The registry: every name describe() takes, in the order the command line
    lists them ("classic" first).
    """
    return [DescriptorInfo(*entry) for entry in _regdesc.descriptors()]


def describe(image: np.ndarray, regions: Any, descriptor: str = "classic", angle_mode: int = 2,
             factor: Optional[float] = None, threads: int = 0,
             max_scale: Optional[float] = None) -> Described:
    """describe(image, regions, descriptor="classic", angle_mode=2, factor=None, threads=0, max_scale=None) -> Described

    Descriptors of the regions of an image: the rows the command line
    ``regdesc [--descriptor NAME] ANGLE_MODE IMAGE REGIONS OUTPUT`` writes.

    image: uint8 or float32 array, H x W or H x W x 3 (colour becomes grey as
    (R + G + B) / 3 truncated, as the tool reads a colour file). A C-contiguous
    float32 grey array is read in place, without a copy. The colour descriptors
    ("color-sift", "color-hist", "clbp") need uint8 samples.
    regions: N x 5 array "x y a b c" (any real dtype, e.g. read_regions()).
    Samples are grey levels 0..255 (float images too: a float image in 0..1
    gives a UserWarning, its regions would not be described meaningfully).
    descriptor: a name of descriptors(); "classic" (the default, as on the
    command line) is the SIFT of the tool's classic road.
    angle_mode: 0 upright, 1 first dominant orientation, other: one row per
    dominant orientation.
    factor: magnification of each ellipse by the region pipeline (> 0; None:
    3); only the region pipeline's descriptors take it (ValueError otherwise,
    as the command line refuses --factor).
    threads: threads sharing the regions, 0 for every core; the result is the
    same for every count.
    max_scale: "clbp" only: only regions of scale below it (None: no limit).

    Regions that cannot be described (non-finite, degenerate or outside the
    image) give rows of zeros, listed in the result's warnings.
    Raises TypeError or ValueError for bad arguments.
    """
    _check_sample_range(image)
    if factor is not None:
        road = {entry.name: entry.road for entry in descriptors()}.get(descriptor)
        if road is not None and road != "pipeline":
            raise ValueError("factor needs a descriptor of the region pipeline")
    return Described(*_regdesc.describe(image, regions, descriptor, angle_mode,
                                        3.0 if factor is None else factor, threads, max_scale))


def edges(image: np.ndarray, scale: float = 1.0, low: float = 8.0, high: float = 24.0) -> Edges:
    """edges(image, scale=1.0, low=8.0, high=24.0) -> Edges

    Contour-segment descriptors of the Canny edges of an image (uint8 or
    float32, grey or colour, grey levels 0..255: a float image in 0..1 gives a
    UserWarning), as ``regdesc edges [--scale S] [--low L]
    [--high H] IMAGE OUTPUT`` writes them, with the edge picture.
    scale: Gaussian derivative scale in pixels (> 0); low <= high: the Canny
    thresholds on the gradient magnitude (>= 0).
    """
    _check_sample_range(image)
    return Edges(*_regdesc.edges(image, scale, low, high))


def segments(image: np.ndarray, threshold: float = 300.0, min_size: int = 100) -> Segments:
    """segments(image, threshold=300.0, min_size=100) -> Segments

    Segment region descriptors of a uint8 image (grey or colour), as
    ``regdesc segments [--threshold C] [--min-size N] IMAGE OUTPUT`` writes
    them (full, then half resolution), with the full-resolution region labels.
    threshold: larger values give larger regions (>= 0); min_size: regions
    below it join a neighbour (>= 0).
    """
    _check_sample_range(image)
    return Segments(*_regdesc.segments(image, threshold, min_size))


def read_image(path: str, max_pixels: int = default_max_image_pixels) -> np.ndarray:
    """read_image(path, max_pixels=default_max_image_pixels) -> numpy.ndarray

    The image of a file (PNG, binary PGM or PPM, and the other formats the
    command line reads) as a uint8 array, H x W for grey files and H x W x 3 for
    colour ones. Raises OSError "cannot read image PATH" when the file cannot be
    read or holds more than max_pixels pixels.
    """
    return _regdesc.read_image(str(path), max_pixels)


def read_regions(path: str) -> np.ndarray:
    """read_regions(path) -> numpy.ndarray

    The regions of a region file (common text format) as a float64 N x 5 array
    "x y a b c", exactly as the command line reads them (x and y as float32).
    Descriptor values after the ellipse are skipped. A header count that
    disagrees with the records found is a UserWarning. Raises OSError when the
    file cannot be opened or is not a region file.
    """
    return _regdesc.read_regions(str(path))


def read_features(path: str, format: str = "common") -> Features:
    """read_features(path, format="common") -> Features

    The records of a feature text file: format "common" (x y a b c, then the
    values) or "full" (the 36 parameter slots, then the values). A header count
    that disagrees with the records found is a UserWarning. Raises OSError when
    the file cannot be opened.
    """
    return Features(*_regdesc.read_features(str(path), format))


def write_features(path: str, regions: Any, descriptors: Any = None, format: str = "common") -> None:
    """write_features(path, regions, descriptors=None, format="common") -> None

    Writes a feature text file: the header (descriptor length, count) and one
    line per row. format "common": regions is N x 5 "x y a b c" (the ellipse is
    written back from the scale and shape it gives, as the library's records
    are); format "full": regions is N x 36 parameter slots (slot 13, the size,
    becomes D). descriptors: N x D values or None. Raises ValueError for
    non-finite numbers, OSError when the file cannot be written.
    """
    _regdesc.write_features(str(path), regions, descriptors, format)


def read_binary(path: str) -> Features:
    """read_binary(path) -> Features

    The records of a binary feature file (two 32-bit words dim and count, then
    36 + dim little-endian float32 per record). A file shorter than its header
    gives the complete records it holds and a UserWarning. Raises OSError when
    the file cannot be opened.
    """
    return Features(*_regdesc.read_binary(str(path)))


def write_binary(path: str, params: Any, descriptors: Any = None) -> None:
    """write_binary(path, params, descriptors=None) -> None

    Writes a binary feature file of N records: params N x 36 parameter slots
    (slot 13 becomes D) and descriptors N x D values (or None). Raises
    ValueError for non-finite numbers, OSError when the file cannot be written.
    """
    _regdesc.write_binary(str(path), params, descriptors)


def read_mser(path: str) -> Features:
    """read_mser(path) -> Features

    The regions of an MSER region file (two counted sections of "x y a b b' c
    v" records): params slot 8 (extremum) is 1 for the first section and -1 for
    the second; descriptors has no columns. Reading stops at the first
    incomplete record. Raises OSError when the file cannot be opened.
    """
    return Features(*_regdesc.read_mser(str(path)))


def write_mser(path: str, frames: Any, second: Any = None) -> None:
    """write_mser(path, frames, second=None) -> None

    Writes the regions of frames (N x 5 "x y a b c", positive definite
    ellipses) as an MSER region file, each as its centre and the matrix
    M = E^(-1/2) of its ellipse E = [a b; b c], so that read_mser() gives the
    scale and shape read_features() gives for the same ellipse. second: N
    booleans, True for the regions of the second section (extremum -1); None
    puts every region in the first. Raises ValueError for other ellipses or
    shapes, OSError when the file cannot be written.
    """
    frames = np.asarray(frames, dtype=np.float64)
    if frames.ndim != 2 or frames.shape[1] != 5:
        raise ValueError("frames must be an N x 5 array, not shape %s" % (frames.shape,))
    if not np.isfinite(frames).all():
        raise ValueError("frames hold a non-finite value")
    a, b, c = frames[:, 2], frames[:, 3], frames[:, 4]
    if not ((a > 0) & (c > 0) & (a * c - b * b > 0)).all():
        raise ValueError("frames hold an ellipse that is not positive definite")
    in_second = np.zeros(len(frames), bool) if second is None else np.asarray(second, bool)
    if in_second.shape != (len(frames),):
        raise ValueError("second must hold one flag per region")
    ellipses = np.stack([np.stack([a, b], -1), np.stack([b, c], -1)], -2)
    values, vectors = np.linalg.eigh(ellipses)
    roots = np.einsum("nij,nj,nkj->nik", vectors, values ** -0.5, vectors)
    lines = []
    for section in (False, True):
        rows = np.flatnonzero(in_second == section)
        lines.append("%d\n" % len(rows))
        for k in rows:
            m = roots[k]
            lines.append("%r %r %r %r %r %r 0\n" % (frames[k, 0], frames[k, 1], m[0, 0], m[0, 1],
                                                    m[1, 0], m[1, 1]))
    with open(path, "w") as out:
        out.write("".join(lines))


def detectors() -> List[str]:
    """detectors() -> list of str

    Every name detect() takes, the command line's order ("hessian-affine" first).
    """
    return list(_regdesc.detectors())


def detect(image: np.ndarray, detector: str = "hessian-affine", max_regions: int = 0,
           threshold: Optional[float] = None, radius: Optional[float] = None,
           upsample: Optional[bool] = None, threads: int = 0, step: Optional[float] = None,
           scales: Optional[Sequence[float]] = None, delta: Optional[int] = None,
           min_area: Optional[float] = None, max_area: Optional[float] = None,
           max_variation: Optional[float] = None,
           min_diversity: Optional[float] = None) -> Detected:
    """detect(image, detector="hessian-affine", max_regions=0, threshold=None, radius=None, upsample=None, threads=0, step=None, scales=None, delta=None, min_area=None, max_area=None, max_variation=None, min_diversity=None) -> Detected

    The regions of an image, found by a detector: the rows the command line
    ``regdesc detect [--detector NAME] [OPTIONS] IMAGE REGIONS`` writes.

    image: uint8 or float32 array, H x W or H x W x 3 (colour becomes grey as
    (R + G + B) / 3 truncated; a C-contiguous float32 grey array is read in place).
    Samples are grey levels 0..255, float ones too: thresholds are stated on
    that range, so a float image in 0..1 finds nothing useful and gives a
    UserWarning.
    detector: a name of detectors(): hessian-affine, harris-affine,
    harris-hessian, hessian-laplace, harris-laplace, dog, dense or mser.
    max_regions: keep the strongest N (MSER: the first N in its order); 0 all.
    threshold: smallest response (>= 0; None: the detector's own).
    radius: the ellipse is radius times the characteristic scale (> 0; None:
    3, and 1 for mser, the region's own moment ellipse).
    upsample: also detect on the image enlarged twice (small regions); None:
    the detector's default (True for every detector but dense and mser).
    threads: worker threads, 0 for every core; the result is the same for every
    count. step, scales: dense only, grid step and scales (all > 0; None: 8
    and (2,)).
    delta, min_area, max_area, max_variation, min_diversity: mser only (None:
    the defaults 5, 60, 0.25, 0.5, 0.3); areas at most 1 are fractions of the
    image, larger ones pixels.
    A setting the chosen detector does not use (threshold or upsample with
    dense or mser, step or scales without dense, the MSER settings without
    mser) raises ValueError instead of being ignored.
    Raises TypeError or ValueError for bad arguments (the command line's
    messages, e.g. "unknown detector NAME (known: ...)").
    """
    _check_sample_range(image)
    return Detected(*_regdesc.detect(image, detector, max_regions, threshold, radius, upsample,
                                     threads, step, scales, delta, min_area, max_area,
                                     max_variation, min_diversity))


def match(descriptors1: Any, descriptors2: Any, ratio: Optional[float] = None,
          mutual: bool = False, max_distance: Optional[float] = None,
          threads: int = 0) -> Matches:
    """match(descriptors1, descriptors2, ratio=None, mutual=False, max_distance=None, threads=0) -> Matches

    Exact nearest-neighbour matching of two descriptor arrays, as the command
    line ``regdesc match [--ratio R] [--mutual] [--max-distance D] DESC1 DESC2
    MATCHES`` matches the files holding them.

    descriptors1, descriptors2: N1 x D and N2 x D arrays of real numbers (uint8,
    float32, ...; values are taken as float32, as a file is read); rows that are
    all whole numbers 0..255 are compared in exact integer arithmetic.
    ratio: keep a match when distance < ratio * second distance (> 0; None: no
    test). mutual: keep it only when index1 is also the nearest row of
    descriptors1 to index2. max_distance: keep it only when distance <= it
    (>= 0; None: no test). threads: 0 for every core; the result is the same
    for every count.
    Raises ValueError with the matcher's message for different lengths, no
    values, non-finite values or options out of range.
    """
    return Matches(*_regdesc.match(descriptors1, descriptors2, ratio, mutual, max_distance,
                                   threads))


class Verified(NamedTuple):
    """The result of verify: model (3 x 3 float64: a homography with h22 = 1, a
    fundamental matrix with largest element 1, or an affine map with last row
    0 0 1), inliers (int64 indices into the matches, increasing), samples (the
    samples drawn) and used_affine (whether samples were affine
    correspondences)."""

    model: np.ndarray
    inliers: np.ndarray
    samples: int
    used_affine: bool


def verify(regions1: Any, regions2: Any, matches: Any, angles1: Any = None, angles2: Any = None,
           ratios: Any = None, model: str = "homography", threshold: float = 3.0,
           confidence: float = 0.999, max_iterations: int = 10000, seed: int = 0,
           threads: int = 0, use_affine: bool = True) -> Verified:
    """verify(regions1, regions2, matches, angles1=None, angles2=None, ratios=None, model="homography", threshold=3.0, confidence=0.999, max_iterations=10000, seed=0, threads=0, use_affine=True) -> Verified

    The geometry that explains matches between two images and the matches that
    agree with it, as ``regdesc verify [--model M] [--threshold PX]
    [--confidence C] [--max-iterations N] [--seed S] DESC1 DESC2 MATCHES
    INLIERS`` computes it from the files holding these arrays.

    regions1, regions2: N1 x 5 and N2 x 5 arrays of ``x y a b c``. matches: M x 2
    whole-number indices (index1, index2), e.g. a column stack of a Matches'
    index arrays. angles1, angles2: one orientation angle per region (radians,
    the angle files' first column); with both, each match's two oriented
    ellipses give a local affine map and samples need 2 matches for a
    homography, 3 for a fundamental matrix, 1 for an affine map (else 4, 7, 3
    points). ratios: one value per match, lower first in the sampling order
    (the distance / second distance of a Matches; None: the given order).
    model: "homography", "fundamental" or "affine". threshold: largest inlier
    residual in pixels (transfer distance, or Sampson distance for the
    fundamental matrix). The result depends on seed alone, not on threads.
    Raises ValueError with the verifier's message for options out of range,
    too few matches, a degenerate set or no model found.
    """
    return Verified(*_regdesc.verify(regions1, regions2, matches, angles1, angles2, ratios, model,
                                     threshold, confidence, max_iterations, seed, threads,
                                     use_affine))


def _image_size(size: Any) -> Any:
    """An image's (width, height): the pair itself, or the size of an image array."""
    if isinstance(size, np.ndarray) and size.ndim in (2, 3):
        return (size.shape[1], size.shape[0])
    return size


def evaluate(regions1: Any, size1: Any, regions2: Any, size2: Any, homography: Any,
             descriptors1: Any = None, descriptors2: Any = None, overlap: float = 0.4,
             match_overlap: float = 0.5, normalised_radius: float = 30.0,
             threads: int = 0) -> Evaluation:
    """evaluate(regions1, size1, regions2, size2, homography, descriptors1=None, descriptors2=None, overlap=0.4, match_overlap=0.5, normalised_radius=30.0, threads=0) -> Evaluation

    The evaluation of the regions of two views of a plane, as the command line
    ``regdesc evaluate`` computes it: repeatability and correspondences and,
    with descriptors, matching score and recall / 1-precision curves.

    regions1, regions2: N x 5 arrays "x y a b c" (read in double).
    size1, size2: (width, height) of each image, or the image array itself.
    homography: 3 x 3 array mapping image 1 to image 2 (x = column, y = row).
    descriptors1, descriptors2: N1 x D and N2 x D arrays (one row per region),
    or the Described results of describe() on these regions (several rows per
    region in angle mode 2), both or neither. Every figure is per region: a
    region with several rows is at the distance of its closest pair of rows.
    overlap: overlap error below which two regions correspond (0 < E <= 1);
    match_overlap: the same for a correct descriptor match; normalised_radius:
    the radius regions of image 1 are scaled to before comparing (> 0).
    threads: 0 for every core; the result is the same for every count.
    Raises TypeError or ValueError for bad arguments (a singular homography,
    empty image sizes, descriptor lengths that differ, ...).
    """
    def rows(descriptors: Any) -> Tuple[Any, Any]:
        if isinstance(descriptors, Described):
            return descriptors.descriptors, descriptors.region
        return descriptors, None

    descriptors1, rows1 = rows(descriptors1)
    descriptors2, rows2 = rows(descriptors2)
    result = _regdesc.evaluate(regions1, _image_size(size1), regions2, _image_size(size2),
                               homography, descriptors1, descriptors2, rows1, rows2, overlap,
                               match_overlap, normalised_radius, threads)
    curves = {entry["name"]: Curve(**entry) for entry in result.pop("curves")}
    return Evaluation(curves=curves, **result)


def draw_regions(image: np.ndarray, regions: Any, angles: Any = None,
                 format: str = "png") -> bytes:
    """draw_regions(image, regions, angles=None, format="png") -> bytes

    The picture ``regdesc draw [--angles FILE] IMAGE REGIONS OUTPUT`` writes:
    each region as an ellipse over the image (uint8 or float32, grey or
    colour) and, with angles (N radians, 0 towards increasing column; a
    non-finite angle or 10000 draws none), a radius in that direction.
    Returns the encoded file: PNG, or SVG for format "svg". Regions that are
    not proper ellipses are skipped with a UserWarning. Raises ValueError for
    an angle count that differs from the region count.
    """
    return _regdesc.draw_regions(image, regions, angles, format)


def draw_matches(image1: np.ndarray, regions1: Any, image2: np.ndarray, regions2: Any,
                 matches: Any, homography: Any = None, match_overlap: float = 0.5,
                 format: str = "png") -> bytes:
    """draw_matches(image1, regions1, image2, regions2, matches, homography=None, match_overlap=0.5, format="png") -> bytes

    The picture ``regdesc draw --matches MATCHES IMAGE2 REGIONS2 [--homography
    H] IMAGE REGIONS OUTPUT`` writes: the images side by side, each match as
    its two ellipses joined by a line; with a homography (3 x 3, image 1 ->
    image 2), correct matches (overlap error below match_overlap) green and
    the others red.
    matches: K x 2 region indices (index in regions1, index in regions2), or
    the Matches of match(). Returns the encoded file (PNG, or SVG for format
    "svg"). Raises ValueError for an index out of range or a singular
    homography.
    """
    if isinstance(matches, Matches):
        matches = np.stack([matches.index1, matches.index2], axis=-1).reshape(-1, 2)
    return _regdesc.draw_matches(image1, regions1, image2, regions2, matches, homography,
                                 match_overlap, format)
