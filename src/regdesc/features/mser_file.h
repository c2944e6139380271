// MSER region files: a count and that many region records (marked extr = 1), then a
// second count and its records (marked extr = -1). A record is the centre and a
// symmetric 2 x 2 matrix whose determinant-1 scaling becomes the shape.
#pragma once

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// Appends the regions of the file to list. A file that can't be opened appends
// nothing; reading stops at the first incomplete record, which is dropped. The second
// section is read also when the first is empty. No messages.
void loadMSERFeatures(const char* fileName, FeatureList& list);

}  // namespace regdesc
