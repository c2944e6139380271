// Edges and segments on arrays: the contour-segment descriptors of an image's Canny edges
// with the edge map, and the segment region descriptors with the region labels; the rows
// are those the edges and segments commands write, computed without the GIL.
#include <cmath>
#include <cstdint>
#include <sstream>

#include <regdesc/features/descriptor_lines.h>
#include <regdesc/features/ellipse.h>
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/segments/contour_segments.h>
#include <regdesc/segments/segment_descriptor.h>
#include <regdesc/segments/segment_region_sift.h>
#include <regdesc/support/params.h>

#include "bindings.h"
#include "image_arrays.h"

namespace regdesc::python {

namespace {

constexpr int frame_fields = 5;                  // x y a b c
constexpr int segment_region_length = 128;       // 4 x 4 cells x 8 orientation bins
constexpr long long max_segment_min_size = 1LL << 30;  // the command line's limit

// Records owned for the length of one call.
struct OwnedRecords {
  FeatureList list;
  OwnedRecords() = default;
  OwnedRecords(const OwnedRecords&) = delete;
  OwnedRecords& operator=(const OwnedRecords&) = delete;
  ~OwnedRecords() { deleteDescriptors(list); }
};

// The rows of a record list as arrays: frames, values (length per row, converted to T),
// angles and scales.
struct RecordRows {
  std::vector<double> frames;
  std::vector<float> angles, scales;
};

double written(double value) { return std::isfinite(value) ? value : 0.0; }

void addRow(RecordRows& rows, const FeatureDescriptor& record, double a, double b, double c) {
  rows.frames.insert(rows.frames.end(),
                     {written(record.getX()), written(record.getY()), written(a), written(b), written(c)});
  rows.angles.push_back(static_cast<float>(written(record.getAngle())));
  rows.scales.push_back(static_cast<float>(written(record.getScale())));
}

py::tuple edges(const py::object& image, double scale, double low, double high) {
  const float sigma = positiveArgument("scale", scale, false);
  const float lowThreshold = positiveArgument("low", low, true);
  const float highThreshold = positiveArgument("high", high, true);
  if (lowThreshold > highThreshold) throw py::value_error("low must not exceed high");
  std::unique_ptr<ArrayImage> picture = imageFromArray(image, ImageUse::grey, false, "");

  RecordRows rows;
  std::vector<std::uint8_t> values;
  ImageContent edgeMap;
  {
    py::gil_scoped_release unlocked;
    ImageContent& grey = picture->image;
    grey.toGRAY();  // as the edges command turns its image grey
    grey.char2float();
    OwnedRecords records;
    extractContourSegments(grey, sigma, lowThreshold, highThreshold, records.list, &edgeMap);
    values.reserve(records.list.size() * segment_length);
    for (const FeatureDescriptor* record : records.list) {
      // Written as the circle of the record's scale, its values as bytes.
      const double a = circleCoefficient(record->getScale());
      addRow(rows, *record, a, 0.0, a);
      for (int i = 0; i < segment_length; ++i) values.push_back(static_cast<std::uint8_t>(record->vec[i]));
    }
  }
  const auto count = static_cast<py::ssize_t>(rows.angles.size());
  py::array_t<std::uint8_t> map({static_cast<py::ssize_t>(picture->image.height),
                                 static_cast<py::ssize_t>(picture->image.width)});
  std::uint8_t* out = map.mutable_data();
  for (unsigned i = 0; i < edgeMap.size; ++i) out[i] = static_cast<std::uint8_t>(edgeMap.floatGray[0][i]);
  return py::make_tuple(arrayOf(std::move(rows.frames), {count, py::ssize_t{frame_fields}}),
                        arrayOf(std::move(values), {count, py::ssize_t{segment_length}}),
                        arrayOf(std::move(rows.angles), {count}), arrayOf(std::move(rows.scales), {count}),
                        map);
}

py::tuple segments(const py::object& image, double threshold, long long minSize) {
  const float constant = positiveArgument("threshold", threshold, true);
  const int smallest = countArgument("min_size", minSize, max_segment_min_size);
  std::unique_ptr<ArrayImage> picture =
      imageFromArray(image, ImageUse::bytes, false, "segments need an 8-bit image");

  RecordRows rows;
  std::vector<float> values;
  const unsigned height = picture->image.height, width = picture->image.width;
  ImageContent labels(height, width, "float", 0.0f);
  {
    py::gil_scoped_release unlocked;
    Params params;
    params.put("feature_type.int", static_cast<double>(segment_sift_type));
    params.put("segmentation_col_threshold.int", static_cast<double>(constant));
    params.put("segmentation_min_size.int", static_cast<double>(smallest));
    OwnedRecords records;
    std::ostringstream counts;  // the "segment feats N" lines: not wanted here
    extractSegmentSift(&picture->image, records.list, &params, &labels, counts);
    for (const FeatureDescriptor* record : records.list) {
      double a, b, c;
      scaleShapeToEllipse(record->getScale(), record->getMi11(), record->getMi12(), record->getMi21(),
                          record->getMi22(), a, b, c);
      if (!isWritableSegmentRecord(*record)) continue;
      addRow(rows, *record, a, b, c);
      // Every record holds segment_region_length values.
      values.insert(values.end(), record->vec, record->vec + segment_region_length);
    }
  }
  const auto count = static_cast<py::ssize_t>(rows.angles.size());
  py::array_t<std::int32_t> labelArray({static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width)});
  std::int32_t* out = labelArray.mutable_data();
  for (unsigned i = 0; i < labels.size; ++i) out[i] = static_cast<std::int32_t>(labels.floatGray[0][i]);
  return py::make_tuple(arrayOf(std::move(rows.frames), {count, py::ssize_t{frame_fields}}),
                        arrayOf(std::move(values), {count, py::ssize_t{segment_region_length}}),
                        arrayOf(std::move(rows.angles), {count}), arrayOf(std::move(rows.scales), {count}),
                        labelArray);
}

}  // namespace

void bindSegments(py::module_& module) {
  module.def("edges", &edges, py::arg("image"), py::arg("scale"), py::arg("low"), py::arg("high"));
  module.def("segments", &segments, py::arg("image"), py::arg("threshold"), py::arg("min_size"));
}

}  // namespace regdesc::python
