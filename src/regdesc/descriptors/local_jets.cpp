// The 14 Gaussian derivative filters of the local jet and the local-jet descriptor.
#include <regdesc/descriptors/local_jets.h>

#include <iostream>

#include <regdesc/descriptors/finite_values.h>
#include <regdesc/descriptors/jet_kernels.h>
#include <regdesc/filters/filter_images.h>

namespace regdesc {

namespace {

using KernelTable = const double (*)[jet_kernel_side];

// Offset of the patch centre in the kernel tables: the patch's (10, 10) meets (20, 20).
constexpr int kernel_offset = jet_kernel_centre - jet_patch_side / 2;

void reportPatch(const char* operation) {
  std::cout << operation << ": needs a float patch of at least 21 x 21" << std::endl;
}

// The response without the shape check. Kept as a float sum of double products: this
// rounding is part of the result.
float response(const ImageContent* patch, KernelTable table, bool transposed) {
  const float* const* p = patch->floatGray;
  float sum = 0.0f;
  for (int i = 0; i < jet_patch_side; ++i) {
    for (int j = 0; j < jet_patch_side; ++j) {
      const double weight = transposed ? table[j + kernel_offset][i + kernel_offset]
                                       : table[i + kernel_offset][j + kernel_offset];
      sum = static_cast<float>(sum + static_cast<double>(p[i][j]) * weight);
    }
  }
  return sum;
}

float checkedResponse(ImageContent* patch, KernelTable table, bool transposed, const char* name) {
  if (!fitsJetFilters(patch)) {
    reportPatch(name);
    return 0.0f;
  }
  return response(patch, table, transposed);
}

struct JetFilter {
  KernelTable table;
  bool transposed;
};

// The local jet in descriptor order.
const JetFilter local_jet[local_jet_length] = {
    {LX, false},    {LX, true},      {LXX, false},   {LXY, false},   {LXX, true},
    {LXXX, false},  {LXXY, false},   {LXXY, true},   {LXXX, true},   {LXXXX, false},
    {LXXXY, false}, {LXXYY, false},  {LXXXY, true},  {LXXXX, true}};

}  // namespace

bool fitsJetFilters(const ImageContent* patch) {
  return isFloatImage(patch) && patch->width >= jet_patch_side && patch->height >= jet_patch_side;
}

float Xf(ImageContent* patch) { return checkedResponse(patch, LX, false, "Xf"); }
float Yf(ImageContent* patch) { return checkedResponse(patch, LX, true, "Yf"); }
float XXf(ImageContent* patch) { return checkedResponse(patch, LXX, false, "XXf"); }
float YYf(ImageContent* patch) { return checkedResponse(patch, LXX, true, "YYf"); }
float XYf(ImageContent* patch) { return checkedResponse(patch, LXY, false, "XYf"); }
float XXXf(ImageContent* patch) { return checkedResponse(patch, LXXX, false, "XXXf"); }
float YYYf(ImageContent* patch) { return checkedResponse(patch, LXXX, true, "YYYf"); }
float XXYf(ImageContent* patch) { return checkedResponse(patch, LXXY, false, "XXYf"); }
float XYYf(ImageContent* patch) { return checkedResponse(patch, LXXY, true, "XYYf"); }
float XXXXf(ImageContent* patch) { return checkedResponse(patch, LXXXX, false, "XXXXf"); }
float YYYYf(ImageContent* patch) { return checkedResponse(patch, LXXXX, true, "YYYYf"); }
float XXXYf(ImageContent* patch) { return checkedResponse(patch, LXXXY, false, "XXXYf"); }
float XYYYf(ImageContent* patch) { return checkedResponse(patch, LXXXY, true, "XYYYf"); }
float XXYYf(ImageContent* patch) { return checkedResponse(patch, LXXYY, false, "XXYYf"); }

void computeJLA(ImageContent* patch, FeatureDescriptor* record) {
  if (record == nullptr) return;
  record->allocVec(local_jet_length);
  if (!fitsJetFilters(patch)) {
    reportPatch("computeJLA");
    return;
  }
  // One pass with the 14 sums side by side: each sum still adds its products in row-major
  // order, so every response equals its filter function's bit for bit.
  const float* const* p = patch->floatGray;
  float sums[local_jet_length] = {};
  for (int i = 0; i < jet_patch_side; ++i) {
    for (int j = 0; j < jet_patch_side; ++j) {
      const double value = p[i][j];
      const int row = i + kernel_offset, column = j + kernel_offset;
      for (int k = 0; k < local_jet_length; ++k) {
        const double weight = local_jet[k].transposed ? local_jet[k].table[column][row]
                                                      : local_jet[k].table[row][column];
        sums[k] = static_cast<float>(sums[k] + value * weight);
      }
    }
  }
  for (int k = 0; k < local_jet_length; ++k) record->vec[k] = sums[k];
  zeroNonFinite(record->vec, local_jet_length);
}

}  // namespace regdesc
