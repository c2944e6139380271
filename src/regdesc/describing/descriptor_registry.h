// The descriptors the describing roads compute, in one table: the command line's names,
// its usage text, the dispatch of the describing loop, the Python module and the table
// of docs/descriptors.md are all derived from it (a test compares the page with it).
#pragma once

#include <string_view>
#include <vector>

#include <regdesc/descriptors/affine_pipeline.h>

namespace regdesc {

// How a descriptor reaches its regions.
enum class DescriptorRoad {
  classic,   // SIFT on circular patches of the whole-image gradients
  pipeline,  // the affine region pipeline: each ellipse normalised to a 21 x 21 patch
  color,     // the colour image, around each region's centre
};

struct DescriptorInfo {
  std::string_view name;      // the --descriptor word
  unsigned typeBit;           // the descriptor bit its records carry
  int length;                 // values per descriptor
  DescriptorRoad road;
  bool quantised;             // values are whole numbers 0..255 (bytes in memory)
  bool oriented;              // the angle modes apply; otherwise one upright descriptor per region
  std::string_view captures;  // what the values capture, in a few words
  bool rooted = false;        // RootSIFT: the SIFT rows are replaced by rootSift's
};

// Every descriptor, in the order the usage text and docs/descriptors.md list them. The
// classic road comes first under the name "classic"; it is also what runs without a name.
const std::vector<DescriptorInfo>& descriptorRegistry();

// The entry of name; null when there is none.
const DescriptorInfo* findDescriptor(std::string_view name);

// The classic road's entry.
const DescriptorInfo& classicDescriptor();

// The patch computation of a pipeline entry (empty for the other roads).
PatchDescriber patchDescriber(const DescriptorInfo& descriptor);

}  // namespace regdesc
