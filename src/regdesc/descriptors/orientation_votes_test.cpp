#include <regdesc/descriptors/orientation_votes.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <regdesc/support/simd_level.h>

namespace regdesc {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

// Samples of a row: ordinary ones with a few unusual values mixed in at fixed places.
struct VoteSamples {
  std::vector<float> m, theta, w;
  explicit VoteSamples(std::size_t count) : m(count), theta(count), w(count) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), magnitude(0.0f, 40.0f), weight(0.0f, 1.0f);
    for (std::size_t k = 0; k < count; ++k) {
      m[k] = magnitude(random);
      theta[k] = angle(random);
      w[k] = weight(random);
    }
    // Orientations at and beyond the ends of the circle, and ones without bins.
    const float unusualTheta[] = {-static_cast<float>(M_PI), static_cast<float>(M_PI), 0.0f, -0.0f, not_a_number,
                                  infinity, -infinity, 1e30f, -3.5f, 3.5f};
    // Magnitudes at the voting threshold, and ones that are not numbers.
    const float unusualM[] = {1.0f, std::nextafter(1.0f, 2.0f), 0.0f, -5.0f, not_a_number, infinity};
    for (std::size_t k = 0; k < std::size(unusualTheta) && 7 * k < count; ++k) theta[7 * k] = unusualTheta[k];
    for (std::size_t k = 0; k < std::size(unusualM) && 5 * k + 3 < count; ++k) m[5 * k + 3] = unusualM[k];
  }
};

// The shares and bins a preparer writes for runs of every length from 0 to 40 taken
// one after the other, as raw bits (so that a NaN share compares too).
struct PreparedVotes {
  std::vector<float> low, high;
  std::vector<int> bin;
  std::size_t votes = 0;
};

PreparedVotes prepareRuns(VotePreparer prepare, const VoteSamples& samples, const float* theta) {
  std::vector<VoteRun> runs;
  std::size_t start = 0;
  for (int count = 0; count <= 40; ++count) {
    runs.push_back({samples.m.data() + start, theta + start, samples.w.data() + start, count});
    start += static_cast<std::size_t>(count);
  }
  PreparedVotes out;
  out.votes = start;
  out.low.assign(start + vote_array_slack, -1.0f);
  out.high.assign(start + vote_array_slack, -1.0f);
  out.bin.assign(2 * (start + vote_array_slack), -1);
  prepare(runs.data(), static_cast<int>(runs.size()), out.low.data(), out.high.data(), out.bin.data());
  return out;
}

// Every level writes the plain loop's shares and bins, bit for bit, for orientations
// and for their histogram positions, across vector tails and run boundaries; every
// bin is one of the 36.
TEST(VotePreparer, EveryLevelWritesThePlainSharesAndBins) {
  const std::size_t total = 41 * 40 / 2;
  const VoteSamples samples(total);
  std::vector<float> positions(total);
  positionWriter(SimdLevel::plain)(samples.theta.data(), positions.data(), total);
  // Positions at the ends of the voting range (-1 lands in bins 34 and 35), just beyond
  // them, and on bin edges.
  const float unusualPositions[] = {-1.0f, 37.0f, std::nextafter(-1.0f, -2.0f), std::nextafter(37.0f, 38.0f),
                                    -0.5f, -0.0f, 35.0f, 36.0f, 36.5f};
  for (std::size_t k = 0; k < std::size(unusualPositions); ++k) positions[11 * k + 2] = unusualPositions[k];
  for (const bool givenPositions : {false, true}) {
    const float* theta = givenPositions ? positions.data() : samples.theta.data();
    const PreparedVotes plain = prepareRuns(votePreparer(SimdLevel::plain, givenPositions), samples, theta);
    ASSERT_EQ(plain.votes, total);
    for (std::size_t k = 0; k < 2 * total; ++k) {
      ASSERT_GE(plain.bin[k], 0) << k;
      ASSERT_LT(plain.bin[k], orientation_bins) << k;
    }
    for (int l = 1; l <= static_cast<int>(processorSimdLevel()); ++l) {
      SCOPED_TRACE(testing::Message() << "level " << l << (givenPositions ? " positions" : " orientations"));
      const PreparedVotes fast = prepareRuns(votePreparer(static_cast<SimdLevel>(l), givenPositions), samples, theta);
      EXPECT_EQ(std::memcmp(fast.low.data(), plain.low.data(), total * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(fast.high.data(), plain.high.data(), total * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(fast.bin.data(), plain.bin.data(), 2 * total * sizeof(int)), 0);
    }
  }
}

// Histogram positions of every level equal the plain ones bit for bit, whatever the
// length (vector tails), including orientations that are not numbers.
TEST(PositionWriter, EveryLevelWritesThePlainPositions) {
  const VoteSamples samples(203);
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{203}}) {
    std::vector<float> plain(count + 1, -7.0f);
    positionWriter(SimdLevel::plain)(samples.theta.data(), plain.data(), count);
    EXPECT_EQ(plain[count], -7.0f);  // nothing written past count
    for (int l = 1; l <= static_cast<int>(processorSimdLevel()); ++l) {
      SCOPED_TRACE(testing::Message() << "level " << l << " count " << count);
      std::vector<float> fast(count + 1, -7.0f);
      positionWriter(static_cast<SimdLevel>(l))(samples.theta.data(), fast.data(), count);
      EXPECT_EQ(std::memcmp(fast.data(), plain.data(), (count + 1) * sizeof(float)), 0);
    }
  }
}

}  // namespace
}  // namespace regdesc
