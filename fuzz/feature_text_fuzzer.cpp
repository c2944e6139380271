// Feature text files, common and full-parameter format: the first input byte picks the
// format, the rest is the file.
#include <cstddef>
#include <cstdint>

#include <regdesc/features/feature_text_file.h>
#include "fuzz_support.h"
#include "records.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int formatFlag = data[0] & 1;  // 1: common, 0: full parameters
  const std::string path = regdesc::fuzz::writeScratchFile("features.txt", data + 1, size - 1);
  regdesc::FeatureList list;
  regdesc::loadFeatures(path.c_str(), list, formatFlag);
  regdesc::fuzz::checkAndRelease(list);
  return 0;
}
