// Feature and region files as arrays: region files (N x 5 "x y a b c"), feature text
// files in the common and the full-parameter format, binary feature files and MSER
// region files. Records come back as frames (N x 5, the ellipse the common format writes
// for each record), params (N x 36, the parameter slots) and descriptors (N x D).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <regdesc/features/binary_feature_file.h>
#include <regdesc/features/descriptor_lines.h>
#include <regdesc/features/ellipse.h>
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/features/mser_file.h>
#include <regdesc/features/region_file.h>
#include <regdesc/support/regular_file.h>

#include "bindings.h"

namespace regdesc::python {

namespace {

constexpr int frame_fields = 5;  // x y a b c

// Records owned for the length of one call.
struct OwnedRecords {
  FeatureList list;
  OwnedRecords() = default;
  OwnedRecords(const OwnedRecords&) = delete;
  OwnedRecords& operator=(const OwnedRecords&) = delete;
  ~OwnedRecords() { deleteDescriptors(list); }
};

// Common (true) or full-parameter (false) format.
bool commonFormat(const std::string& format) {
  if (format == "common") return true;
  if (format == "full") return false;
  throw py::value_error("format must be 'common' or 'full', not '" + format + "'");
}

// The lines of text that begin with "warning", each with its end of line.
std::string warningLines(const std::string& text) {
  std::istringstream lines(text);
  std::string line, kept;
  while (std::getline(lines, line))
    if (line.rfind("warning", 0) == 0) kept += line + "\n";
  return kept;
}

void requireReadable(const std::string& path) {
  if (!isRegularFile(path.c_str()) || !std::ifstream(path)) raiseFileError("cannot open " + path, path);
}

// frames, params and descriptors of a list of records; D is the first record's size.
py::tuple recordArrays(const FeatureList& list) {
  const auto rows = static_cast<py::ssize_t>(list.size());
  const int length = list.empty() ? 0 : std::max(0, list.front()->getSize());
  std::vector<double> frames(list.size() * frame_fields);
  std::vector<float> params(list.size() * feature_slot_count);
  std::vector<float> values(list.size() * static_cast<std::size_t>(length), 0.0f);
  for (std::size_t k = 0; k < list.size(); ++k) {
    const FeatureDescriptor& record = *list[k];
    double a, b, c;
    scaleShapeToEllipse(record.getScale(), record.getMi11(), record.getMi12(), record.getMi21(),
                        record.getMi22(), a, b, c);
    const double frame[frame_fields] = {record.getX(), record.getY(), a, b, c};
    std::copy_n(frame, frame_fields, &frames[k * frame_fields]);
    std::copy_n(record.par, feature_slot_count, &params[k * feature_slot_count]);
    const int held = record.vec == nullptr ? 0 : std::min(record.getSize(), length);
    std::copy_n(record.vec, std::max(held, 0), &values[k * static_cast<std::size_t>(length)]);
  }
  return py::make_tuple(arrayOf(std::move(frames), {rows, py::ssize_t{frame_fields}}),
                        arrayOf(std::move(params), {rows, py::ssize_t{feature_slot_count}}),
                        arrayOf(std::move(values), {rows, py::ssize_t{length}}));
}

void requireFinite(const float* values, std::size_t count, const char* what) {
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) throw py::value_error(std::string(what) + " hold a non-finite value");
}

// Records of frames (N x 5) or params (N x 36) with the descriptors (N x D) as values.
void buildRecords(const py::object& regions, const py::object& descriptors, bool fromFrames,
                  OwnedRecords& records) {
  const py::ssize_t columns = fromFrames ? frame_fields : feature_slot_count;
  const auto fields = realMatrix(regions, columns, fromFrames ? "frames" : "params");
  const py::ssize_t rows = fields.shape(0);
  const auto values = floatMatrix(descriptors, rows, "descriptors");
  const int length = static_cast<int>(values.shape(1));
  const double* field = fields.data();
  for (py::ssize_t i = 0; i < rows * columns; ++i)
    if (!std::isfinite(field[i]))
      throw py::value_error(std::string(fromFrames ? "frames" : "params") + " hold a non-finite value");
  requireFinite(values.data(), static_cast<std::size_t>(rows * length), "descriptors");
  for (py::ssize_t i = 0; i < rows; ++i, field += columns) {
    auto* record = new FeatureDescriptor();
    records.list.push_back(record);
    if (fromFrames) {
      const ScaleShape shape = ellipseToScaleShape(field[2], field[3], field[4]);
      record->setX(static_cast<float>(field[0]));
      record->setY(static_cast<float>(field[1]));
      record->setScale(static_cast<float>(shape.s));
      record->setMi(static_cast<float>(shape.m11), static_cast<float>(shape.m12),
                    static_cast<float>(shape.m21), static_cast<float>(shape.m22));
    } else {
      for (int slot = 0; slot < feature_slot_count; ++slot) record->par[slot] = static_cast<float>(field[slot]);
      record->par[SLOT_SIZE] = 0;  // the values given decide the size
    }
    if (length > 0) {
      record->allocVec(length);
      std::copy_n(values.data() + i * length, length, record->vec);
    }
  }
}

py::array readRegions(const std::string& path) {
  std::vector<RegionEllipse> regions;
  std::ostringstream messages;
  std::string error;
  std::vector<std::string> warnings;
  bool read;
  {
    py::gil_scoped_release unlocked;
    read = readRegionFile(path.c_str(), regions, messages, warnings, error);
  }
  if (!read) {
    if (!isRegularFile(path.c_str())) raiseFileError("cannot open region file " + path, path);
    raiseOSError(error);
  }
  // The classic count warning as it always was, then each record's problem with the
  // file and the record's number (the count summary among them would repeat it).
  warnLines(messages.str());
  const std::string summary = path + ": read ";
  for (const std::string& warning : warnings)
    if (warning.rfind(summary, 0) != 0) warnLines(warning);
  std::vector<double> frames;
  frames.reserve(regions.size() * frame_fields);
  for (const RegionEllipse& region : regions)
    frames.insert(frames.end(), {static_cast<double>(region.x), static_cast<double>(region.y), region.a,
                                 region.b, region.c});
  return arrayOf(std::move(frames), {static_cast<py::ssize_t>(regions.size()), py::ssize_t{frame_fields}});
}

py::tuple readFeatures(const std::string& path, const std::string& format) {
  const bool common = commonFormat(format);
  requireReadable(path);
  OwnedRecords records;
  std::ostringstream messages;
  {
    py::gil_scoped_release unlocked;
    loadFeatures(path.c_str(), records.list, common ? 1 : 0, messages);
  }
  warnLines(messages.str());
  return recordArrays(records.list);
}

void writeFeatures(const std::string& path, const py::object& regions, const py::object& descriptors,
                   const std::string& format) {
  const bool common = commonFormat(format);
  OwnedRecords records;
  buildRecords(regions, descriptors, common, records);
  bool written;
  {
    py::gil_scoped_release unlocked;
    const int length = records.list.empty() ? 0 : std::max(0, records.list.front()->getSize());
    std::string text = std::to_string(length) + "\n" + std::to_string(records.list.size()) + "\n";
    std::ostringstream full;
    for (FeatureDescriptor* record : records.list) {
      if (common) {
        appendCommonLine(text, *record);
      } else {
        record->write(full);
      }
    }
    text += full.str();
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    written = output && output.write(text.data(), static_cast<std::streamsize>(text.size())) &&
              output.flush();
  }
  if (!written) raiseOSError("cannot write " + path);
}

py::tuple readBinary(const std::string& path) {
  requireReadable(path);
  OwnedRecords records;
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) raiseOSError("cannot open " + path);
  std::ostringstream messages;  // the count line, and a warning when records are missing
  {
    py::gil_scoped_release unlocked;
    loadBinFeatures(stream, records.list, messages);
    std::fclose(stream);
  }
  warnLines(warningLines(messages.str()));
  return recordArrays(records.list);
}

