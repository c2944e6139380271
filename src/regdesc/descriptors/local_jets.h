// Local-jet descriptor: the responses of a normalised 21 x 21 patch to 14 Gaussian
// derivative filters of orders one to four (sigma = 20 / 3), 14 values. Selected by the
// type bit DJLA in the region pipeline and the basis of the differential invariants;
// it does not change a record's type.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int jet_patch_side = 21;
constexpr int local_jet_length = 14;

// Filter responses. Pixel (i, j) of the top-left 21 x 21 pixels is weighted by entry
// (i + 10, j + 10) of the named kernel table (x-derivatives, "direct") or by entry
// (j + 10, i + 10) (y-derivatives, the transposed table), so the kernel centre lies on
// the patch centre (10, 10). Each product is taken in double and added to a float sum,
// rows then columns. A patch that is not a float grey image of at least 21 x 21 prints
// one line and gives 0.
float Xf(ImageContent* patch);     // LX
float Yf(ImageContent* patch);     // LX transposed
float XXf(ImageContent* patch);    // LXX
float YYf(ImageContent* patch);    // LXX transposed
float XYf(ImageContent* patch);    // LXY
float XXXf(ImageContent* patch);   // LXXX
float YYYf(ImageContent* patch);   // LXXX transposed
float XXYf(ImageContent* patch);   // LXXY
float XYYf(ImageContent* patch);   // LXXY transposed
float XXXXf(ImageContent* patch);  // LXXXX
float YYYYf(ImageContent* patch);  // LXXXX transposed
float XXXYf(ImageContent* patch);  // LXXXY
float XYYYf(ImageContent* patch);  // LXXXY transposed
float XXYYf(ImageContent* patch);  // LXXYY

// True when the filters can read patch: a float grey image of at least 21 x 21.
bool fitsJetFilters(const ImageContent* patch);

// The record's vector becomes the local jet X, Y, XX, XY, YY, XXX, XXY, XYY, YYY, XXXX,
// XXXY, XXYY, XYYY, YYYY; a response that is not finite (from extreme pixel values) is
// 0. A patch the filters cannot read prints one line and gives 14 zeros.
void computeJLA(ImageContent* patch, FeatureDescriptor* record);

}  // namespace regdesc
