"""Features where other pipelines expect them: COLMAP databases, HDF5 feature files,
OpenCV keypoints and kornia local affine frames.

Regions are N x 5 arrays ``x y a b c`` as everywhere in regdesc (centre with pixel
centres at integer positions; ellipse ``a u^2 + 2 b u v + c v^2 = 1``); angles are
radians, 0 towards increasing column and pi/2 towards increasing row.

Conventions of each format:

- COLMAP: keypoints are ``x + 0.5, y + 0.5`` (COLMAP puts the top-left pixel's corner
  at 0) and the affine frame ``F = s M R(angle)`` that maps the unit circle onto the
  ellipse, its first column along the orientation; descriptors are bytes.
- HDF5 (the layout of learned-feature localisation pipelines): a group per image with
  ``keypoints`` N x 2 (our pixel convention), ``descriptors`` D x N, ``scores`` N,
  ``image_size`` (width, height), plus our ``ellipses`` and ``angles``; a matches
  file with a group ``NAME1/NAME2`` per pair holding ``matches0`` and
  ``matching_scores0``.
- OpenCV (cv2.KeyPoint): ``pt`` is the centre (same pixel convention), ``size`` the
  diameter ``2 s`` of the circle with the ellipse's area (s the geometric mean of
  the semi-axes), ``angle`` in degrees in [0, 360), clockwise on the screen as in
  image coordinates (the same direction as ours), -1 for none.
- kornia: local affine frames N x 2 x 3, ``[A | (x, y)]`` with ``A = s M R(angle)``
  (the COLMAP frame without the half-pixel shift): ``sqrt(det A) = s``.

cv2 and kornia are never imported here: the conversions take and give NumPy arrays,
or objects with the attributes of cv2.KeyPoint.
"""

from __future__ import annotations

from typing import Any, Iterable, List, NamedTuple, Optional, Sequence, Tuple

import numpy as np

from . import _regdesc

__all__ = [
    "ExchangeImage", "export_colmap", "export_h5", "from_kornia_laf", "from_opencv_keypoints",
    "import_colmap", "import_h5", "opencv_keypoints", "to_kornia_laf", "to_opencv_keypoints",
]

#: The angle slot's "no orientation assigned" (as the feature record keeps it).
no_angle: float = 10000.0


class ExchangeImage(NamedTuple):
    """One image's features: name (relative to the image folder), width, height,
    regions N x 5, angles N (radians; None: upright) and descriptors N x D (None:
    regions only)."""

    name: str
    width: int
    height: int
    regions: Any
    angles: Any = None
    descriptors: Any = None


def _image_tuples(images: Iterable[Any]) -> List[Tuple[Any, ...]]:
    return [tuple(ExchangeImage(*image)) for image in images]


def _pair_tuples(images: Sequence[Any], matches: Any) -> List[Tuple[int, int, Any]]:
    names = [image[0] for image in images]
    pairs = []
    for name1, name2, pairs_of in matches:
        if name1 not in names or name2 not in names:
            raise ValueError("matches name an image that is not exported: %s, %s" % (name1, name2))
        pairs.append((names.index(name1), names.index(name2), np.asarray(pairs_of).reshape(-1, 2)))
    return pairs


def export_colmap(path: str, images: Iterable[Any], matches: Iterable[Any] = (),
                  single_camera: bool = False) -> None:
    """export_colmap(path, images, matches=(), single_camera=False)

    Writes the images (ExchangeImage or tuples of its fields) into the COLMAP database
    at path (created, or added to), as ``regdesc export colmap`` does: a camera per
    image (COLMAP's default: simple radial, focal length 1.2 times the larger side)
    or one for all, the keypoints, the descriptors as bytes (they must be whole
    numbers 0..255) and ``matches``: (name1, name2, M x 2 indices) per pair.
    Raises OSError when the database refuses a write or the values do not fit.
    """
    tuples = _image_tuples(images)
    _regdesc.export_colmap(str(path), tuples, _pair_tuples(tuples, matches), bool(single_camera))


