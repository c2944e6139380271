// Image files as arrays: the readers the command line uses.
#include <fstream>
#include <memory>

#include <regdesc/image/image_content.h>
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
  // A missing name is answered here, before the reader prints its own lines about it.
  if (!isRegularFile(path.c_str()) || !std::ifstream(path)) raiseOSError(error);
  std::unique_ptr<ImageContent> image;
  {
    py::gil_scoped_release unlocked;
    image = std::make_unique<ImageContent>(path.c_str(), static_cast<std::uint64_t>(maxPixels));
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
