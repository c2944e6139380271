// Moment sums over a square window and the moment descriptor built from them.
#include <regdesc/descriptors/moments.h>

#include <iostream>

#include <regdesc/descriptors/finite_values.h>
#include <regdesc/descriptors/mom_base.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/gradient.h>

namespace regdesc {

namespace {

// An odd side gives the window a centre pixel: half-size 10 covers all 21 rows and columns.
constexpr int moment_patch_side = 21;

// Exponent 0 skips the loop and gives 1 even for base 0, so the centre row and column count fully
// in moments that don't use that coordinate. Negative bases keep their sign for odd exponents:
// (-10)^3 = -1000.
template <int exponent>
constexpr long long integerPower(long long base) {
  long long result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

// The sum of y^P * x^Q * I^R over the window of half-size r (see moments.h).
template <int P, int Q, int R>
float momentSum(ImageContent* image, int r) {
  if (r < 0 || !isFloatImage(image)) return 0.0f;
  // Computed in 64 bits so that a very large r fails the fit test below instead of overflowing.
  const long long side = 2LL * r + 1;
  if (side > image->height || side > image->width) return 0.0f;
  float sum = 0.0f;
  for (long long row = 0; row < side; ++row) {
    // Coordinates are relative to the window, not the image: with r = 10, row 0 has y = -10 and
    // row 10 has y = 0, even when the image is larger.
    const long long y = row - r;
    const float* line = image->floatGray[row];
    for (long long column = 0; column < side; ++column) {
      const long long x = column - r;
      const float coordinate = static_cast<float>(integerPower<P>(y) * integerPower<Q>(x));
      const float value = line[column];
      // For R = 0 the pixel value has no influence, so the pixel count stays right even where the
      // image holds NaN.
      const float intensity = R == 0 ? 1.0f : R == 1 ? value : value * value;
      // The running sum is rounded to float at each addition, so a different loop order could
      // change the last digits of the result.
      sum += coordinate * intensity;
    }
  }
  return sum;
}

// The published sums take the calling thread's patch_mask as a precondition: only its
// existence, not its values.
template <int P, int Q, int R>
float maskedMomentSum(ImageContent* image, int r) {
  return patch_mask == nullptr ? 0.0f : momentSum<P, Q, R>(image, r);
}

// computeMoments with the moment sums 0 when maskExists is false.
void describeMoments(ImageContent* patch, FeatureDescriptor* record, bool maskExists);

}  // namespace

float computMoment000(ImageContent* image, int r) { return maskedMomentSum<0, 0, 0>(image, r); }
float computMoment001(ImageContent* image, int r) { return maskedMomentSum<0, 0, 1>(image, r); }
float computMoment002(ImageContent* image, int r) { return maskedMomentSum<0, 0, 2>(image, r); }
float computMoment101(ImageContent* image, int r) { return maskedMomentSum<1, 0, 1>(image, r); }
float computMoment011(ImageContent* image, int r) { return maskedMomentSum<0, 1, 1>(image, r); }
float computMoment102(ImageContent* image, int r) { return maskedMomentSum<1, 0, 2>(image, r); }
float computMoment012(ImageContent* image, int r) { return maskedMomentSum<0, 1, 2>(image, r); }
float computMoment111(ImageContent* image, int r) { return maskedMomentSum<1, 1, 1>(image, r); }
float computMoment201(ImageContent* image, int r) { return maskedMomentSum<2, 0, 1>(image, r); }
float computMoment021(ImageContent* image, int r) { return maskedMomentSum<0, 2, 1>(image, r); }
float computMoment121(ImageContent* image, int r) { return maskedMomentSum<1, 2, 1>(image, r); }
float computMoment211(ImageContent* image, int r) { return maskedMomentSum<2, 1, 1>(image, r); }
float computMoment301(ImageContent* image, int r) { return maskedMomentSum<3, 0, 1>(image, r); }
float computMoment031(ImageContent* image, int r) { return maskedMomentSum<0, 3, 1>(image, r); }
float computMoment112(ImageContent* image, int r) { return maskedMomentSum<1, 1, 2>(image, r); }
float computMoment202(ImageContent* image, int r) { return maskedMomentSum<2, 0, 2>(image, r); }
float computMoment022(ImageContent* image, int r) { return maskedMomentSum<0, 2, 2>(image, r); }

void computeMoments(ImageContent* patch, FeatureDescriptor* record) {
  // The pointer is tested once here and passed on as a flag, because describeMoments uses the
  // unmasked sums.
  describeMoments(patch, record, patch_mask != nullptr);
}

void computeMoments(ImageContent* patch, FeatureDescriptor* record, const ImageContent&) {
  // A mask passed by reference exists by definition, so this form works even when the thread's
  // patch_mask is null.
  describeMoments(patch, record, true);
}

namespace {

// Differentiates the patch in x and y, takes the same ten moments of both images, divides them by
// the pixel count, weights them and finally clears values that are not finite.
void describeMoments(ImageContent* patch, FeatureDescriptor* record, bool maskExists) {
  if (record == nullptr) return;
  // Allocated before the patch is tested, so a refused patch still leaves a vector of the full
  // length.
  record->allocVec(moment_descriptor_length);
  if (!isFloatImage(patch) || patch->width != moment_patch_side ||
      patch->height != moment_patch_side) {
    std::cout << "computeMoments: needs a 21 x 21 float patch; descriptor left at zeros"
              << std::endl;
    return;
  }
  // The derivative images start at zero, so a pixel that a filter leaves unwritten would add
  // nothing to the sums.
  ImageContent gx(moment_patch_side, moment_patch_side, "float", 0.0f);
  ImageContent gy(moment_patch_side, moment_patch_side, "float", 0.0f);
  dX2(patch, &gx);
  dY2(patch, &gy);

  using MomentSum = float (*)(ImageContent*, int);
  constexpr int moments_per_derivative = moment_descriptor_length / 2;
  // The order is tied to mom_base, whose weights are matched by position: swapping two entries
  // here without swapping the weights in both halves would change the descriptor.
  const MomentSum sums[moments_per_derivative] = {
      momentSum<1, 0, 1>, momentSum<0, 1, 1>, momentSum<1, 0, 2>, momentSum<0, 1, 2>,
      momentSum<1, 1, 1>, momentSum<2, 0, 1>, momentSum<0, 2, 1>, momentSum<1, 1, 2>,
      momentSum<2, 0, 2>, momentSum<0, 2, 2>};
  const auto moments = [&](int i, ImageContent* image, int r) {
    return maskExists ? sums[i](image, r) : 0.0f;
  };
  const int r = static_cast<int>(gx.width / 2);
  // The count is 21 * 21 = 441, the same for both derivative images. Without a mask it is 0, each
  // quotient below becomes 0 / 0 = NaN, and zeroNonFinite turns these into the promised zeros.
  const float count = maskExists ? momentSum<0, 0, 0>(&gx, r) : 0.0f;
  float* vec = record->vec;
  for (int i = 0; i < moments_per_derivative; ++i) {
    // One pass fills both halves: i = 3 writes moment 012 of the x-derivative to entry 3 and that
    // of the y-derivative to entry 13.
    vec[i] = moments(i, &gx, r) / count;
    vec[moments_per_derivative + i] = moments(i, &gy, r) / count;
  }
  record->changeBase(mom_base);
  // This has to come last, so that it catches NaN from the division as well as sums that
  // overflowed to infinity.
  zeroNonFinite(vec, moment_descriptor_length);
}

}  // namespace

}  // namespace regdesc
