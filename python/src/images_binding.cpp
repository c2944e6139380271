// Image files as arrays: the readers the command line uses.
#include <fstream>
#include <memory>

#include <regdesc/image/image_content.h>
#include <regdesc/image/image_files.h>
#include <regdesc/support/regular_file.h>

#include "bindings.h"
#include "image_arrays.h"

namespace regdesc::python {

namespace {

// The image of a file as a uint8 array; OSError "cannot read image PATH" when it cannot
// be read (missing, not a regular file, unknown format, damaged, above max_pixels).
py::array readImage(const std::string& path, long long maxPixels) {
  if (maxPixels < 1) throw py::value_error("invalid value for max_pixels: " + std::to_string(maxPixels));
  const std::string error = "cannot read image " + path;
  // A missing name is answered here, before the reader is asked about it.
  if (!isRegularFile(path.c_str()) || !std::ifstream(path)) raiseFileError(error, path);
  auto image = std::make_unique<ImageContent>();
  std::string reason;
  bool read;
  {
    py::gil_scoped_release unlocked;
    read = readImageFile(path.c_str(), *image, reason, static_cast<std::uint64_t>(maxPixels));
  }
  if (!read) {
    // The reader's reason names the file at its end; it is named once, at the front.
    const std::string suffix = ": " + path;
    if (reason.size() >= suffix.size() &&
        reason.compare(reason.size() - suffix.size(), suffix.size(), suffix) == 0)
      reason.resize(reason.size() - suffix.size());
    raiseOSError(error + " (" + reason + ")");
  }
  if (image->size == 0 || (image->bufferType != BUF_UCHAR && image->bufferType != BUF_3UCHAR))
    raiseOSError(error);
  return imageToArray(*image);
}

}  // namespace

void bindImages(py::module_& module) {
  module.attr("default_max_image_pixels") = py::int_(default_max_image_pixels);
  module.def("read_image", &readImage, py::arg("path"), py::arg("max_pixels"));
}

}  // namespace regdesc::python
