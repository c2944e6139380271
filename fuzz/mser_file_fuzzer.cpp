// MSER region files.
#include <cstddef>
#include <cstdint>

#include <regdesc/features/mser_file.h>
#include "fuzz_support.h"
#include "records.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = regdesc::fuzz::writeScratchFile("regions.mser", data, size);
  regdesc::FeatureList list;
  regdesc::loadMSERFeatures(path.c_str(), list);
  // Frees the records as well as checking them, so the list must not be used afterwards; an empty
  // list passes with nothing to check.
  regdesc::fuzz::checkAndRelease(list);
  return 0;
}