void writeBinary(const std::string& path, const py::object& params, const py::object& descriptors) {
  OwnedRecords records;
  buildRecords(params, descriptors, false, records);
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) raiseOSError("cannot write " + path);
  bool saved;
  {
    py::gil_scoped_release unlocked;
    std::ostringstream messages;  // "done with 0 features": not wanted here
    saved = saveBinFeatures(records.list, stream, messages);
    saved = std::fclose(stream) == 0 && saved;
  }
  if (!saved) raiseOSError("cannot write " + path);
}

py::tuple readMser(const std::string& path) {
  requireReadable(path);
  OwnedRecords records;
  {
    py::gil_scoped_release unlocked;
    loadMSERFeatures(path.c_str(), records.list);
  }
  return recordArrays(records.list);
}

}  // namespace

void bindFeatures(py::module_& module) {
  module.attr("parameter_slots") = py::int_(feature_slot_count);
  module.def("read_regions", &readRegions, py::arg("path"));
  module.def("read_features", &readFeatures, py::arg("path"), py::arg("format"));
  module.def("write_features", &writeFeatures, py::arg("path"), py::arg("regions"),
             py::arg("descriptors"), py::arg("format"));
  module.def("read_binary", &readBinary, py::arg("path"));
  module.def("write_binary", &writeBinary, py::arg("path"), py::arg("params"), py::arg("descriptors"));
  module.def("read_mser", &readMser, py::arg("path"));
}

}  // namespace regdesc::python
