#include <regdesc/support/simd_kernels.h>

#include <gtest/gtest.h>

namespace regdesc {
namespace {

int plainKernel() { return 0; }
int sse2Kernel() { return 1; }
int avx2Kernel() { return 2; }
int avx512Kernel() { return 3; }

bool processorRuns(long long target) { return (hwy::SupportedTargets() & target) != 0; }

// A level runs its own kernel when it was compiled and the processor has its target;
// otherwise the kernel of the level below, down to the plain loop (never a null entry).
TEST(LevelKernels, LevelsWithoutTheirKernelRunTheOneBelow) {
  using Kernel = int (*)();
  struct Case {
    const char* name;
    Kernel sse2, avx2, avx512;
  };
  const Case cases[] = {{"every level compiled", &sse2Kernel, &avx2Kernel, &avx512Kernel},
                        {"no sse2 kernel", nullptr, &avx2Kernel, &avx512Kernel},
                        {"no avx2 kernel", &sse2Kernel, nullptr, &avx512Kernel},
                        {"vector kernels missing", nullptr, nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LevelKernels<Kernel> kernels(&plainKernel, c.sse2, c.avx2, c.avx512);
    const Kernel compiled[] = {&plainKernel, c.sse2, c.avx2, c.avx512};
    const long long target[] = {0, sse2_level_target, avx2_level_target, avx512_level_target};
    int expected = 0;
    for (int level = 0; level < 4; ++level) {
      if (level > 0 && compiled[level] != nullptr && processorRuns(target[level])) expected = level;
      const Kernel chosen = kernels.at(static_cast<SimdLevel>(level));
      ASSERT_NE(chosen, nullptr) << "level " << level;
      EXPECT_EQ(chosen(), expected) << "level " << level;
    }
  }
}

}  // namespace
}  // namespace regdesc
