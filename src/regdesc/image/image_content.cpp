// ImageContent construction, kind conversions, grey-level and colour-space operations.
#include <regdesc/image/image_content.h>

#include <regdesc/image/image_codecs.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <utility>

namespace regdesc {

namespace {

// One contiguous block of rows * columns samples plus one pointer per row. rows[0]
// always holds the block (also for zero rows) so that releasing needs no sizes.
template <typename T>
T** allocPlane(unsigned rows, unsigned columns) {
  // Widened to std::size_t before the multiplication, so the sample count is not computed in
  // 32-bit unsigned arithmetic.
  const std::size_t count = static_cast<std::size_t>(rows) * columns;
  // At least one pointer and one sample are allocated, so plane[0] can be read and released even
  // for a 0 x 0 plane.
  T** plane = new T*[rows > 0 ? rows : 1];
  T* block = new T[count > 0 ? count : 1];
  plane[0] = block;
  // Rows follow one another without padding: with 3 columns, row 2 starts at sample 6. The loops
  // over plane[0][i] and the whole-plane memcpy calls in this class rely on that.
  for (unsigned r = 1; r < rows; ++r) plane[r] = block + static_cast<std::size_t>(r) * columns;
  return plane;
}

// The block is found through plane[0], so that entry must still point at the start of the block:
// code that reorders rows has to move samples, not row pointers. The pointer is taken by reference
// and nulled, which makes a second release do nothing.
template <typename T>
void freePlane(T**& plane) {
  if (plane == nullptr) return;
  delete[] plane[0];
  delete[] plane;
  plane = nullptr;
}

// Truncates toward zero and keeps the low byte, like a C cast of an in-range int.
unsigned char lowByte(float value) {
  // Tested before the cast, because converting a NaN or a float outside the range of int is
  // undefined in C++. What passes wraps instead of saturating: 300.7 becomes 300, then 300 - 256 =
  // 44, and -1.5 becomes -1, then 255.
  if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f) return 0;
  return static_cast<unsigned char>(static_cast<int>(value) & 0xFF);
}

}  // namespace

ImageContent::ImageContent() = default;

ImageContent::ImageContent(unsigned rows, unsigned columns, const char* kind) {
  // On a null or unknown kind the members keep their defaults, so the sizes stay 0 along with the
  // null planes.
  if (kind == nullptr) return;
  if (std::strcmp(kind, "uchar") == 0) initUChar(rows, columns);
  else if (std::strcmp(kind, "float") == 0) initFloat(rows, columns);
  else if (std::strcmp(kind, "3uchar") == 0) init3UChar(rows, columns);
  else if (std::strcmp(kind, "3float") == 0) init3Float(rows, columns);
}

// set(float) fills grey planes alone, so with "3uchar" or "3float" the value has no effect and the
// samples stay uninitialised.
ImageContent::ImageContent(unsigned rows, unsigned columns, const char* kind, float value)
    : ImageContent(rows, columns, kind) {
  set(value);
}

ImageContent::ImageContent(ImageContent* other) {
  if (other == nullptr) return;
  // The new planes get the size and kind of the source, so set(other) passes its size test and
  // ends in a plain memcpy. A BUF_FLOAT_UCHAR source is not accepted here; releaseUCharCopy turns
  // it back into BUF_FLOAT first.
  if (other->bufferType == BUF_FLOAT) initFloat(other->height, other->width);
  else if (other->bufferType == BUF_UCHAR) initUChar(other->height, other->width);
  else return;
  set(other);
}

ImageContent::~ImageContent() { releasePlanes(); }

// Pointers and counters change hands and no sample is copied. Row pointers refer to heap blocks,
// not to the object, so they stay valid in their new owner.
void ImageContent::swap(ImageContent& other) noexcept {
  std::swap(width, other.width);
  std::swap(height, other.height);
  std::swap(size, other.size);
  std::swap(bufferType, other.bufferType);
  std::swap(floatGray, other.floatGray);
  std::swap(floatRed, other.floatRed);
  std::swap(floatGreen, other.floatGreen);
  std::swap(floatBlue, other.floatBlue);
  std::swap(ucharGray, other.ucharGray);
  std::swap(ucharRed, other.ucharRed);
  std::swap(ucharGreen, other.ucharGreen);
  std::swap(ucharBlue, other.ucharBlue);
}

