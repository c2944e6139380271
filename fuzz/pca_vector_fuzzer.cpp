// PCA vector files.
#include <cstddef>
#include <cstdint>

#include <regdesc/features/pca_vector_file.h>
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = regdesc::fuzz::writeScratchFile("vectors.pca", data, size);
  // Null from the start, so the deletes below are harmless for any array the loader never sets.
  float* first = nullptr;
  float* second = nullptr;
  float* base = nullptr;
  unsigned count = 0, baseCount = 0, dim = 0;
  if (regdesc::loadPCAVectors(path.c_str(), first, second, count, base, baseCount, dim)) {
    // Every value the counts promise is there to be read.
    float sum = 0;
    // Both arrays share count, and only first is tested: a non-null first must come with a second
    // of equal length.
    for (unsigned i = 0; i < count && first != nullptr; ++i) sum += first[i] + second[i];
    for (unsigned i = 0; i < baseCount && base != nullptr; ++i) sum += base[i];
    // With dim 4 and count 8, a null first fails; with count 0 it passes.
    regdesc::fuzz::require(dim == 0 || first != nullptr || count == 0, "counts without arrays");
    (void)sum;
  }
  // Reached after a failed load too.
  delete[] first;
  delete[] second;
  delete[] base;
  return 0;
}