def import_colmap(path: str) -> List[ExchangeImage]:
    """import_colmap(path) -> list of ExchangeImage

    Every image of a COLMAP database with its keypoints as regions and angles and its
    descriptors (uint8). Raises OSError when it cannot be read.
    """
    return [ExchangeImage(*image) for image in _regdesc.import_colmap(str(path))]


def export_h5(features_path: str, images: Iterable[Any], matches: Iterable[Any] = (),
              matches_path: Optional[str] = None) -> None:
    """export_h5(features_path, images, matches=(), matches_path=None)

    Writes the HDF5 features file and, when matches_path is given, the matches file
    (scores: 1 per keypoint; matching scores 1, as no distances are given here).
    """
    tuples = _image_tuples(images)
    pairs = _pair_tuples(tuples, matches)
    if pairs and matches_path is None:
        raise ValueError("matches need matches_path")
    _regdesc.export_h5(str(features_path), "" if matches_path is None else str(matches_path), tuples, pairs)


def import_h5(path: str, radius: float = 1.0) -> List[ExchangeImage]:
    """import_h5(path, radius=1.0) -> list of ExchangeImage

    The images of an HDF5 features file; keypoints without our ellipses become
    circles of the given radius, upright. Descriptors come as float32 N x D.
    """
    return [ExchangeImage(*image) for image in _regdesc.import_h5(str(path), radius)]


def _scale_shape(regions: Any) -> Tuple[np.ndarray, np.ndarray]:
    """The scale s (N) and determinant-1 shape matrices M (N x 2 x 2) of the ellipses:
    M = E^(-1/2) / s with s = det(E)^(-1/4)."""
    regions = np.asarray(regions, dtype=np.float64).reshape(-1, 5)
    a, b, c = regions[:, 2], regions[:, 3], regions[:, 4]
    determinant = a * c - b * b
    if np.any(~(a > 0)) or np.any(~(determinant > 0)):
        raise ValueError("regions must be positive definite ellipses")
    # The square root of a symmetric positive definite 2 x 2 matrix in closed form:
    # sqrt(E) = (E + sqrt(det E) I) / sqrt(trace E + 2 sqrt(det E)); E^(-1/2) is its inverse.
    root = np.sqrt(determinant)
    t = np.sqrt(a + c + 2 * root)
    sa, sb, sc = (a + root) / t, b / t, (c + root) / t
    sdet = sa * sc - sb * sb
    inverse = np.stack([np.stack([sc, -sb], -1), np.stack([-sb, sa], -1)], -2) / sdet[:, None, None]
    s = determinant ** -0.25
    return s, inverse / s[:, None, None]


def _angles_or_zero(angles: Any, n: int) -> np.ndarray:
    if angles is None:
        return np.zeros(n)
    angles = np.asarray(angles, dtype=np.float64).reshape(-1)
    if angles.shape[0] != n:
        raise ValueError("angles must hold one angle per region")
    return np.where(angles == no_angle, 0.0, angles)


def to_kornia_laf(regions: Any, angles: Any = None) -> np.ndarray:
    """to_kornia_laf(regions, angles=None) -> float64 N x 2 x 3

    Local affine frames ``[A | (x, y)]`` with ``A = s M R(angle)``: A maps the unit
    circle onto the ellipse and its first column points along the angle.
    """
    regions = np.asarray(regions, dtype=np.float64).reshape(-1, 5)
    s, shape = _scale_shape(regions)
    t = _angles_or_zero(angles, regions.shape[0])
    rotation = np.stack([np.stack([np.cos(t), -np.sin(t)], -1), np.stack([np.sin(t), np.cos(t)], -1)], -2)
    frames = s[:, None, None] * (shape @ rotation)
    return np.concatenate([frames, regions[:, :2, None]], axis=2)


