// The descriptor dispatch: runs the computation a type code selects on a normalised
// patch (or on a patch given as derivative images). Used by the affine region pipeline.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

// Runs at most one descriptor computation on the 21 x 21 float patch, chosen by the first
// bit of code set in this order: DJLA, DSHAPE, DCC, DMOM, DKOEN, DSPIN, DPCA, DSIFT. The
// computation fills the record's vector (and sets `type` itself). No listed bit set:
// nothing happens. The computations that weight samples (DSHAPE, DSPIN, DSIFT) weight
// them by mask, indexed [row][column] like the patch.
void compDesc(ImageContent* patch, FeatureDescriptor* record, unsigned code,
              const ImageContent& mask);
// compDesc with the calling thread's patch_mask.
void compDesc(ImageContent* patch, FeatureDescriptor* record, unsigned code);

// With DSIFT set: the four-image computeSift on the gradient patches, weighted by mask;
// otherwise nothing.
void compDesc(ImageContent* dx, ImageContent* dy, ImageContent* magnitude,
              ImageContent* orientation, FeatureDescriptor* record, unsigned code,
              const ImageContent& mask);
// The same with the calling thread's patch_mask.
void compDesc(ImageContent* dx, ImageContent* dy, ImageContent* magnitude,
              ImageContent* orientation, FeatureDescriptor* record, unsigned code);

}  // namespace regdesc