// Planes that were not allocated are null and freePlane skips them, so the kind need not be
// consulted. width, height and size keep their values; bufferType is what tells that no planes are
// left.
void ImageContent::releasePlanes() {
  freePlane(floatGray);
  freePlane(floatRed);
  freePlane(floatGreen);
  freePlane(floatBlue);
  freePlane(ucharGray);
  freePlane(ucharRed);
  freePlane(ucharGreen);
  freePlane(ucharBlue);
  bufferType = BUF_NONE;
}

void ImageContent::initUChar(unsigned rows, unsigned columns) {
  height = rows;
  width = columns;
  // The product is taken in unsigned arithmetic, so rows * columns has to fit in it: the loops
  // over a plane run to size, while allocPlane computes its own count.
  size = rows * columns;
  ucharGray = allocPlane<unsigned char>(rows, columns);
  bufferType = BUF_UCHAR;
}

void ImageContent::initFloat(unsigned rows, unsigned columns) {
  height = rows;
  width = columns;
  size = rows * columns;
  floatGray = allocPlane<float>(rows, columns);
  bufferType = BUF_FLOAT;
}

void ImageContent::init3UChar(unsigned rows, unsigned columns) {
  height = rows;
  width = columns;
  size = rows * columns;
  ucharRed = allocPlane<unsigned char>(rows, columns);
  ucharGreen = allocPlane<unsigned char>(rows, columns);
  ucharBlue = allocPlane<unsigned char>(rows, columns);
  // The kind is set after the last allocation, so it does not announce three planes before they
  // exist.
  bufferType = BUF_3UCHAR;
}

void ImageContent::init3Float(unsigned rows, unsigned columns) {
  height = rows;
  width = columns;
  size = rows * columns;
  floatRed = allocPlane<float>(rows, columns);
  floatGreen = allocPlane<float>(rows, columns);
  floatBlue = allocPlane<float>(rows, columns);
  bufferType = BUF_3FLOAT;
}

void ImageContent::set(float value) {
  if (bufferType == BUF_FLOAT) {
    std::fill_n(floatGray[0], size, value);
  } else if (bufferType == BUF_UCHAR) {
    std::memset(ucharGray[0], lowByte(value), size);
  }
}

void ImageContent::set(ImageContent* other) {
  if (other == nullptr) return;
  // The sample counts are compared, not the shapes: a 2 x 6 image passes for a 3 x 4 one, and its
  // samples are then copied in linear order.
  if (other->size != size) {
    std::cout << "error: different image size" << std::endl;
    return;
  }
  // Five pairs of kinds are handled below; with another pair, such as a BUF_3FLOAT source, the
  // samples stay as they were and nothing is printed.
  const unsigned from = other->bufferType;
  if (from == BUF_UCHAR && bufferType == BUF_UCHAR) {
    std::memcpy(ucharGray[0], other->ucharGray[0], size);
  } else if (from == BUF_UCHAR && bufferType == BUF_FLOAT) {
    for (unsigned i = 0; i < size; ++i) floatGray[0][i] = other->ucharGray[0][i];
  } else if (from == BUF_FLOAT && bufferType == BUF_FLOAT) {
    std::memcpy(floatGray[0], other->floatGray[0], sizeof(float) * size);
  } else if (from == BUF_FLOAT && bufferType == BUF_UCHAR) {
    // Values are wrapped by lowByte, not scaled or clamped: 256.0 is stored as 0. float2char is
    // the conversion that fits the range.
    for (unsigned i = 0; i < size; ++i) ucharGray[0][i] = lowByte(other->floatGray[0][i]);
  } else if (from == BUF_3UCHAR && bufferType == BUF_FLOAT) {
    for (unsigned i = 0; i < size; ++i) {
      // Kept in double: the mean is stored as float without truncation.
      const double sum = static_cast<double>(other->ucharRed[0][i]) + other->ucharGreen[0][i] +
                         other->ucharBlue[0][i];
      // For 10, 20, 25 this stores 55 / 3 = 18.33, where toGRAY keeps 18.
      floatGray[0][i] = static_cast<float>(sum / 3.0);
    }
  }
}

