// Names of descriptor type codes.
#include <regdesc/descriptors/type_codes.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace regdesc {

namespace {

constexpr int name_capacity = 512;
// One buffer per thread: a name stays valid until the next call on the same thread, and
// threads naming codes side by side never overwrite each other's text.
thread_local char name_buffer[name_capacity];

struct NamedBit {
  unsigned bit;
  const char* suffix;
};

// In the order the suffixes are appended; 0x100000 appears twice.
constexpr NamedBit named_bits[] = {
    {DHESSIAN, "-DHESSIAN"}, {DHARHES, "-DHARHES"}, {DHARRIS, "-DHARRIS"}, {DSEDGE, "-DSEDGE"},
    {DMSER, "-DMSER"},       {DJLA, "-DJLA"},       {DSHAPE, "-DSHAPE"},   {DCC, "-DCC"},
    {DCLBP, "-CLBP"},        {DMOM, "-DMOM"},       {DKOEN, "-DKOEN"},     {DCLBP, "-DCLBP"},
    {DPCA, "-DPCA"},         {DSIFT, "-DSIFT"},     {DCSIFT, "-DCSIFT"},   {DCOLOR, "-DCOLOR"},
    {DGLOH, "-DGLOH"},
};

}  // namespace

const char* getName(unsigned code) {
  std::strcpy(name_buffer, "FEATURES");
  for (const NamedBit& named : named_bits) {
    if ((code & named.bit) == 0) continue;
    if (named.bit == DMOM) {
      // One insertion, so that lines of threads printing at once do not mix.
      std::cout << std::to_string(code & DMOM) + " " + std::to_string(DMOM) + "\n" << std::flush;
    }
    std::strncat(name_buffer, named.suffix, name_capacity - 1 - std::strlen(name_buffer));
  }
  return name_buffer;
}

float mergeType(float oldType, unsigned keepMask, unsigned descriptorBit) {
  // A float type beyond the int range (or not a number) carries no region bits.
  const bool inRange = std::isfinite(oldType) && std::fabs(oldType) < 2147483648.0f;
  const unsigned low = inRange ? static_cast<unsigned>(static_cast<int>(oldType)) & keepMask : 0u;
  return static_cast<float>(low | descriptorBit);
}

}  // namespace regdesc
