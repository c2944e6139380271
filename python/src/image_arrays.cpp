// Conversion of NumPy image arrays into library images and back.
#include "image_arrays.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace regdesc::python {

namespace {

// Moves image samples between NumPy arrays and ImageContent planes. imageFromArray checks type,
// shape, size and finiteness in that order, then either copies the samples into planes the image
// owns or, for a suitable grey float array, lets ArrayImage point its rows at the array's own
// memory. A borrowed image shares that memory with Python, so it holds a reference to the array
// and must not be written to. The way back copies whole planes into new arrays and relies on the
// rows of a plane lying one after another.
constexpr py::ssize_t colour_channels = 3;

// Follows Python's tuple notation for the error messages, with the trailing comma of a one-element
// tuple: (4,) but (480, 640, 4).
std::string shapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    if (d > 0) text += ", ";
    text += std::to_string(array.shape(d));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

// Sample (row, column, channel) of an array of any strides.
template <class T>
T sampleAt(const char* base, const py::ssize_t* strides, py::ssize_t row, py::ssize_t column,
           py::ssize_t channel) {
  T value;
  // Strides count bytes, may be negative and need not be multiples of sizeof(T); memcpy reads the
  // sample even at an address that is misaligned for T.
  std::memcpy(&value, base + row * strides[0] + column * strides[1] + channel * strides[2], sizeof(T));
  return value;
}

// Copies the samples of a grey or colour array into planes of this kind.
template <class T>
void copyPlanes(const py::array& array, bool colour, T** grey, T** red, T** green, T** blue) {
  const char* base = static_cast<const char*>(array.data());
  // A grey array has no third stride to ask for; 0 keeps the channel term of sampleAt out of the
  // address.
  const py::ssize_t strides[3] = {array.strides(0), array.strides(1), colour ? array.strides(2) : 0};
  const py::ssize_t rows = array.shape(0), columns = array.shape(1);
  for (py::ssize_t r = 0; r < rows; ++r) {
    for (py::ssize_t c = 0; c < columns; ++c) {
      if (colour) {
        red[r][c] = sampleAt<T>(base, strides, r, c, 0);
        green[r][c] = sampleAt<T>(base, strides, r, c, 1);
        blue[r][c] = sampleAt<T>(base, strides, r, c, 2);
      } else {
        grey[r][c] = sampleAt<T>(base, strides, r, c, 0);
      }
    }
  }
}

// Reads the samples as float and takes three channels for granted in a 3-D array, so the sample
// type and shape must have been checked before the call.
bool allFinite(const py::array& array) {
  const char* base = static_cast<const char*>(array.data());
  const bool colour = array.ndim() == 3;
  const py::ssize_t strides[3] = {array.strides(0), array.strides(1), colour ? array.strides(2) : 0};
  const py::ssize_t channels = colour ? colour_channels : 1;
  for (py::ssize_t r = 0; r < array.shape(0); ++r)
    for (py::ssize_t c = 0; c < array.shape(1); ++c)
      for (py::ssize_t k = 0; k < channels; ++k)
        if (!std::isfinite(sampleAt<float>(base, strides, r, c, k))) return false;
  return true;
}

}  // namespace

// The body runs before the members are destroyed, and rows_ and owner_ go before image. Without
// the detaching, the destructor of image would still see a pointer into the freed row table.
// Dropping owner_ releases a Python reference, so the GIL must be held here.
ArrayImage::~ArrayImage() {
  if (borrowed()) {
    // The rows belong to the array: the image must not release them.
    image.floatGray = nullptr;
    image.bufferType = BUF_NONE;
  }
}

void ArrayImage::borrow(py::object owner, float* samples, unsigned rows, unsigned columns) {
  rows_.resize(rows);
  // Widening r before the multiplication keeps the offset from wrapping at 32 bits. With 3
  // columns, row 2 starts at samples + 6.
  for (unsigned r = 0; r < rows; ++r) rows_[r] = samples + static_cast<std::size_t>(r) * columns;
  owner_ = std::move(owner);
  image.height = rows;
  image.width = columns;
  image.size = rows * columns;
  // The image points into the storage of rows_, so that vector must not be resized while the image
  // is in use.
  image.floatGray = rows_.data();
  image.bufferType = BUF_FLOAT;
}

