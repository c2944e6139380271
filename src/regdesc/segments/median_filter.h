// Median filter of float images, and the in-place selection it is built on.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

// In place: every sample with r <= row <= height - r - 2 and r <= column <= width - r - 2
// becomes the median of the (2r + 1) x (2r + 1) window of the unfiltered image around
// it; the first r and the last r + 1 rows and columns keep their values. r < 0, a window
// larger than the image, or an image without a float plane leave the image unchanged.
void medianFilter(ImageContent* img, int r);

// The value of 0-based rank (n - 1) / 2 among the first n values of buf (the median for
// odd n, the lower median for even n), reordering them. n <= 0: returns 0 and touches
// nothing.
float quick_select(float* buf, int n);

}  // namespace regdesc
