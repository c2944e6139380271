// Fixed weights of the moment descriptor, part of its definition (not derived here).
#include <regdesc/descriptors/mom_base.h>

namespace regdesc {

// Entries 0 .. 9 weight the moments of the x-derivative, 10 .. 19 those of the
// y-derivative, in the moment order 101, 011, 102, 012, 111, 201, 021, 112, 202, 022.
const float mom_base[moment_descriptor_length] = {
    0.20449567f, 0.10624323f, 0.00330956f, 0.00218783f, 0.01168704f,
    0.01292537f, 0.00617241f, 0.00024561f, 0.0001774f,  0.00012101f,
    0.1344652f,  0.22369608f, 0.0030605f,  0.00405091f, 0.0132983f,
    0.00810247f, 0.01447248f, 0.00029567f, 0.00016111f, 0.0002189f};

}  // namespace regdesc
