// Contour segments of a grey image in one call.
#include <regdesc/segments/contour_segments.h>

#include <cmath>

#include <regdesc/edges/canny_edges.h>
#include <regdesc/features/descriptor_lines.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/segments/canny_segments.h>
#include <regdesc/segments/segment_descriptor.h>

namespace regdesc {

namespace {

// Records that can be written: a positive finite scale whose circle coefficient is
// finite, a finite angle and descriptor values 0..255.
bool writable(const FeatureDescriptor& record) {
  const float s = record.getScale();
  if (!(s > 0) || !std::isfinite(circleCoefficient(s)) || record.vec == nullptr ||
      record.getSize() != segment_length || !std::isfinite(record.getAngle())) {
    return false;
  }
  for (int i = 0; i < segment_length; ++i)
    if (!(record.vec[i] >= 0 && record.vec[i] <= 255)) return false;
  return true;
}

}  // namespace

bool extractContourSegments(ImageContent& grey, float scale, float low, float high,
                            std::vector<FeatureDescriptor*>& records, ImageContent* edgeMap) {
  if (grey.bufferType != BUF_FLOAT || grey.size == 0) return false;
  // Gaussian derivatives; the recursive filters give the negated derivative, so the
  // signs are turned back.
  const unsigned rows = grey.height, columns = grey.width;
  ImageContent dx(rows, columns, "float"), dy(rows, columns, "float");
  ImageContent mag(rows, columns, "float"), ori(rows, columns, "float");
  ImageContent edges(rows, columns, "float", 0.0f);
  deriche::dX(&grey, &dx, scale);
  deriche::dY(&grey, &dy, scale);
  for (unsigned i = 0; i < grey.size; ++i) {
    dx.floatGray[0][i] = -dx.floatGray[0][i];
    dy.floatGray[0][i] = -dy.floatGray[0][i];
  }
  gradAngle(&dx, &dy, &mag, &ori);

  std::vector<FeatureDescriptor*> pieces;
  cannySegments(&dx, &dy, &mag, &ori, &edges, pieces, low, high);
  for (FeatureDescriptor* record : pieces) {
    if (writable(*record)) {
      records.push_back(record);
    } else {
      delete record;
    }
  }
  if (edgeMap != nullptr) {
    if (edgeMap->bufferType == BUF_NONE) edgeMap->initFloat(rows, columns);
    for (unsigned i = 0; i < grey.size; ++i) {
      const float e = edges.floatGray[0][i];
      edges.floatGray[0][i] = e == canny_strong_edge ? contour_edge_strong
                              : e != 0.0f            ? contour_edge_weak
                                                     : 0.0f;
    }
    edgeMap->set(&edges);
  }
  return true;
}

}  // namespace regdesc
