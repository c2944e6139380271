// Test support: caps the vector level for a scope and restores the previous level when
// the scope ends, so a test that exercises a narrow path never leaks its cap into the
// next test.
//   ScopedSimdLevel cap(SimdLevel::sse2);
#pragma once

#include <vector>

#include <regdesc/support/simd_level.h>

namespace regdesc::test {

class ScopedSimdLevel {
 public:
  // The level in use before is what the destructor restores: re-capping at the level in
  // use has the same effect as the previous cap, whatever it was.
  explicit ScopedSimdLevel(SimdLevel cap) : previous_(simdLevel()) { capSimdLevel(cap); }
  ~ScopedSimdLevel() { capSimdLevel(previous_); }
  ScopedSimdLevel(const ScopedSimdLevel&) = delete;
  ScopedSimdLevel& operator=(const ScopedSimdLevel&) = delete;

 private:
  SimdLevel previous_;
};

// Every level this processor runs, from plain code up to its widest, narrowest first.
inline std::vector<SimdLevel> availableSimdLevels() {
  std::vector<SimdLevel> levels;
  for (int l = 0; l <= static_cast<int>(processorSimdLevel()); ++l)
    levels.push_back(static_cast<SimdLevel>(l));
  return levels;
}

}  // namespace regdesc::test
