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

from typing import Any, List, NamedTuple, Optional, Tuple

import numpy as np

from . import _regdesc

__all__ = [
    "Described", "DescriptorInfo", "Edges", "Features", "Segments",
    "default_max_image_pixels", "describe", "descriptors", "edges",
    "read_binary", "read_features", "read_image", "read_mser", "read_regions",
    "segments", "write_binary", "write_features", "write_mser",
]

#: The largest image, in pixels, that read_image accepts unless told otherwise.
default_max_image_pixels: int = _regdesc.default_max_image_pixels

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


def descriptors() -> List[DescriptorInfo]:
    """descriptors() -> list of DescriptorInfo

    The registry: every name describe() takes, in the order the command line
    lists them ("classic" first).
    """
    return [DescriptorInfo(*entry) for entry in _regdesc.descriptors()]


def describe(image: np.ndarray, regions: Any, descriptor: str = "sift", angle_mode: int = 2,
             factor: float = 3.0, threads: int = 0,
             max_scale: Optional[float] = None) -> Described:
    """describe(image, regions, descriptor="sift", angle_mode=2, factor=3.0, threads=0, max_scale=None) -> Described

    Descriptors of the regions of an image: the rows the command line
    ``regdesc [--descriptor NAME] ANGLE_MODE IMAGE REGIONS OUTPUT`` writes.

    image: uint8 or float32 array, H x W or H x W x 3 (colour becomes grey as
    (R + G + B) / 3 truncated, as the tool reads a colour file). A C-contiguous
    float32 grey array is read in place, without a copy. The colour descriptors
    ("color-sift", "color-hist", "clbp") need uint8 samples.
    regions: N x 5 array "x y a b c" (any real dtype, e.g. read_regions()).
    descriptor: a name of descriptors(); "classic" is the command line's default.
    angle_mode: 0 upright, 1 first dominant orientation, other: one row per
    dominant orientation.
    factor: magnification of each ellipse by the region pipeline (> 0; ignored
    by the classic and colour descriptors).
    threads: threads sharing the regions, 0 for every core; the result is the
    same for every count.
    max_scale: "clbp" only: only regions of scale below it (None: no limit).

    Regions that cannot be described (non-finite, degenerate or outside the
    image) give rows of zeros, listed in the result's warnings.
    Raises TypeError or ValueError for bad arguments.
    """
    return Described(*_regdesc.describe(image, regions, descriptor, angle_mode, factor, threads,
                                        max_scale))


def edges(image: np.ndarray, scale: float = 1.0, low: float = 8.0, high: float = 24.0) -> Edges:
    """edges(image, scale=1.0, low=8.0, high=24.0) -> Edges

    Contour-segment descriptors of the Canny edges of an image (uint8 or
    float32, grey or colour), as ``regdesc edges [--scale S] [--low L]
    [--high H] IMAGE OUTPUT`` writes them, with the edge picture.
    scale: Gaussian derivative scale in pixels (> 0); low <= high: the Canny
    thresholds on the gradient magnitude (>= 0).
    """
    return Edges(*_regdesc.edges(image, scale, low, high))


def segments(image: np.ndarray, threshold: float = 300.0, min_size: int = 100) -> Segments:
    """segments(image, threshold=300.0, min_size=100) -> Segments

    Segment region descriptors of a uint8 image (grey or colour), as
    ``regdesc segments [--threshold C] [--min-size N] IMAGE OUTPUT`` writes
    them (full, then half resolution), with the full-resolution region labels.
    threshold: larger values give larger regions (>= 0); min_size: regions
    below it join a neighbour (>= 0).
    """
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
