// Symmetric SIFT: turns the SIFT (or ESIFT) descriptor of a region into the descriptor
// the same region has in the left-right mirrored image, and mirrors the record's
// position, angle and shape with it, so descriptors can be matched against mirrored
// images without recomputing them.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/support/angles.h>

namespace regdesc {

// The angle's mirror step: pi - angle is brought into [-pi, pi] by whole turns of this
// size.
constexpr double symmetric_sift_turn = rounded_full_turn;

// Reads the first 16 b values as 4 x 4 cells of b bins (b = 6 when the record's type
// has the bit DSEGMENT, else 8): cell (r, c) takes old cell (3 - r, c); bin 0 stays and
// bin k >= 1 takes old bin b - k. Values behind the first 16 b are left as they are.
// angle and parameter slot 34 become pi - angle wrapped into [-pi, pi], slot 35 becomes
// 1, m12 and m21 change sign and x becomes width - x. A record holding fewer than 16 b
// values prints one line and is left unchanged.
void symmetricSift(FeatureDescriptor* record, float width);

}  // namespace regdesc