void ImageContent::set(ImageContent* r, ImageContent* g, ImageContent* b) {
  if (r == nullptr || g == nullptr || b == nullptr) return;
  if (r->size != size || g->size != size || b->size != size) {
    std::cout << size << " " << r->size << std::endl;
    std::cout << "error:set different image size" << std::endl;
    return;
  }
  if (bufferType != BUF_3UCHAR) return;
  ImageContent* sources[3] = {r, g, b};
  unsigned char** targets[3] = {ucharRed, ucharGreen, ucharBlue};
  // The three sources must share one kind. With a mixture both flags are false, and the loop
  // leaves the target planes untouched.
  const bool allUChar = r->bufferType == BUF_UCHAR && g->bufferType == BUF_UCHAR &&
                        b->bufferType == BUF_UCHAR;
  const bool allFloat = r->bufferType == BUF_FLOAT && g->bufferType == BUF_FLOAT &&
                        b->bufferType == BUF_FLOAT;
  for (int p = 0; p < 3; ++p) {
    if (allUChar) {
      std::memcpy(targets[p][0], sources[p]->ucharGray[0], size);
    } else if (allFloat) {
      for (unsigned i = 0; i < size; ++i) targets[p][0][i] = lowByte(sources[p]->floatGray[0][i]);
    }
  }
}

void ImageContent::get(ImageContent* r, ImageContent* g, ImageContent* b) {
  if (r == nullptr || g == nullptr || b == nullptr) return;
  if (r->size != size || g->size != size || b->size != size || r->bufferType != BUF_FLOAT ||
      g->bufferType != BUF_FLOAT || b->bufferType != BUF_FLOAT) {
    std::cout << "error:put different image size or wrong type " << size << "  " << g->size
              << std::endl;
    return;
  }
  // An 8-bit grey image gives the same values to r, g and b. For a kind other than these two, the
  // three outputs keep their samples.
  if (bufferType == BUF_3UCHAR) {
    for (unsigned i = 0; i < size; ++i) {
      r->floatGray[0][i] = ucharRed[0][i];
      g->floatGray[0][i] = ucharGreen[0][i];
      b->floatGray[0][i] = ucharBlue[0][i];
    }
  } else if (bufferType == BUF_UCHAR) {
    for (unsigned i = 0; i < size; ++i) {
      r->floatGray[0][i] = g->floatGray[0][i] = b->floatGray[0][i] = ucharGray[0][i];
    }
  }
}

void ImageContent::toGRAY() {
  if (bufferType != BUF_3UCHAR) return;
  // The grey plane is built while the colour planes still exist; they are released once it is
  // complete, and the kind changes last.
  unsigned char** grey = allocPlane<unsigned char>(height, width);
  for (unsigned i = 0; i < size; ++i) {
    const int sum = ucharRed[0][i] + ucharGreen[0][i] + ucharBlue[0][i];
    // The sum is at most 765, so the quotient is at most 255 and fits a byte.
    grey[0][i] = static_cast<unsigned char>(static_cast<int>(sum / 3.0));
  }
  freePlane(ucharRed);
  freePlane(ucharGreen);
  freePlane(ucharBlue);
  ucharGray = grey;
  bufferType = BUF_UCHAR;
}

void ImageContent::toCOLOR() {
  if (bufferType != BUF_UCHAR) return;
  // Three separate blocks rather than one shared by the channels, since each plane is released on
  // its own.
  ucharRed = allocPlane<unsigned char>(height, width);
  ucharGreen = allocPlane<unsigned char>(height, width);
  ucharBlue = allocPlane<unsigned char>(height, width);
  std::memcpy(ucharRed[0], ucharGray[0], size);
  std::memcpy(ucharGreen[0], ucharGray[0], size);
  std::memcpy(ucharBlue[0], ucharGray[0], size);
  freePlane(ucharGray);
  bufferType = BUF_3UCHAR;
}

void ImageContent::char2float() {
  if (bufferType != BUF_UCHAR) return;
  floatGray = allocPlane<float>(height, width);
  for (unsigned i = 0; i < size; ++i) floatGray[0][i] = ucharGray[0][i];
  freePlane(ucharGray);
  bufferType = BUF_FLOAT;
}

