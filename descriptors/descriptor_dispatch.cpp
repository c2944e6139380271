// The descriptor dispatch: an ordered table of (bit, computation).
#include "descriptors/descriptor_dispatch.h"

#include "descriptors/pca_sift.h"
#include "descriptors/sift.h"
#include "descriptors/type_codes.h"

namespace regdesc {

namespace {

using PatchDescriptor = void (*)(ImageContent*, FeatureDescriptor*);

struct DispatchEntry {
  unsigned bit;
  PatchDescriptor compute;  // null: not part of this build
};

// The order of tests is part of the interface: a code with several bits runs the first.
constexpr DispatchEntry dispatch_order[] = {
    {DJLA, nullptr},   {DSHAPE, nullptr}, {DCC, nullptr},  {DMOM, nullptr},
    {DKOEN, nullptr},  {DSPIN, nullptr},  {DPCA, computePcaSift}, {DSIFT, computeSift},
};

}  // namespace

void compDesc(ImageContent* patch, FeatureDescriptor* record, unsigned code) {
  for (const DispatchEntry& entry : dispatch_order) {
    if ((code & entry.bit) == 0) continue;
    if (entry.compute != nullptr) entry.compute(patch, record);
    return;
  }
}

void compDesc(ImageContent* dx, ImageContent* dy, ImageContent* magnitude,
              ImageContent* orientation, FeatureDescriptor* record, unsigned code) {
  if ((code & DSIFT) != 0) computeSift(dx, dy, magnitude, orientation, record);
}

}  // namespace regdesc
