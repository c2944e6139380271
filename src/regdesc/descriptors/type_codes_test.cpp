/*
 * Pins the exact text getName builds, the per-thread life of its buffer, and how mergeType joins a
 * float record type with a descriptor bit.
 */
#include <regdesc/descriptors/type_codes.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

namespace regdesc {
namespace {

TEST(GetName, AppendsOneSuffixPerNamedBit) {
  struct Case { unsigned code; const char* name; };
  // Suffixes follow getName's own order, not bit order: DJLA (0x80000000) precedes DSHAPE
  // (0x4000000). Bits 0x800 and 0x20000000 add no text.
  const Case cases[] = {
      {0, "FEATURES"},
      {0x80002, "FEATURES-DHESSIAN-DSIFT"},
      {0x100000, "FEATURES-CLBP-DCLBP"},
      {0x20000000, "FEATURES"},
      {0x80800, "FEATURES-DSIFT"},
      {0x80000000u | 0x4000000 | 0x2, "FEATURES-DHESSIAN-DJLA-DSHAPE"},
      {0x40000000 | 0x400000 | 0x10000000, "FEATURES-DCSIFT-DCOLOR-DGLOH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(getName(c.code), c.name);
  }
}

TEST(GetName, MomentBitPrintsItsCheckLine) {
  testing::internal::CaptureStdout();
  const std::string name = getName(0x800000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "8388608 8388608\n");
  EXPECT_EQ(name, "FEATURES-DMOM");
}

TEST(GetName, EveryBitAtOnceFitsTheBuffer) {
  const std::string name = getName(0xFFFFFFFFu);
  EXPECT_EQ(name.rfind("FEATURES-DHESSIAN-DHARHES-DHARRIS-DSEDGE-DMSER-DJLA", 0), 0u);
  EXPECT_NE(name.find("-DGLOH"), std::string::npos);
}

// Each thread names codes into a buffer of its own: a name stays as it was while
// another thread names other codes.
TEST(GetName, NameStaysValidWhileAnotherThreadNamesCodes) {
  // Held as a raw pointer because a std::string copy would still compare equal after another
  // thread overwrote the buffer.
  const char* mine = getName(0x80002);
  std::thread other([] {
    for (int k = 0; k < 1000; ++k) getName(k % 2 == 0 ? 0x100000u : 0x40000000u);
  });
  other.join();
  EXPECT_STREQ(mine, "FEATURES-DHESSIAN-DSIFT");
}

TEST(MergeType, FloatTypeKeepsTwentyFourSignificantBits) {
  // From 2^30 up, adjacent floats are 128 apart, so the added 2 is lost; just above 2^24 they are
  // 2 apart, so it survives.
  EXPECT_EQ(static_cast<unsigned>(static_cast<float>(0x40000002u)), 0x40000000u);
  EXPECT_EQ(static_cast<unsigned>(static_cast<float>(0x1000002u)), 0x1000002u);
  // 0x10005 masked with 0xFFFF leaves 5, and 0x80000 + 5 = 524293.
  EXPECT_EQ(mergeType(static_cast<float>(0x10005), region_kind_mask, DSIFT), 524293.0f);
  EXPECT_EQ(mergeType(NAN, region_kind_mask, DSIFT), static_cast<float>(DSIFT));
}

}  // namespace
}  // namespace regdesc
