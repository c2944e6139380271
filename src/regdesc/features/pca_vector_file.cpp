// PCA vector files: writer and reader.
#include <regdesc/features/pca_vector_file.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include <regdesc/support/regular_file.h>

namespace regdesc {

namespace {

// Reads up to count floats, one at a time: the count is not trusted, so the storage
// grows only with the values the file holds.
std::vector<float> readValues(std::istream& input, unsigned count) {
  // The size is tested before reading, so the number after the last wanted value stays in the
  // stream. A failed read leaves the stream failed, and later calls then return nothing.
  std::vector<float> values;
  float value;
  while (values.size() < count && input >> value) values.push_back(value);
  return values;
}

// length must not exceed values.size(). A length of 0 still gives a non-null array to release with
// delete[].
float* newArray(const std::vector<float>& values, std::size_t length) {
  float* array = new float[length];
  std::copy_n(values.begin(), length, array);
  return array;
}

}  // namespace

void savePCAVectors(const char* fileName, const float* first, const float* second, unsigned count,
                    const float* base, unsigned baseCount, unsigned dim) {
  if (!trySavePCAVectors(fileName, first, second, count, base, baseCount, dim)) std::exit(1);
}

bool trySavePCAVectors(const char* fileName, const float* first, const float* second,
                       unsigned count, const float* base, unsigned baseCount, unsigned dim) {
  std::cout << "Saving pca vectors in " << fileName << std::endl;
  std::ofstream output(fileName, std::ios::out | std::ios::trunc);
  if (!output) {
    std::cout << "Saving error " << std::endl;
    return false;
  }
  // Default formatting keeps six significant digits: 0.1234567 is written as 0.123457.
  output << dim << '\n' << count << '\n';
  for (unsigned i = 0; i < count; i++) output << first[i] << '\n';
  for (unsigned i = 0; i < count; i++) output << second[i] << '\n';
  output << baseCount << '\n';
  for (unsigned i = 0; i < baseCount; i++) output << base[i] << '\n';
  // Closing flushes the buffer, so a write error that appears only then, as on a full device, is
  // caught by the next check.
  output.close();
  if (!output) {
    std::cout << "Saving error " << std::endl;
    return false;
  }
  return true;
}

bool loadPCAVectors(const char* fileName, float*& first, float*& second, unsigned& count,
                    float*& base, unsigned& baseCount, unsigned& dim) {
  std::cout << "Loading pca vectors from " << fileName << std::endl;
  std::ifstream input;
  // A stream that was never opened is not in a failed state, which is why the test below also asks
  // is_open().
  if (isRegularFile(fileName)) input.open(fileName);
  if (!input.is_open() || !input) {
    std::cout << "No pca vectors in " << fileName << std::endl;
    return false;
  }
  // Read into locals so that dim and count both become 0 when either is missing.
  unsigned fileDim = 0;
  unsigned fileCount = 0;
  const bool header = static_cast<bool>(input >> fileDim >> fileCount);
  dim = header ? fileDim : 0;
  count = header ? fileCount : 0;
  if (!header) {
    std::cout << "warning: no pca header in " << fileName << std::endl;
    return true;
  }
  // Here count keeps the file's value, while baseCount and the three pointers are left untouched.
  if (dim == 0) return true;
  const std::vector<float> firstValues = readValues(input, count);
  const std::vector<float> secondValues = readValues(input, count);
  unsigned fileBaseCount = 0;
  const bool haveBaseCount = static_cast<bool>(input >> fileBaseCount);
  const std::vector<float> baseValues =
      haveBaseCount ? readValues(input, fileBaseCount) : std::vector<float>();
  // The first vector needs no test of its own: if it is short the stream has failed, and the
  // second one is empty.
  const bool complete =
      secondValues.size() == count && haveBaseCount && baseValues.size() == fileBaseCount;
  if (!complete) std::cout << "warning: pca file " << fileName << " is incomplete" << std::endl;
  // Both arrays are cut to the shorter length. With count 3 and five numbers left, the vectors
  // hold 3 and 2 values, so count becomes 2.
  count = static_cast<unsigned>(std::min(firstValues.size(), secondValues.size()));
  baseCount = static_cast<unsigned>(baseValues.size());
  // The old pointers are overwritten without being released, so they must not own anything on
  // entry.
  first = newArray(firstValues, count);
  second = newArray(secondValues, count);
  base = newArray(baseValues, baseCount);
  return true;
}

}  // namespace regdesc
