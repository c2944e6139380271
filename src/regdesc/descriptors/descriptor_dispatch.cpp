// The descriptor dispatch: an ordered table of (bit, computation).
#include <regdesc/descriptors/descriptor_dispatch.h>

#include <regdesc/descriptors/cross_correlation.h>
#include <regdesc/descriptors/differential_invariants.h>
#include <regdesc/descriptors/local_jets.h>
#include <regdesc/descriptors/moments.h>
#include <regdesc/descriptors/pca_sift.h>
#include <regdesc/descriptors/shape_context.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/spin_image.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {

namespace {

using PatchDescriptor = void (*)(ImageContent*, FeatureDescriptor*);

struct DispatchEntry {
  unsigned bit;
  PatchDescriptor compute;
};

// The order of tests is part of the interface: a code with several bits runs the first.
constexpr DispatchEntry dispatch_order[] = {
    {DJLA, computeJLA},   {DSHAPE, computeShape}, {DCC, computeCC},
    {DMOM, computeMoments}, {DKOEN, computeKoen}, {DSPIN, computeSpin},
    {DPCA, computePcaSift}, {DSIFT, computeSift},
};

}  // namespace

void compDesc(ImageContent* patch, FeatureDescriptor* record, unsigned code) {
  for (const DispatchEntry& entry : dispatch_order) {
    if ((code & entry.bit) == 0) continue;
    entry.compute(patch, record);
    return;
  }
}

void compDesc(ImageContent* dx, ImageContent* dy, ImageContent* magnitude,
              ImageContent* orientation, FeatureDescriptor* record, unsigned code) {
  if ((code & DSIFT) != 0) computeSift(dx, dy, magnitude, orientation, record);
}

}  // namespace regdesc
