#include <regdesc/descriptors/root_sift.h>

#include <gtest/gtest.h>

#include <vector>

namespace regdesc {
namespace {

// Sixteen bins of 255 and one of 16 sum to 4096 = 64^2, so a bin of v becomes
// 512 * sqrt(v) / 64 = 8 sqrt(v): 255 -> 127.75 rounds to 128, 16 -> 32, 0 -> 0.
TEST(RootSift, QuantisesTheRootOfEachShare) {
  std::vector<unsigned char> values(128, 0);
  for (int i = 0; i < 16; ++i) values[static_cast<std::size_t>(i * 8)] = 255;
  values[5] = 16;
  rootSift(values.data(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int expected = i % 8 == 0 && i < 128 ? 128 : i == 5 ? 32 : 0;
    EXPECT_EQ(values[i], expected) << i;
  }
}

TEST(RootSift, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<unsigned char> in, out;
  };
  const Case cases[] = {
      {"zeros_stay_zeros", {0, 0, 0, 0}, {0, 0, 0, 0}},
      // A bin holding more than a quarter of the mass reaches the limit.
      {"one_bin_is_limited", {0, 7, 0, 0}, {0, 255, 0, 0}},
      // 512 * sqrt(1/1024) = 16 exactly; 512 * sqrt(3/1024) = 27.71 -> 28.
      {"small_shares", {1, 3, 255, 255, 255, 255}, {16, 28, 255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes = c.in;
    rootSift(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, c.out);
    // The float form (a record's vec) gives the same whole numbers.
    std::vector<float> floats(c.in.begin(), c.in.end());
    rootSift(floats.data(), floats.size());
    EXPECT_EQ(floats, std::vector<float>(c.out.begin(), c.out.end()));
  }
}

}  // namespace
}  // namespace regdesc