void ImageContent::float2char() {
  // An image that already has 8-bit samples returns silently; BUF_NONE and BUF_3FLOAT reach the
  // message below.
  if (bufferType == BUF_UCHAR || bufferType == BUF_FLOAT_UCHAR || bufferType == BUF_3UCHAR) return;
  if (bufferType != BUF_FLOAT) {
    std::cout << "wrong buffer type " << bufferType << std::endl;
    return;
  }
  ucharGray = allocPlane<unsigned char>(height, width);
  const codec::EightBitMapping mapping = codec::floatToEightBit(floatGray[0], size, ucharGray[0]);
  if (mapping.stretched) {
    std::cout << " min " << mapping.minimum << " < 0 or max " << mapping.maximum
              << " > 255, sc=" << mapping.scale << std::endl;
  }
  // The float plane stays beside the copy. Under this kind set, normalize and the flips do
  // nothing, because they test for BUF_FLOAT or BUF_UCHAR; releaseUCharCopy makes them work again.
  bufferType = BUF_FLOAT_UCHAR;
}

namespace codec {

// A first pass finds the extremes, which decide how the second pass converts. Samples from -5 to 5
// give scale 25.5, so -5 becomes 0, 0 becomes 127 (127.5 truncated) and 5 becomes 255.
EightBitMapping floatToEightBit(const float* in, unsigned n, unsigned char* out) {
  EightBitMapping mapping;
  // With n = 0 nothing is read: both extremes are 0, the unstretched branch is taken and its loop
  // is empty.
  mapping.minimum = n > 0 ? in[0] : 0.0f;
  mapping.maximum = mapping.minimum;
  for (unsigned i = 1; i < n; ++i) {
    mapping.minimum = std::min(mapping.minimum, in[i]);
    mapping.maximum = std::max(mapping.maximum, in[i]);
  }
  if (mapping.minimum >= 0 && mapping.maximum <= 255) {
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(static_cast<int>(in[i]));
    return mapping;
  }
  mapping.stretched = true;
  // A flat plane gets here when its value lies outside 0 .. 255. If every sample is 300, the scale
  // is 0 and the output is 0 throughout, without a division by zero.
  mapping.scale = mapping.maximum == mapping.minimum ? 0.0f : 255.0f / (mapping.maximum - mapping.minimum);
  for (unsigned i = 0; i < n; ++i) out[i] = lowByte((in[i] - mapping.minimum) * mapping.scale);
  return mapping;
}

}  // namespace codec

void ImageContent::releaseUCharCopy() {
  if (bufferType != BUF_FLOAT_UCHAR) return;
  freePlane(ucharGray);
  bufferType = BUF_FLOAT;
}

// Maps [min, max] onto [0, 255] after clamping. A flat range (max == min) has no
// scale: every sample becomes 0 instead of a division by zero.
void ImageContent::normalize(float min, float max) {
  const float scale = max > min ? 255.0f / (max - min) : 0.0f;
  if (bufferType == BUF_FLOAT) {
    for (unsigned i = 0; i < size; ++i) {
      // Clamping first keeps the result within the target range: for min 50 and max 150, a sample
      // of 20 counts as 50 and becomes 0, and 100 becomes about 127.5.
      const float v = std::clamp(floatGray[0][i], min, max);
      floatGray[0][i] = (v - min) * scale;
    }
  } else if (bufferType == BUF_UCHAR) {
    for (unsigned i = 0; i < size; ++i) {
      const int v = static_cast<int>(std::clamp(static_cast<float>(ucharGray[0][i]), min, max));
      ucharGray[0][i] = lowByte((v - min) * scale);
    }
  }
}

void ImageContent::normalize() {
  // std::minmax_element returns the end of an empty range, which must not be dereferenced.
  if (size == 0) return;
  float minimum = 0, maximum = 0;
  if (bufferType == BUF_FLOAT) {
    const auto [lo, hi] = std::minmax_element(floatGray[0], floatGray[0] + size);
    minimum = *lo;
    maximum = *hi;
  } else if (bufferType == BUF_UCHAR) {
    const auto [lo, hi] = std::minmax_element(ucharGray[0], ucharGray[0] + size);
    minimum = *lo;
    maximum = *hi;
  } else {
    return;
  }
  // The bounds are the image's own extremes, so the clamp changes no sample; a flat image becomes
  // 0. For 8-bit samples the bounds are whole numbers, so the truncation to int loses nothing
  // either.
  normalize(minimum, maximum);
}

