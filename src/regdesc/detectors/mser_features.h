// Maximally stable regions as affine region records and as MSER region files: each
// region becomes the ellipse with the second moments of its pixels, magnified by a
// radius factor.
#pragma once

#include <regdesc/detectors/mser.h>
#include <regdesc/features/feature_descriptor.h>

#include <string>
#include <vector>

namespace regdesc {

// Region-kind bit of maximally stable regions in a record's type code (the bit DMSER of
// the descriptor type codes, which this module comes before).
constexpr unsigned mser_region_kind = 0x200;

// Record polarity (`extr`), as the MSER file reader marks its two sections.
constexpr float mser_bright_extr = 1.0f;
constexpr float mser_dark_extr = -1.0f;

// The region's shape as the symmetric matrix F that maps the unit circle onto its
// ellipse: F F = 4 K^2 C, where C is the covariance of the region's area (the pixel
// centres' covariance plus 1/12 on the diagonal for the unit square of each pixel, so
// that even a one-pixel-wide region has a proper ellipse) and K = radius. At K = 1 a
// filled disc of radius r gives a circle of radius close to r.
struct MserFrame {
  double f11 = 0, f12 = 0, f22 = 0;
};
MserFrame mserFrame(const MserRegion& region, float radius);

// Appends one new record per region, in order (the caller owns them): x, y the
// centroid; s and the determinant-1 shape matrix of the ellipse of mserFrame (s is the
// geometric mean of its semi-axes, the shape F / s); type = mser_region_kind; extr =
// mser_bright_extr or mser_dark_extr. Written in the common text format, a record gives
// the ellipse (F F)^-1.
void appendMserFeatures(const std::vector<MserRegion>& regions, float radius, FeatureList& list);

// Writes the regions as an MSER region file: the count of bright regions and their
// records, then the count of dark regions and theirs, in the order of regions within
// each section. A record is "x y f11 f12 f12 f22 area" (the frame of mserFrame), one per
// line, numbers with at most 6 significant digits; reading the file with
// loadMSERFeatures gives the records of appendMserFeatures (less the type) to that
// precision. False, with "cannot write MSER file PATH" in error, when the file cannot
// be written.
bool writeMserFile(const char* path, const std::vector<MserRegion>& regions, float radius,
                   std::string& error);

// The text writeMserFile writes.
std::string mserFileText(const std::vector<MserRegion>& regions, float radius);

}  // namespace regdesc
