// The edges command: Gaussian derivatives of the grey image, cannySegments, and the
// output, angle and edge-image files written together or not at all.
#include <regdesc/tool/edges_command.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <regdesc/filters/gradient.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/image/image_content.h>
#include <regdesc/edges/canny_edges.h>
#include <regdesc/segments/canny_segments.h>
#include <regdesc/segments/segment_descriptor.h>
#include <regdesc/tool/atomic_file.h>
#include <regdesc/tool/grey_png.h>
#include <regdesc/tool/output_writer.h>

namespace regdesc {

namespace {

constexpr int exit_failure = 1;
constexpr unsigned char picture_strong = 255;  // edge-image values a viewer shows
constexpr unsigned char picture_weak = 128;

// Owns the records of one run.
struct Records {
  std::vector<FeatureDescriptor*> list;
  ~Records() {
    for (FeatureDescriptor* record : list) delete record;
  }
};

// Records that can be written: a positive finite scale whose circle coefficient is
// finite, and descriptor values 0..255.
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

// The text of OUTPUT and OUTPUT.angle.
void formatRecords(const std::vector<const FeatureDescriptor*>& records, std::string& text,
                   std::string& angles) {
  text = std::to_string(segment_length) + "\n" + std::to_string(records.size()) + "\n";
  unsigned char values[segment_length];
  for (const FeatureDescriptor* record : records) {
    appendRegionFields(text, record->getX(), record->getY(), record->getScale());
    for (int i = 0; i < segment_length; ++i) values[i] = static_cast<unsigned char>(record->vec[i]);
    appendQuantisedValues(text, values, segment_length);
    text += '\n';
    appendAngleLine(angles, record->getAngle(), record->getScale());
  }
}

// Writes every file or none: each is finished as a temporary first, then all are put
// in place, and those already in place are taken back if a later one fails.
bool writeAll(const std::vector<std::pair<std::string, const std::string*>>& files) {
  std::vector<std::unique_ptr<AtomicFile>> atomic;
  for (const auto& [target, content] : files) {
    atomic.push_back(std::make_unique<AtomicFile>());
    if (!atomic.back()->open(target) || !atomic.back()->write(*content) || !atomic.back()->finish())
      return false;
  }
  for (std::size_t k = 0; k < atomic.size(); ++k) {
    if (!atomic[k]->publish()) {
      for (std::size_t j = 0; j < k; ++j) atomic[j]->unpublish();
      return false;
    }
  }
  return true;
}

}  // namespace

int runEdgesCommand(const CommandLine& line) {
  // An image above --max-pixels is refused from its header, before anything is allocated.
  ImageContent picture(line.image.c_str(), static_cast<std::uint64_t>(line.maxPixels));
  if (picture.bufferType == BUF_NONE || picture.size == 0) {
    std::cout.flush();
    std::cerr << "error: cannot read image " << line.image << std::endl;
    return exit_failure;
  }
  picture.toGRAY();
  picture.char2float();

  // Gaussian derivatives; the recursive filters give the negated derivative, so the
  // signs are turned back: orientations point towards brighter pixels, as in the
  // describing command's gradient images.
  const unsigned rows = picture.height, columns = picture.width;
  ImageContent dx(rows, columns, "float"), dy(rows, columns, "float");
  ImageContent mag(rows, columns, "float"), ori(rows, columns, "float");
  ImageContent edges(rows, columns, "float", 0.0f);
  deriche::dX(&picture, &dx, line.edgesScale);
  deriche::dY(&picture, &dy, line.edgesScale);
  for (unsigned i = 0; i < picture.size; ++i) {
    dx.floatGray[0][i] = -dx.floatGray[0][i];
    dy.floatGray[0][i] = -dy.floatGray[0][i];
  }
  gradAngle(&dx, &dy, &mag, &ori);

  Records records;
  cannySegments(&dx, &dy, &mag, &ori, &edges, records.list, line.edgesLow, line.edgesHigh);
  std::vector<const FeatureDescriptor*> kept;
  for (const FeatureDescriptor* record : records.list)
    if (writable(*record)) kept.push_back(record);

  std::string text, angles, png;
  formatRecords(kept, text, angles);
  std::vector<std::pair<std::string, const std::string*>> files = {
      {line.output + ".angle", &angles}, {line.output, &text}};
  if (!line.edgesPicture.empty()) {
    std::vector<unsigned char> samples(picture.size, 0);
    for (unsigned i = 0; i < picture.size; ++i) {
      const float e = edges.floatGray[0][i];
      samples[i] = e == canny_strong_edge ? picture_strong : e != 0.0f ? picture_weak : 0;
    }
    if (!encodeGreyPng(samples, columns, rows, png)) {
      std::cout << "Saving error: " << line.edgesPicture << std::endl;
      return exit_failure;
    }
    files.insert(files.begin(), {line.edgesPicture, &png});
  }
  if (!writeAll(files)) {
    std::cout << "Saving error: " << line.output << std::endl;
    return exit_failure;
  }
  std::cout << kept.size() << " contour segments" << std::endl;
  return 0;
}

}  // namespace regdesc
