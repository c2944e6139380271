// A descriptor file held as one contiguous matrix: the values of every record row after
// row (float), the same values as bytes when all of them are integers in 0..255 (as SIFT
// files are), and each record's region. The matcher works on this form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace regdesc {

// A record's region as the common text format stores it: centre (x, y) and the ellipse
// a u^2 + 2 b u v + c v^2 = 1 around it.
struct DescriptorRegion {
  float x = 0, y = 0;
  double a = 0, b = 0, c = 0;
};

// count() descriptors of `length` values each. Invariants: regions.size() == count(),
// values.size() == count() * length; when byteValued, bytes holds the same values
// converted (every value is an integer in 0..255; an empty set counts as byte-valued),
// otherwise bytes is empty.
struct DescriptorSet {
  int length = 0;
  std::vector<DescriptorRegion> regions;
  std::vector<float> values;        // row-major, record i at values[i * length]
  std::vector<std::uint8_t> bytes;  // row-major like values, or empty
  bool byteValued = true;

  std::size_t count() const { return regions.size(); }
};

// A set made from values alone (regions all zero): values.size() / length records. The
// byte form is filled when every value is an integer in 0..255. For tests and callers
// that compute descriptors in memory; length must be positive and divide values.size().
DescriptorSet descriptorSetFromValues(int length, std::vector<float> values);

// Reads a descriptor file of the common text format: a header of descriptor length
// (a number; values of 1 or less mean no values, larger ones are truncated to an
// integer) and record count, then per record x y a b c and the values, read as
// white-space separated numbers exactly like the feature file reader reads them.
// Numbers after the last counted record are ignored. On failure returns false, leaves
// set empty and sets message to one line naming the file: it cannot be opened, the
// header cannot be read, the file ends before the last record, a number cannot be read
// or is out of the float (or, for a b c, double) range.
bool readDescriptorSet(const char* path, DescriptorSet& set, std::string& message);

}  // namespace regdesc
