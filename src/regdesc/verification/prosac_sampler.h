// PROSAC sampling: samples are drawn from the best-ranked correspondences first, the pool
// growing to all of them on the schedule of Chum and Matas (2005), after which sampling
// is uniform. Random numbers come from a seeded splitmix64 generator, so a seed gives
// the same samples on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace regdesc {

class ProsacSampler {
 public:
  // count items ranked 0 (best) .. count - 1, samples of sampleSize (<= count); the
  // schedule reaches the whole set after about growthSamples samples.
  ProsacSampler(std::size_t count, std::size_t sampleSize, double growthSamples, std::uint64_t seed);

  // The next sample: sampleSize distinct ranks.
  void next(std::vector<std::size_t>& sample);

  // A uniform integer in [0, bound), bound > 0.
  std::size_t uniform(std::size_t bound);

 private:
  std::uint64_t nextBits();

  std::size_t count_, sampleSize_;
  std::size_t poolSize_;      // n: the sample is drawn from ranks 0 .. n - 1
  double averageDraws_;       // T_n: expected samples from the first n among T_N
  double scheduledDraws_;     // T'_n: the draw at which the pool grows
  std::uint64_t drawn_ = 0;   // t
  std::uint64_t state_;
};

}  // namespace regdesc
