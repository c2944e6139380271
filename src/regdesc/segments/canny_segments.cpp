// Contour-segment features: edges, contour pieces, merging, summary, descriptors.
#include <regdesc/segments/canny_segments.h>

#include <iostream>
#include <memory>

#include <regdesc/filters/filter_images.h>
#include <regdesc/edges/canny_edges.h>
#include <regdesc/segments/contour_follower.h>
#include <regdesc/segments/segment.h>
#include <regdesc/segments/segment_descriptor.h>
#include <regdesc/segments/segment_merging.h>
#include <regdesc/segments/segment_summary.h>

namespace regdesc {

namespace {

constexpr float strong_pixel_floor = 10.0f;  // edge pixels above it belong to strong classes
constexpr float summary_unused = 20.0f;      // the unused argument of histAngle

// Releases a label-level Segment and the pieces it holds.
void releaseClass(Segment* edgeClass) {
  if (edgeClass == nullptr) return;
  for (Segment* piece : edgeClass->pieces) delete piece;
  delete edgeClass;
}

bool sameFloatImages(const ImageContent* first, std::initializer_list<const ImageContent*> others) {
  if (!isFloatImage(first)) return false;
  for (const ImageContent* img : others)
    if (!isFloatImage(img) || img->width != first->width || img->height != first->height)
      return false;
  return true;
}

}  // namespace

void cannySegments(ImageContent* dx, ImageContent* dy, ImageContent* mag, ImageContent* ori,
                   ImageContent* out, std::vector<FeatureDescriptor*>& feats, float low,
                   float high) {
  if (!sameFloatImages(dx, {dy, mag, ori, out})) {
    std::cout << "cannySegments: needs float images of the same size" << std::endl;
    return;
  }
  ImageContent labels(dx->height, dx->width, "float", 0.0f);
  int count = 0;
  cannyEdges(dx, dy, mag, out, &labels, low, high, count);
  ImageContent edges(out);  // working copy: the follower clears what it visits

  // Pieces of every class, indexed by its representative label. A class whose first
  // pixel (in raster order) is weak is only marked: its pieces would be dropped anyway,
  // and following them could not consume pixels of any other class (chains move between
  // 8-connected edge pixels, which share a class).
  std::vector<Segment*> classes(static_cast<std::size_t>(count), nullptr);
  std::vector<unsigned char> weakClass(static_cast<std::size_t>(count), 0);
  const int width = static_cast<int>(labels.width), height = static_cast<int>(labels.height);
  for (int y = 1; y <= height - 3; ++y) {
    for (int x = 1; x <= width - 3; ++x) {
      const float edge = edges.floatGray[y][x];
      if (!(edge > 0)) continue;
      const int label = static_cast<int>(labels.floatGray[y][x]);
      if (label <= 0 || label >= count) continue;  // an edge pixel the caller left in out
      if (weakClass[label]) continue;
      Segment*& edgeClass = classes[label];
      if (edgeClass == nullptr) {
        if (!(edge > strong_pixel_floor)) {
          weakClass[label] = 1;
          continue;
        }
        edgeClass = new Segment;
        edgeClass->strong = 1;
      }
      Segment* piece = new Segment;
      edgeClass->pieces.push_back(piece);
      followContour(dx, dy, &edges, mag, ori, x, y, ori->floatGray[y][x], piece);
    }
  }

  // Strong classes with pieces long enough, in label order.
  std::vector<Segment*> kept;
  for (Segment* edgeClass : classes) {
    if (edgeClass == nullptr) continue;
    if (edgeClass->strong == 0) {
      releaseClass(edgeClass);
      continue;
    }
    merging(edgeClass->pieces, segment_min_points);
    if (edgeClass->pieces.empty()) {
      releaseClass(edgeClass);
      continue;
    }
    kept.push_back(edgeClass);
  }

  for (Segment* edgeClass : kept) {
    for (Segment* piece : edgeClass->pieces) {
      auto record = std::make_unique<FeatureDescriptor>();
      if (histAngle(piece, summary_unused) && computeSift(piece, record.get()))
        feats.push_back(record.release());
    }
    releaseClass(edgeClass);
  }
}

}  // namespace regdesc