def from_kornia_laf(lafs: Any) -> Tuple[np.ndarray, np.ndarray]:
    """from_kornia_laf(lafs) -> (regions N x 5, angles N)

    The ellipses ``E = (A A^T)^-1`` of N x 2 x 3 frames and the angle of the rotation
    left when the ellipse's ``s M`` is taken out of A.
    """
    lafs = np.asarray(lafs, dtype=np.float64).reshape(-1, 2, 3)
    frames = lafs[:, :, :2]
    if np.any(~(np.linalg.det(frames) > 0)):
        raise ValueError("frames must have a positive determinant")
    ellipses = np.linalg.inv(frames @ np.transpose(frames, (0, 2, 1)))
    regions = np.stack([lafs[:, 0, 2], lafs[:, 1, 2], ellipses[:, 0, 0], ellipses[:, 0, 1], ellipses[:, 1, 1]], -1)
    s, shape = _scale_shape(regions)
    rotation = np.linalg.inv(s[:, None, None] * shape) @ frames
    return regions, np.arctan2(rotation[:, 1, 0], rotation[:, 0, 0])


def to_opencv_keypoints(regions: Any, angles: Any = None,
                        responses: Any = None) -> Tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray]:
    """to_opencv_keypoints(regions, angles=None, responses=None) -> (pt, size, angle, response)

    cv2.KeyPoint fields as arrays: pt N x 2 (the centre), size N (2 s, the diameter of
    the circle with the ellipse's area), angle N (degrees in [0, 360), -1 where there
    is none: angles None or the record's 10000), response N (0 when not given).
    """
    regions = np.asarray(regions, dtype=np.float64).reshape(-1, 5)
    n = regions.shape[0]
    s, _ = _scale_shape(regions)
    if angles is None:
        degrees = np.full(n, -1.0)
    else:
        radians = np.asarray(angles, dtype=np.float64).reshape(-1)
        if radians.shape[0] != n:
            raise ValueError("angles must hold one angle per region")
        degrees = np.where(radians == no_angle, -1.0, np.mod(np.degrees(radians), 360.0))
        degrees = np.where(degrees >= 360.0, 0.0, degrees)
    response = np.zeros(n) if responses is None else np.asarray(responses, dtype=np.float64).reshape(n)
    return regions[:, :2].copy(), 2.0 * s, degrees, response


def opencv_keypoints(regions: Any, keypoint_class: Any, angles: Any = None, responses: Any = None) -> List[Any]:
    """opencv_keypoints(regions, keypoint_class, angles=None, responses=None) -> list

    The regions as objects of keypoint_class (pass cv2.KeyPoint), made with the
    fields of to_opencv_keypoints.
    """
    pt, size, angle, response = to_opencv_keypoints(regions, angles, responses)
    return [keypoint_class(float(p[0]), float(p[1]), float(d), float(a), float(r))
            for p, d, a, r in zip(pt, size, angle, response)]


def from_opencv_keypoints(keypoints: Any) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
    """from_opencv_keypoints(keypoints) -> (regions N x 5, angles N, responses N)

    Objects with cv2.KeyPoint's pt, size, angle and response (or the tuple that
    to_opencv_keypoints returns) as circles of radius size / 2; an angle of -1 (none)
    becomes upright (0).
    """
    if isinstance(keypoints, tuple) and len(keypoints) == 4 and isinstance(keypoints[0], np.ndarray):
        pt, size, angle, response = (np.asarray(v, dtype=np.float64) for v in keypoints)
    else:
        keypoints = list(keypoints)
        pt = np.array([k.pt for k in keypoints], dtype=np.float64).reshape(-1, 2)
        size = np.array([k.size for k in keypoints], dtype=np.float64)
        angle = np.array([k.angle for k in keypoints], dtype=np.float64)
        response = np.array([k.response for k in keypoints], dtype=np.float64)
    if np.any(~(size > 0)):
        raise ValueError("keypoint sizes must be positive")
    coefficient = 4.0 / (size * size)
    regions = np.stack([pt[:, 0], pt[:, 1], coefficient, np.zeros_like(size), coefficient], -1)
    angles = np.where(angle < 0, 0.0, np.radians(angle))
    return regions, angles, response
