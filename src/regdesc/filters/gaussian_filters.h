// Point filters on the sampled Gaussian tables (gaussian_kernels.h): the smoothed image
// and its partial derivatives up to order four, evaluated at one pixel, plus an
// anisotropic Gaussian average with its own kernel and a drawing of the Laplacian kernel.
//
// Tables are correlated with the image without flipping, so the odd-order filters return
// the negative of the derivative of the smoothed image (dXf of an image increasing with x
// is negative). Positions are (x, y) = (column, row); images are float grey images.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

// Window sums of table T (a correlation) at (x, y):
// convolution = sum over dy, dx in -size .. size of T[dy + size][dx + size] img[y + dy][x + dx];
// inv_convolution uses the transposed table T[dx + size][dy + size], which turns an
// x-derivative table into the matching y-derivative. size is the table's own half-width
// (gaussTableSize). Returns 0 unless the whole window lies inside the image, and for an
// image without a float plane or a null table.
float convolution(int x, int y, ImageContent* img, float** T);
float inv_convolution(int x, int y, ImageContent* img, float** T);

// Point filters at (x, y) for scale sigma: build the table of their kind, take the
// window sum (direct, or transposed for the y variants) and divide it by the base
// table's `total`; dXf and dYf then also by `sum_x`. 0 when the window leaves the image,
// and for an invalid sigma (see validGaussScale; a message is printed).
float smoothf(int x, int y, ImageContent* img, float sigma);
float dXf(int x, int y, ImageContent* img, float sigma);
float dYf(int x, int y, ImageContent* img, float sigma);
float dXXf(int x, int y, ImageContent* img, float sigma);
float dYYf(int x, int y, ImageContent* img, float sigma);
float dXYf(int x, int y, ImageContent* img, float sigma);
float dXXXf(int x, int y, ImageContent* img, float sigma);
float dYYYf(int x, int y, ImageContent* img, float sigma);
float dXXYf(int x, int y, ImageContent* img, float sigma);
float dXYYf(int x, int y, ImageContent* img, float sigma);
float dXXXXf(int x, int y, ImageContent* img, float sigma);
float dYYYYf(int x, int y, ImageContent* img, float sigma);
float dXXXYf(int x, int y, ImageContent* img, float sigma);
float dXYYYf(int x, int y, ImageContent* img, float sigma);
float dXXYYf(int x, int y, ImageContent* img, float sigma);
float dXX_YYf(int x, int y, ImageContent* img, float sigma);

// Anisotropic Gaussian average at (x, y) with scales sx (along x) and sy (along y):
// half-widths hx = rintf(3 sx), hy = rintf(3 sy), limited to (width - 1) / 2 and
// (height - 1) / 2; weights expf(k^2 / (-2 sx^2) + i^2 / (-2 sy^2)); the weighted sum
// divided by the sum of the weights.
// An image without rows or columns prints "smoothing scale bigger than image" and ends
// the process with exit status 1. A window leaving the image gives 0; scales that are
// not finite and positive print a message and give 0.
float smooth(int x, int y, ImageContent* img, float sx, float sy);
// As smooth, with the average in value, but where smooth ends the process (no image,
// or one without rows or columns) this prints the same line, sets value to 0 and
// returns false; true in every other case.
bool trySmooth(int x, int y, ImageContent* img, float sx, float sy, float& value);

// Draws the Laplacian kernel of scale sigma into img centred on (x, y), around grey
// level 128 with its largest magnitude at 128 +- 127. Nothing is drawn when the kernel
// does not fit inside the image.
void drawGauss(ImageContent* img, int x, int y, float sigma);

}  // namespace regdesc
