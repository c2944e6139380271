// Argument checks of the whole-image filters.
#include <regdesc/filters/filter_images.h>

#include <algorithm>
#include <iostream>

namespace regdesc {

bool isFloatImage(const ImageContent* img) {
  return img != nullptr && img->bufferType == BUF_FLOAT && img->floatGray != nullptr;
}

bool checkFilterImages(const ImageContent* in, const ImageContent* out, const char* filter) {
  // The null checks in isFloatImage must come before the sizes are read.
  if (isFloatImage(in) && isFloatImage(out) && in->width == out->width && in->height == out->height)
    return true;
  std::cout << filter << ": needs two float images of the same size" << std::endl;
  return false;
}

const ImageContent* filterSource(const ImageContent* in, const ImageContent* out, ImageContent& copy) {
  // Compares sample planes, not image objects, so two images sharing one plane also count as in
  // place.
  if (in->floatGray != out->floatGray) return in;
  copy.initFloat(in->height, in->width);
  // One copy of size samples from the first row relies on the rows lying back to back in memory.
  std::copy_n(in->floatGray[0], in->size, copy.floatGray[0]);
  return &copy;
}

}  // namespace regdesc