std::unique_ptr<ArrayImage> imageFromArray(const py::handle& object, ImageUse use,
                                           bool borrowAllowed, const char* refusal) {
  if (!py::isinstance<py::array>(object))
    throw py::type_error(std::string("image must be a NumPy array, not ") +
                         std::string(py::str(py::type::of(object).attr("__name__"))));
  const py::array array = py::reinterpret_borrow<py::array>(object);
  const bool bytes = array.dtype().equal(py::dtype::of<std::uint8_t>());
  const bool floats = array.dtype().equal(py::dtype::of<float>());
  if (!bytes && !floats)
    throw py::type_error("image samples must be uint8 or float32, not " +
                         std::string(py::str(array.dtype())));
  if (use == ImageUse::bytes && !bytes) throw py::type_error(refusal);
  // The test of ndim comes first because shape(2) exists only for a 3-D array.
  const bool colour = array.ndim() == 3 && array.shape(2) == colour_channels;
  if (!(array.ndim() == 2 || colour))
    throw py::value_error("image must be H x W (grey) or H x W x 3 (colour), not shape " +
                          shapeText(array));
  const py::ssize_t rows = array.shape(0), columns = array.shape(1);
  if (rows == 0 || columns == 0) throw py::value_error("empty image: shape " + shapeText(array));
  // The product is taken in 64 bits, before the sides are narrowed to unsigned and before planes
  // are allocated. Both sides are at least 1 here, so neither alone exceeds the limit.
  if (static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns) > default_max_image_pixels)
    throw py::value_error("image too large: " + std::to_string(columns) + " x " + std::to_string(rows) +
                          " pixels, limit " + std::to_string(default_max_image_pixels));
  if (floats && !allFinite(array)) throw py::value_error("image holds a non-finite sample");

  auto held = std::make_unique<ArrayImage>();
  ImageContent& image = held->image;
  const auto height = static_cast<unsigned>(rows), width = static_cast<unsigned>(columns);
  if (bytes) {
    if (colour) {
      image.init3UChar(height, width);
      copyPlanes<unsigned char>(array, true, nullptr, image.ucharRed, image.ucharGreen, image.ucharBlue);
    } else {
      image.initUChar(height, width);
      copyPlanes<unsigned char>(array, false, image.ucharGray, nullptr, nullptr, nullptr);
    }
    return held;
  }
  if (!colour) {
    const bool contiguous = (array.flags() & py::array::c_style) != 0;
    // The C-contiguous flag says nothing about alignment: a view into a packed buffer can be
    // contiguous and still start at an odd address.
    const bool aligned = reinterpret_cast<std::uintptr_t>(array.data()) % alignof(float) == 0;
    if (borrowAllowed && contiguous && aligned) {
      held->borrow(py::reinterpret_borrow<py::object>(object),
                   static_cast<float*>(const_cast<void*>(array.data())), height, width);
    } else {
      image.initFloat(height, width);
      copyPlanes<float>(array, false, image.floatGray, nullptr, nullptr, nullptr);
    }
    return held;
  }
  // A float colour image becomes grey as the reader's 8-bit colour does: (R + G + B) / 3
  // truncated toward zero, so that the same picture gives the same grey in either type.
  ImageContent planes;
  planes.init3Float(height, width);
  copyPlanes<float>(array, true, nullptr, planes.floatRed, planes.floatGreen, planes.floatBlue);
  image.initFloat(height, width);
  for (unsigned i = 0; i < image.size; ++i) {
    // The first cast makes the whole sum double. Samples 10, 20 and 25 give 55, then 18.33, and
    // are stored as 18.
    const double sum = static_cast<double>(planes.floatRed[0][i]) + planes.floatGreen[0][i] +
                       planes.floatBlue[0][i];
    image.floatGray[0][i] = static_cast<float>(std::trunc(sum / 3.0));
  }
  return held;
}

py::array imageToArray(const ImageContent& image) {
  const auto rows = static_cast<py::ssize_t>(image.height), columns = static_cast<py::ssize_t>(image.width);
  // Any type other than BUF_UCHAR is read below as three 8-bit planes, so callers must rule out
  // the rest, as readImage does.
  if (image.bufferType == BUF_UCHAR) {
    py::array_t<std::uint8_t> array({rows, columns});
    std::memcpy(array.mutable_data(), image.ucharGray[0], image.size);
    return array;
  }
  py::array_t<std::uint8_t> array({rows, columns, colour_channels});
  std::uint8_t* out = array.mutable_data();
  for (unsigned i = 0; i < image.size; ++i) {
    out[3 * static_cast<std::size_t>(i)] = image.ucharRed[0][i];
    out[3 * static_cast<std::size_t>(i) + 1] = image.ucharGreen[0][i];
    out[3 * static_cast<std::size_t>(i) + 2] = image.ucharBlue[0][i];
  }
  return array;
}

py::array_t<float> floatPlaneToArray(const ImageContent& image) {
  py::array_t<float> array({static_cast<py::ssize_t>(image.height), static_cast<py::ssize_t>(image.width)});
  std::memcpy(array.mutable_data(), image.floatGray[0], sizeof(float) * image.size);
  return array;
}

}  // namespace regdesc::python
