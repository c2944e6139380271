// Fixed weights of the differential-invariant descriptor, part of its definition (not
// derived here).
#include <regdesc/descriptors/koen_base.h>

namespace regdesc {

const float koen_base[differential_invariant_count] = {
    0.7602863f, 16.032791f, 1.393951f,  19.945408f, 95.117485f, 147.47287f,
    159.42972f, 88.40733f,  18.57676f,  7.9471383f, 98.88989f,  113.81664f};

}  // namespace regdesc