void ImageContent::flipH() {
  for (unsigned r = 0; r < height; ++r) {
    if (bufferType == BUF_FLOAT) std::reverse(floatGray[r], floatGray[r] + width);
    else if (bufferType == BUF_UCHAR) std::reverse(ucharGray[r], ucharGray[r] + width);
  }
}

void ImageContent::flipV() {
  // Stops at half the height, since going on would swap the rows back. With height 5, rows 0 and 4
  // and rows 1 and 3 change places and row 2 stays. Samples are exchanged, not row pointers, so
  // that rows[0] remains the start of the block.
  for (unsigned r = 0; r < height / 2; ++r) {
    const unsigned mirrored = height - 1 - r;
    if (bufferType == BUF_FLOAT) std::swap_ranges(floatGray[r], floatGray[r] + width, floatGray[mirrored]);
    else if (bufferType == BUF_UCHAR) std::swap_ranges(ucharGray[r], ucharGray[r] + width, ucharGray[mirrored]);
  }
}

// Works in place: afterwards the red plane holds x / (x + y + z), the green plane y itself and the
// blue plane z / (x + y + z). White (255, 255, 255) gives x = 0.9505, y = 1 and z = 1.0888, stored
// as about 0.313, 1 and 0.358.
void ImageContent::RGB2xyY() {
  if (bufferType != BUF_3FLOAT) return;
  for (unsigned i = 0; i < size; ++i) {
    const double r = floatRed[0][i] / 255.0f, g = floatGreen[0][i] / 255.0f, b = floatBlue[0][i] / 255.0f;
    const float x = static_cast<float>(0.412453 * r + 0.35758 * g + 0.180423 * b);
    const float y = static_cast<float>(0.212671 * r + 0.71516 * g + 0.072169 * b);
    const float z = static_cast<float>(0.019334 * r + 0.119193 * g + 0.950227 * b);
    const float sum = x + y + z;
    // A black pixel has sum 0; its zeros are stored undivided, which avoids NaN.
    floatRed[0][i] = sum != 0 ? x / sum : x;
    floatGreen[0][i] = y;
    floatBlue[0][i] = sum != 0 ? z / sum : z;
  }
}

void ImageContent::RGB2rgb() {
  if (bufferType != BUF_3FLOAT) return;
  for (unsigned i = 0; i < size; ++i) {
    // Taken before the channels are overwritten, so the three divisions share one sum: (50, 100,
    // 50) becomes (0.25, 0.5, 0.25). A pixel whose sum is 0 is left as it is.
    const float sum = floatRed[0][i] + floatGreen[0][i] + floatBlue[0][i];
    if (sum == 0) continue;
    floatRed[0][i] /= sum;
    floatGreen[0][i] /= sum;
    floatBlue[0][i] /= sum;
  }
}

// Log-opponent colours. ln 0 is taken as 0 for every channel (B = 0 as the formula
// says, R = 0 by the same rule), so no pixel becomes infinite.
void ImageContent::RGB2lbrg() {
  if (bufferType != BUF_3FLOAT) return;
  auto logOrZero = [](float v) { return v != 0 ? std::log(static_cast<double>(v)) : 0.0; };
  for (unsigned i = 0; i < size; ++i) {
    // The logarithms are read into locals before the planes they come from are overwritten below.
    const double lb = logOrZero(floatBlue[0][i]);
    if (floatGreen[0][i] != 0) {
      const double lr = logOrZero(floatRed[0][i]);
      const double lg = std::log(static_cast<double>(floatGreen[0][i]));
      // The offset 5.55 lies just above ln 255 = 5.541, so samples that are 0 or in 1 .. 255 land
      // between 0 and 1. A grey pixel of 255 gives 0.5, 0.5 and about 0.998.
      floatRed[0][i] = static_cast<float>((lb - (lr + lg) / 2 + 5.55) / 11.1);
      floatGreen[0][i] = static_cast<float>((lr - lg + 5.55) / 11.1);
      floatBlue[0][i] = static_cast<float>(lg / 5.55);
    } else {
      // With G = 0 the red sample plays no part: (100, 0, 0) gives 0.5, 0.5, 0. The fixed 0.5 is
      // what the formula above yields when lr equals lg.
      floatRed[0][i] = static_cast<float>((lb + 5.55) / 11.1);
      floatGreen[0][i] = 0.5f;
      floatBlue[0][i] = 0.0f;
    }
  }
}

}  // namespace regdesc
