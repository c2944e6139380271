// The descriptor dispatch: an ordered table of (bit, computation).
#include <regdesc/descriptors/descriptor_dispatch.h>

#include <regdesc/descriptors/cross_correlation.h>
#include <regdesc/descriptors/differential_invariants.h>
#include <regdesc/descriptors/local_jets.h>
#include <regdesc/descriptors/moments.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/pca_sift.h>
#include <regdesc/descriptors/shape_context.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/spin_image.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {

namespace {

using PatchDescriptor = void (*)(ImageContent*, FeatureDescriptor*, const ImageContent& mask);

// A computation that reads no mask, in the dispatch's form.
template <void (*compute)(ImageContent*, FeatureDescriptor*)>
void unmasked(ImageContent* patch, FeatureDescriptor* record, const ImageContent&) {
  // The function is a template argument rather than a captured value, so each instantiation is a
  // plain function whose address fits the table.
  compute(patch, record);
}

struct DispatchEntry {
  unsigned bit;
  // computeSift is overloaded, and this pointer type is what selects its patch and mask form when
  // the table is initialised.
  PatchDescriptor compute;
};

// The order of tests is part of the interface: a code with several bits runs the first.
constexpr DispatchEntry dispatch_order[] = {
    {DJLA, unmasked<computeJLA>}, {DSHAPE, computeShape},       {DCC, unmasked<computeCC>},
    {DMOM, computeMoments},       {DKOEN, unmasked<computeKoen>}, {DSPIN, computeSpin},
    {DPCA, unmasked<computePcaSift>}, {DSIFT, computeSift},
};

}  // namespace

void compDesc(ImageContent* patch, FeatureDescriptor* record, unsigned code) {
  // Dereferences the shared mask, so patch_mask must point to an image before this overload is
  // called, even for descriptors that ignore the mask.
  compDesc(patch, record, code, *patch_mask);
}

void compDesc(ImageContent* patch, FeatureDescriptor* record, unsigned code,
              const ImageContent& mask) {
  // Returns after the first match, so at most one descriptor is written per call. For DSIFT |
  // DMOM, computeMoments runs and computeSift does not, because DMOM stands earlier in the table.
  // A code with none of the listed bits leaves the record untouched.
  for (const DispatchEntry& entry : dispatch_order) {
    if ((code & entry.bit) == 0) continue;
    entry.compute(patch, record, mask);
    return;
  }
}

void compDesc(ImageContent* dx, ImageContent* dy, ImageContent* magnitude,
              ImageContent* orientation, FeatureDescriptor* record, unsigned code) {
  compDesc(dx, dy, magnitude, orientation, record, code, *patch_mask);
}

void compDesc(ImageContent* dx, ImageContent* dy, ImageContent* magnitude,
              ImageContent* orientation, FeatureDescriptor* record, unsigned code,
              const ImageContent& mask) {
  // With gradient images as input only the SIFT bit is tested, so other bits neither run anything
  // nor block SIFT: DSIFT | DMOM computes SIFT here, unlike in the patch form.
  if ((code & DSIFT) != 0) computeSift(dx, dy, magnitude, orientation, record, mask);
}

}  // namespace regdesc
