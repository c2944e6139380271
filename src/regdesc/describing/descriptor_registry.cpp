// The table of descriptors.
#include <regdesc/describing/descriptor_registry.h>

#include <regdesc/descriptors/color_histogram.h>
#include <regdesc/descriptors/color_lbp_codes.h>
#include <regdesc/descriptors/color_sift.h>
#include <regdesc/descriptors/cross_correlation.h>
#include <regdesc/descriptors/descriptor_dispatch.h>
#include <regdesc/descriptors/esift.h>
#include <regdesc/descriptors/koen_base.h>
#include <regdesc/descriptors/local_jets.h>
#include <regdesc/descriptors/mom_base.h>
#include <regdesc/descriptors/pca_sift.h>
#include <regdesc/descriptors/shape_context.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/spin_image.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {

namespace {

using enum DescriptorRoad;

// The order and the names carry meaning: classicDescriptor takes the first entry, and
// findDescriptor returns the first match, so names must be unique. The type bit does not identify
// an entry, as classic, sift and rootsift share DSIFT and both colour descriptors share DCOLOR. A
// change here needs the same change in the table of docs/descriptors.md, which a test compares row
// by row.
const std::vector<DescriptorInfo> registry = {
    {"classic", DSIFT, sift_length, classic, true, true,
     "SIFT on the circle of each region's scale, from the whole-image gradients"},
    {"sift", DSIFT, sift_length, pipeline, true, true,
     "4 x 4 cells of 8-bin gradient-orientation histograms, 0..255"},
    {"rootsift", DSIFT, sift_length, pipeline, true, true,
     "square root of the L1-normalised sift histograms, 0..255", true},
    {"esift", DGLOH, esift_length, pipeline, false, true,
     "4 x 4 cells of 6-bin histograms, projected onto all 96 trained components"},
    {"shape-context", DSHAPE, shape_length, pipeline, false, true,
     "4 x 4 x 8 histogram of Canny edge orientations, first 36 trained components"},
    {"pca-sift", DPCA, pca_sift_length, pipeline, false, true,
     "the patch's raw gradient field, first 36 trained components"},
    {"moments", DMOM, moment_descriptor_length, pipeline, false, true,
     "low-order spatial moments of the x and y derivative images"},
    {"jet", DJLA, local_jet_length, pipeline, false, true,
     "local jet: Gaussian derivatives up to order 4 at the centre"},
    {"invariants", DKOEN, differential_invariant_count, pipeline, false, true,
     "rotation-invariant combinations of the local jet"},
    {"spin", DSPIN, spin_length, pipeline, false, true,
     "spin image: intensity histograms (10 bins) of 5 rings"},
    {"cc", DCC, cc_length, pipeline, false, true,
     "cross-correlation: the smoothed patch sampled on a 9 x 9 grid"},
    {"color-sift", DCOLOR, color_sift_length, color, true, true,
     "SIFT-like histograms of the colour planes around the region"},
    {"color-hist", DCOLOR, color_hist_length, color, true, false,
     "5 x 5 x 5 colour histogram of the region"},
    {"clbp", DCLBP, clbp_length, color, true, false,
     "local binary patterns of the grey image and coarse colours in a window of 10 s"},
};

}  // namespace

const std::vector<DescriptorInfo>& descriptorRegistry() { return registry; }

// Matches the whole name, case included. The pointer refers into the constant table, so it stays
// valid while the program runs and must not be deleted.
const DescriptorInfo* findDescriptor(std::string_view name) {
  // Iterating by reference matters: with a copy, the returned address would be that of a local.
  for (const DescriptorInfo& entry : registry)
    if (entry.name == name) return &entry;
  return nullptr;
}

const DescriptorInfo& classicDescriptor() { return registry.front(); }

// Chooses by road first and type bit second. The sift and rootsift entries therefore get the same
// describer, and the rooting has to be applied to the rows afterwards.
PatchDescriber patchDescriber(const DescriptorInfo& descriptor) {
  // The empty result converts to false, so callers can test it before use.
  if (descriptor.road != DescriptorRoad::pipeline) return {};
  // ESIFT has no bit in the dispatch: it runs on the same patches beside it.
  if (descriptor.typeBit == DGLOH)
    return [](ImageContent* patch, FeatureDescriptor* record) { computeESift(patch, record); };
  // The bit is copied out so that the lambda holds its own value and does not depend on the
  // lifetime of descriptor.
  const unsigned code = descriptor.typeBit;
  return [code](ImageContent* patch, FeatureDescriptor* record) { compDesc(patch, record, code); };
}

}  // namespace regdesc
