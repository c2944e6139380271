// RootSIFT of quantised SIFT descriptors.
#include <regdesc/descriptors/root_sift.h>

#include <algorithm>
#include <cmath>

namespace regdesc {

namespace {

constexpr double root_sift_limit = 255.0;

template <class Value>
void rootSiftOf(Value* values, std::size_t length) {
  double sum = 0;  // whole numbers below 2^53: exact in any order
  for (std::size_t i = 0; i < length; ++i) sum += static_cast<double>(values[i]);
  // Returns for an empty or all-zero descriptor before the division by zero; the negated test also
  // catches a NaN sum.
  if (!(sum > 0)) return;
  for (std::size_t i = 0; i < length; ++i) {
    const double root = std::sqrt(static_cast<double>(values[i]) / sum);
    // The limit comes before the cast: a lone nonzero bin has root 1 and gives 512, which a byte
    // cannot hold.
    values[i] = static_cast<Value>(std::min(root_sift_limit, std::floor(root_sift_quantum * root + 0.5)));
  }
}

}  // namespace

void rootSift(unsigned char* values, std::size_t length) { rootSiftOf(values, length); }

void rootSift(float* values, std::size_t length) { rootSiftOf(values, length); }

}  // namespace regdesc
