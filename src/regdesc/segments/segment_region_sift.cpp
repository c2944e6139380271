// Orientation histograms and SIFT-like descriptors over the point lists of segmented
// regions, and the extraction of segment region records from images.
#include <regdesc/segments/segment_region_sift.h>

#include <cmath>
#include <cstdint>
#include <iostream>

#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/features/ellipse.h>
#include <regdesc/filters/fixed_kernel_filters.h>
#include <regdesc/segments/segment_image.h>
#include <regdesc/segments/segment_region_shape.h>
#include <regdesc/support/angles.h>

namespace regdesc {

namespace {

constexpr int region_orientation_bins = 18;  // 10 degrees each over a half turn
constexpr int segment_sift_length = sift_length;

// A parameter read as an int, truncated; out-of-range values are clamped and NaN is 0.
int parameterAsInt(double value) {
  // NaN is the one value that differs from itself; it and the out-of-range values must be caught
  // before the cast, which is undefined for them.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

// The bits of a parameter read as an unsigned integer; anything that is not a
// non-negative integer value below 2^32 sets no bit.
std::uint32_t parameterAsBits(double value) {
  // The negated test also catches NaN. A fraction is dropped by the cast, so 2.5 sets the bits of
  // 2.
  if (!(value >= 0 && value < 4294967296.0)) return 0;
  return static_cast<std::uint32_t>(value);
}

bool isEightBitImage(const ImageContent* img) {
  return img != nullptr && (img->bufferType == BUF_3UCHAR || img->bufferType == BUF_UCHAR);
}

void printCount(std::ostream& messages, const char* label, std::size_t count) {
  messages << label << count << std::endl;
}

}  // namespace

// Builds a magnitude-weighted histogram of the orientations at the region's points and hands it to
// findDominantAngles. Points index the planes directly as [v][u], so they must lie inside both. A
// point listed twice counts twice, which gives boundary points more weight. Orientations are
// shifted up by half pi before binning, so the caller has to shift the angles back.
void histAngle(const std::vector<edge>& points, float** mag, float** ori, float range,
               std::vector<float>& angles) {
  if (mag == nullptr || ori == nullptr || !(range > 0)) return;
  float bins[region_orientation_bins] = {};
  constexpr int last = region_orientation_bins - 1;
  for (const edge& p : points) {
    const float m = mag[p.v][p.u];
    // Kept in double, stored as float: part of the result.
    const float o = static_cast<float>(ori[p.v][p.u] + angle_half_pi);
    // A single NaN would spoil its bins for the whole region, and casting it to a bin number is
    // undefined.
    if (!std::isfinite(m) || !std::isfinite(o)) continue;
    // g is the position in bins: 9.25 gives bin 9 three quarters of the magnitude and bin 10 one
    // quarter.
    float g = o < 0 ? 0.0f : o * static_cast<float>(region_orientation_bins);
    g = g / range;
    const float k = std::floor(g);
    const float f = g - k;
    // An orientation at the upper end of the range gives g = 18, one past the last bin. As the
    // histogram is circular, it counts as bin 0. Likewise bin 17 shares its fraction with bin 0.
    if (k > static_cast<float>(last)) {
      bins[0] += (1 - f) * m;
      bins[1] += f * m;
    } else {
      const int bin = static_cast<int>(k);
      bins[bin] += (1 - f) * m;
      bins[bin == last ? 0 : bin + 1] += f * m;
    }
  }
  findDominantAngles(bins, region_orientation_bins, angles, range, range);
}

// Adds each point's magnitude to a square grid of orientation histograms centred on the record and
// turned by its angle, then normalises the vector. Scale, angle, centre and vec must be set
// beforehand; the shape matrix is not used here.
void KeySample(FeatureDescriptor* fd, const std::vector<edge>& points, float** mag, float** ori,
               int oriBins, int indexSize, float range) {
  if (fd == nullptr || fd->vec == nullptr) return;
  const int size = fd->getSize();
  const float s = fd->getScale(), angle = fd->getAngle();
  const float x = fd->getX(), y = fd->getY();
  // A region of one point has scale 0: it covers no grid, so its descriptor stays 0.
  const bool sampled = mag != nullptr && ori != nullptr && s > 0 && std::isfinite(s) &&
                       std::isfinite(angle) && std::fabs(x) < 1e9f && std::fabs(y) < 1e9f &&
                       oriBins > 0 && indexSize > 0 && range > 0;
  if (sampled) {
    // The limit of 1e9 on the centre, which NaN fails too, keeps these casts defined.
    const long long column = static_cast<long long>(x), row0 = static_cast<long long>(y);
    // Kept in double, stored as float: part of the result.
    const float e = static_cast<float>((indexSize + 1) / (2.0 * s));
    // Turns offsets by -angle, so the record's direction runs along the columns: at angle pi/2 an
    // offset of (0, 1) lands at column offset 1, row offset 0.
    const float sn = std::sin(-angle), cs = std::cos(angle);
    // Centre of the grid in cell units. With indexSize 4 it is 1.5 and e is 2.5 / s, so an offset
    // of 0.9 * s along an axis at angle 0 reaches 3.75 and counts, while a full s reaches 4 and is
    // left out.
    const double c0 = (indexSize - 1) * 0.5;
    for (const edge& p : points) {
      const float X = static_cast<float>(p.u - column), Y = static_cast<float>(p.v - row0);
      const float row = static_cast<float>((cs * Y + sn * X) * e + c0);
      // Positions less than one cell beyond the outer cell centres still pass; the negated form
      // also drops NaN.
      if (!(row > -1 && row < indexSize)) continue;
      const float col = static_cast<float>((cs * X - sn * Y) * e + c0);
      if (!(col > -1 && col < indexSize)) continue;
      // The orientation is taken relative to the record's angle, so the descriptor turns with the
      // region.
      const float o = wrapOrientation(ori[p.v][p.u] - angle, range);
      PlaceInIndex(fd->vec, mag[p.v][p.u], o, row, col, oriBins, indexSize, range);
    }
  }
  normalizeFeature(fd->vec, size);
}

void extractSegmentSift(ImageContent* r, ImageContent* g, ImageContent* b,
                        std::vector<FeatureDescriptor*>& feats, Params* params,
                        ImageContent* labelsOut) {
  if (params == nullptr || r == nullptr) {
    std::cout << "extractSegmentSift: missing colour plane or parameters" << std::endl;
    return;
  }
  const float c = static_cast<float>(params->getValue("segmentation_col_threshold.int"));
  const int minSize = parameterAsInt(params->getValue("segmentation_min_size.int"));
  const unsigned width = r->width, height = r->height;
  ImageContent grad(height, width, "float", 0.0f), ori(height, width, "float", 0.0f),
      labels(height, width, "float", 0.0f);
  int numSets = 0;
  // The regions and the affine records are owned here and freed at the end; only the records in
  // made pass to the caller.
  std::vector<segment*> regions;
  segment_image(r, g, b, c, minSize, numSets, &grad, &ori, &labels, regions);
  if (labelsOut != nullptr && labelsOut->bufferType == BUF_FLOAT && labelsOut->size == labels.size)
    labelsOut->set(&labels);

  std::vector<FeatureDescriptor*> affine;
  // Gives one record per region in the same order, so affine[i] belongs to regions[i].
  initSegmenSift(regions, affine);
  std::vector<FeatureDescriptor*> made;
  std::vector<float> angles;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const std::vector<edge>& points = regions[i]->edges;
    angles.clear();
    histAngle(points, grad.floatGray, ori.floatGray, angle_pi_float, angles);
    // A region yields one record per dominant angle, possibly none. Subtracting half pi undoes the
    // shift made in histAngle, so the angle matches the values in ori again.
    for (const float a : angles) {
      FeatureDescriptor* record = new FeatureDescriptor();
      record->copy(affine[i]);
      // Kept in double, stored as float: part of the result.
      record->setAngle(static_cast<float>(a - angle_half_pi));
      // Has to precede KeySample, which returns at once when vec is null.
      record->allocVec(segment_sift_length);
      record->setType(static_cast<float>(segment_sift_type));
      KeySample(record, points, grad.floatGray, ori.floatGray, sift_ori_bins, sift_index_size,
                angle_pi_float);
      made.push_back(record);
    }
  }
  feats.insert(feats.begin(), made.begin(), made.end());
  for (segment* region : regions) delete region;
  deleteDescriptors(affine);
}

// Runs the extraction on the smoothed image and again at half size, and puts both sets in front of
// feats. Nothing happens unless the segment bit is set in the feature type.
void extractSegmentSift(ImageContent* img, std::vector<FeatureDescriptor*>& feats, Params* params,
                        ImageContent* fullLabels, std::ostream& messages) {
  if (params == nullptr) return;
  if ((parameterAsBits(params->getValue("feature_type.int")) & segment_sift_type) == 0) return;
  if (!isEightBitImage(img)) {
    std::cout << "extractSegmentSift: needs an 8-bit grey or colour image" << std::endl;
    return;
  }
  const unsigned width = img->width, height = img->height;
  ImageContent red(height, width, "float", 0.0f), green(height, width, "float", 0.0f),
      blue(height, width, "float", 0.0f);
  img->get(&red, &green, &blue);
  smooth5(&red, &red);
  smooth5(&green, &green);
  smooth5(&blue, &blue);

  // Kept apart from the half-size records, since only those need their coordinates scaled.
  std::vector<FeatureDescriptor*> full;
  extractSegmentSift(&red, &green, &blue, full, params, fullLabels);
  feats.insert(feats.begin(), full.begin(), full.end());
  printCount(messages, "segment feats ", full.size());

  std::vector<FeatureDescriptor*> half;
  const unsigned halfHeight = height / 2, halfWidth = width / 2;
  {
    ImageContent halfRed(halfHeight, halfWidth, "float", 0.0f),
        halfGreen(halfHeight, halfWidth, "float", 0.0f), halfBlue(halfHeight, halfWidth, "float", 0.0f);
    // A side of 1 pixel halves to 0; the second pass is then skipped and its count printed as 0.
    if (halfHeight > 0 && halfWidth > 0) {
      // Every second sample of every second row.
      halfRed.scale(&red, 2, 2);
      halfGreen.scale(&green, 2, 2);
      halfBlue.scale(&blue, 2, 2);
      smooth5(&halfRed, &halfRed);
      smooth5(&halfGreen, &halfGreen);
      smooth5(&halfBlue, &halfBlue);
      extractSegmentSift(&halfRed, &halfGreen, &halfBlue, half, params);
    }
  }
  // Back to full-size coordinates: centre (20, 15) with scale 6 becomes (40, 30) with scale 12.
  // Angle and normalised shape do not depend on size and stay.
  for (FeatureDescriptor* record : half) {
    record->setScale(record->getScale() * 2);
    record->setY(record->getY() * 2);
    record->setX(record->getX() * 2);
  }
  printCount(messages, "segment feats ", half.size());
  // The final order is half-size records, full-size records, then what feats held before; the last
  // count covers all three.
  feats.insert(feats.begin(), half.begin(), half.end());
  printCount(messages, "segment features ", feats.size());
}

// Accepts a record only if its ellipse, position, angle and descriptor are finite. A one-point
// region has scale 0 and fails the first test, as does a NaN scale.
bool isWritableSegmentRecord(const FeatureDescriptor& record) {
  if (!(record.getScale() > 0) || record.vec == nullptr) return false;
  double a, b, c;
  // The ellipse coefficients are tested as well as the slots, since finite inputs can still
  // overflow in the conversion.
  scaleShapeToEllipse(record.getScale(), record.getMi11(), record.getMi12(), record.getMi21(),
                      record.getMi22(), a, b, c);
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return false;
  if (!std::isfinite(record.getX()) || !std::isfinite(record.getY()) || !std::isfinite(record.getAngle()))
    return false;
  for (int i = 0; i < record.getSize(); ++i)
    if (!std::isfinite(record.vec[i])) return false;
  return true;
}

}  // namespace regdesc
