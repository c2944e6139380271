// Differential-invariant descriptor: 12 rotation-invariant combinations of the local
// jet of a normalised 21 x 21 patch, weighted by koen_base. Selected by the type bit
// DKOEN in the region pipeline; it does not change a record's type.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

// The 12 invariants K0 .. K11 of a local jet (14 values in the order of computeJLA),
// unweighted, in single precision. K4 .. K11 are divided by W = |(Lx, Ly)|^3 and are 0
// where the gradient (Lx, Ly) is 0. Any invariant that is not finite (from an extreme
// jet) is 0.
void koenInvariants(const float* jet, float* invariants);

// The record's vector becomes the 12 invariants of the patch's local jet, each times
// its koen_base weight. A patch the jet filters cannot read prints one line and gives
// 12 zeros.
void computeKoen(ImageContent* patch, FeatureDescriptor* record);

}  // namespace regdesc
