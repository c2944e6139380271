// The PROSAC schedule and its random numbers.
#include <regdesc/verification/prosac_sampler.h>

#include <algorithm>
#include <cmath>

namespace regdesc {

ProsacSampler::ProsacSampler(std::size_t count, std::size_t sampleSize, double growthSamples, std::uint64_t seed)
    : count_(count), sampleSize_(sampleSize), poolSize_(sampleSize), state_(seed) {
  // T_m = T_N * prod_{i < m} (m - i) / (N - i).
  averageDraws_ = growthSamples;
  for (std::size_t i = 0; i < sampleSize; ++i)
    averageDraws_ *= static_cast<double>(sampleSize - i) / static_cast<double>(count - i);
  scheduledDraws_ = 1;
}

std::uint64_t ProsacSampler::nextBits() {
  // splitmix64.
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::size_t ProsacSampler::uniform(std::size_t bound) {
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  std::uint64_t bits = nextBits();
  while (bits >= limit) bits = nextBits();
  return static_cast<std::size_t>(bits % bound);
}

void ProsacSampler::next(std::vector<std::size_t>& sample) {
  ++drawn_;
  // Grow the pool when the schedule says so: T_{n+1} = T_n (n + 1) / (n + 1 - m).
  while (poolSize_ < count_ && static_cast<double>(drawn_) > scheduledDraws_) {
    const double grown = averageDraws_ * static_cast<double>(poolSize_ + 1) /
                         static_cast<double>(poolSize_ + 1 - sampleSize_);
    scheduledDraws_ += std::max(1.0, std::ceil(grown - averageDraws_));
    averageDraws_ = grown;
    ++poolSize_;
  }
  sample.clear();
  // While the pool is still growing, the newest rank is always part of the sample and
  // the rest come from the ranks before it; afterwards sampling is uniform.
  std::size_t from = poolSize_;
  if (poolSize_ < count_) {
    sample.push_back(poolSize_ - 1);
    from = poolSize_ - 1;
  }
  while (sample.size() < sampleSize_) {
    const std::size_t candidate = uniform(from);
    if (std::find(sample.begin(), sample.end(), candidate) == sample.end()) sample.push_back(candidate);
  }
}

}  // namespace regdesc
