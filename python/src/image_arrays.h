// NumPy arrays as library images and back. Accepted arrays: uint8 or float32 samples,
// grey H x W or colour H x W x 3 (red, green, blue), any strides. A C-contiguous float32
// grey array is handed to the library without a copy where the library only reads it;
// every other layout is copied into the planes the library expects.
#pragma once

#include <memory>
#include <vector>

#include <regdesc/image/image_content.h>

#include "bindings.h"

namespace regdesc::python {

// What a computation needs of its image.
enum class ImageUse {
  grey,   // grey samples: 8-bit planes as they are (the library turns them grey float),
          // float grey borrowed or copied, float colour made grey as the 8-bit reader does
  bytes,  // 8-bit planes only (colour descriptors, segmentation): float arrays refused
};

// An ImageContent over an array's samples: owned planes, or the rows of a borrowed
// float32 array (kept alive here and detached before the image is destroyed).
class ArrayImage {
 public:
  ArrayImage() = default;
  ArrayImage(const ArrayImage&) = delete;
  ArrayImage& operator=(const ArrayImage&) = delete;
  ~ArrayImage();

  ImageContent image;
  bool borrowed() const { return owner_.ptr() != nullptr; }
  void borrow(py::object owner, float* samples, unsigned rows, unsigned columns);

 private:
  py::object owner_;
  std::vector<float*> rows_;
};

// Checks and converts an image argument. TypeError for a non-array or a sample type other
// than uint8 and float32 (or float32 where use is bytes, with refusal as its message);
// ValueError for another shape, an empty image, one above the library's pixel limit or
// a non-finite float sample. borrowAllowed: a C-contiguous float32 grey array may be
// borrowed (the caller must not let the library write into it).
std::unique_ptr<ArrayImage> imageFromArray(const py::handle& object, ImageUse use,
                                           bool borrowAllowed, const char* refusal);

// The samples of a BUF_UCHAR (H x W) or BUF_3UCHAR (H x W x 3) image as a new uint8 array.
py::array imageToArray(const ImageContent& image);

// A BUF_FLOAT image as an H x W float32 array (copied).
py::array_t<float> floatPlaneToArray(const ImageContent& image);

}  // namespace regdesc::python
