// regdesc: SIFT descriptors for the affine regions of an image.
#include "tool/compute_desc.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
  if (argc < 5) {
    regdesc::printUsage(std::cout, argc > 0 ? argv[0] : "regdesc");
    return 1;
  }
  const int angleMode = regdesc::parseAngleMode(argv[1]);
  regdesc::compute_desc(argv[3], argv[2], argv[4], angleMode);
}
