// Binary feature files and the single-record binary writer and reader.
#include <regdesc/features/binary_feature_file.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <vector>

#include <regdesc/support/regular_file.h>

namespace regdesc {

namespace {

constexpr std::size_t word_bytes = 4;
// Two words: the descriptor length, then the record count.
constexpr std::size_t header_bytes = 2 * word_bytes;
// Records are read and written through a buffer that grows by at most this many bytes
// at a time, so a header announcing huge records allocates only what the file holds.
constexpr std::size_t io_chunk_bytes = 1 << 16;
// The largest descriptor length a record can have (allocVec takes an int).
constexpr std::uint32_t max_dim = std::numeric_limits<int>::max() - feature_slot_count;

// Writes the least significant byte first by shifting, so the file is the same whatever the
// machine's byte order: 0x01020304 becomes 04 03 02 01.
void storeWord(std::uint32_t word, unsigned char* bytes) {
  for (std::size_t k = 0; k < word_bytes; k++)
    bytes[k] = static_cast<unsigned char>(word >> (8 * k));
}

// Inverse of storeWord. The bytes are widened to 32 unsigned bits before the shift; as a plain
// int, a byte of 128 or more shifted by 24 would run into the sign bit.
std::uint32_t loadWord(const unsigned char* bytes) {
  std::uint32_t word = 0;
  for (std::size_t k = 0; k < word_bytes; k++)
    word |= static_cast<std::uint32_t>(bytes[k]) << (8 * k);
  return word;
}

// Stores the bit pattern itself, so infinities, NaNs and -0 come back as they were.
void storeFloat(float value, unsigned char* bytes) {
  storeWord(std::bit_cast<std::uint32_t>(value), bytes);
}

float loadFloat(const unsigned char* bytes) { return std::bit_cast<float>(loadWord(bytes)); }

// Collects little-endian floats and writes them in chunks.
class FloatWriter {
 public:
  // Borrows the stream; closing it is left to the caller.
  explicit FloatWriter(FILE* stream) : stream(stream) {}
  // Writes out once 65,536 bytes, or 16,384 floats, have gathered. What remains after the last put
  // stays in memory until flush() is called, as no destructor does it.
  void put(float value) {
    unsigned char encoded[word_bytes];
    storeFloat(value, encoded);
    bytes.insert(bytes.end(), encoded, encoded + word_bytes);
    if (bytes.size() >= io_chunk_bytes) flush();
  }
  // False when any write so far failed.
  bool flush() {
    // failed stays set once a write falls short, so one check at the end covers the earlier
    // chunks. The buffer is emptied even then, which keeps its size bounded.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
      failed = true;
    bytes.clear();
    return !failed;
  }

 private:
  FILE* stream;
  std::vector<unsigned char> bytes;
  bool failed = false;
};

// Reads exactly count bytes into bytes, growing it chunk by chunk as data arrives.
bool readBytes(FILE* stream, std::size_t count, std::vector<unsigned char>& bytes) {
  // Earlier content is dropped. A count of 0 succeeds without touching the stream.
  bytes.clear();
  while (bytes.size() < count) {
    const std::size_t old = bytes.size();
    // The last chunk takes the remainder: 70,000 bytes are read as 65,536 and 4,464. After a short
    // read the end of bytes is zero filler, so callers must not use it when this returns false.
    const std::size_t wanted = std::min(io_chunk_bytes, count - old);
    bytes.resize(old + wanted);
    if (std::fread(bytes.data() + old, 1, wanted, stream) != wanted) return false;
  }
  return true;
}

// Skips count floats of a stream.
bool skipFloats(FILE* stream, std::uint64_t count) {
  // Reads and discards instead of seeking, so it also works on a stream that cannot seek, such as
  // a pipe.
  unsigned char scratch[io_chunk_bytes];
  std::uint64_t remaining = count * word_bytes;
  while (remaining > 0) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, io_chunk_bytes));
    if (std::fread(scratch, 1, wanted, stream) != wanted) return false;
    remaining -= wanted;
  }
  return true;
}

// Counts what the writing loop will write: null entries are skipped in both, or the header would
// announce the wrong number.
std::size_t countRecords(const FeatureList& list) {
  return static_cast<std::size_t>(std::count_if(
      list.begin(), list.end(), [](const FeatureDescriptor* r) { return r != nullptr; }));
}

const FeatureDescriptor* firstRecord(const FeatureList& list) {
  for (const FeatureDescriptor* record : list)
    if (record != nullptr) return record;
  return nullptr;
}

}  // namespace

bool saveBinFeatures(const FeatureList& list, FILE* stream, std::ostream& messages) {
  const FeatureDescriptor* first = firstRecord(list);
  // The file has one length for all its records, taken from the first one present; a negative size
  // counts as 0.
  const int dim = first == nullptr ? 0 : std::max(first->getSize(), 0);
  const std::size_t count = countRecords(list);
  unsigned char header[header_bytes];
  storeWord(static_cast<std::uint32_t>(dim), header);
  storeWord(static_cast<std::uint32_t>(count), header + word_bytes);
  bool written = std::fwrite(header, 1, header_bytes, stream) == header_bytes;
  if (count == 0) {
    messages << "done with 0 features " << std::endl;
    return written;
  }
  FloatWriter writer(stream);
  for (const FeatureDescriptor* record : list) {
    if (record == nullptr) continue;
    // The size slot is written as dim, not as the record has it, so it agrees with the number of
    // values that follow.
    for (int slot = 0; slot < feature_slot_count; slot++)
      writer.put(slot == SLOT_SIZE ? static_cast<float>(dim) : record->par[slot]);
    // Shorter records are padded with zeros and longer ones cut: with dim = 3, a record holding 5,
    // 6 is written as 5, 6, 0.
    const int held = record->vec == nullptr ? 0 : std::min(std::max(record->getSize(), 0), dim);
    for (int i = 0; i < dim; i++) writer.put(i < held ? record->vec[i] : 0.0f);
  }
  // flush() comes first so that the buffered tail is written even when the header failed.
  return writer.flush() && written;
}

// Ends the process with status 1 when saving fails; trySaveBinFeatures reports it instead.
void saveBinFeatures(const FeatureList& list, const char* fileName) {
  if (!trySaveBinFeatures(list, fileName)) std::exit(1);
}

bool trySaveBinFeatures(const FeatureList& list, const char* fileName) {
  const FeatureDescriptor* first = firstRecord(list);
  std::cout << "Saving " << countRecords(list) << " features of " << std::flush;
  if (first == nullptr)
    std::cout << "WARNING: saving  0 nunber of features" << std::endl;
  else
    std::cout << first->getSize() << " dim in " << fileName << "... " << std::flush;
  FILE* stream = std::fopen(fileName, "wb");
  if (stream == nullptr) {
    std::cout << "error opening " << fileName << std::endl;
    return false;
  }
  const bool written = saveBinFeatures(list, stream);
  // fclose() is the first operand so that the stream is closed in either case. It also writes out
  // stdio's own buffer, so an error such as a full disk may show up only here.
  if (std::fclose(stream) != 0 || !written) {
    std::cout << "error writing " << fileName << std::endl;
    return false;
  }
  std::cout << "done" << std::endl;
  return true;
}

void loadBinFeatures(FILE* stream, FeatureList& list, std::ostream& messages) {
  unsigned char header[header_bytes];
  const bool haveHeader = std::fread(header, 1, header_bytes, stream) == header_bytes;
  // A header that is cut short is treated like one announcing no features.
  const std::uint32_t dim = haveHeader ? loadWord(header) : 0;
  const std::uint32_t count = haveHeader ? loadWord(header + word_bytes) : 0;
  if (count == 0) {
    messages << "No features in this file" << std::endl;
    return;
  }
  std::uint32_t loaded = 0;
  // A length above max_dim would not fit allocVec's int. No record is read then, and the warning
  // below reports 0 in the file.
  if (dim <= max_dim) {
    // Computed in size_t, because the byte count of a long record can exceed 32 bits.
    const std::size_t recordBytes =
        (feature_slot_count + static_cast<std::size_t>(dim)) * word_bytes;
    std::vector<unsigned char> bytes;
    // Stops at the first record that is incomplete; the ones before it stay in the list.
    while (loaded < count && readBytes(stream, recordBytes, bytes)) {
      auto* record = new FeatureDescriptor();
      list.push_back(record);
      record->allocVec(static_cast<int>(dim));
      for (int slot = 0; slot < feature_slot_count; slot++)
        record->par[slot] = loadFloat(&bytes[slot * word_bytes]);
      // The size slot says how many values the record holds: exactly dim.
      record->par[SLOT_SIZE] = static_cast<float>(dim);
      const unsigned char* values = &bytes[feature_slot_count * word_bytes];
      for (std::uint32_t i = 0; i < dim; i++) record->vec[i] = loadFloat(values + i * word_bytes);
      loaded++;
    }
  }
  if (loaded < count)
    messages << "warning: in header: " << count << ", in file: " << loaded << std::endl;
  // list.size() includes entries the caller's list held before the call, since records are
  // appended.
  messages << list.size() << " of dim " << dim << " done" << std::endl;
}

void loadBinFeatures(const char* fileName, FeatureList& list) {
  if (!tryLoadBinFeatures(fileName, list)) std::exit(1);
}

bool tryLoadBinFeatures(const char* fileName, FeatureList& list) {
  std::cout << "Loading features from " << fileName << "... " << std::flush;
  // On some systems fopen() succeeds on a directory and only reading fails, so the file type is
  // checked first.
  FILE* stream = isRegularFile(fileName) ? std::fopen(fileName, "rb") : nullptr;
  if (stream == nullptr) {
    std::cout << "error opening " << fileName << std::endl;
    return false;
  }
  // A file shorter than its header says gives a warning, not a failure: true means that the file
  // could be opened.
  loadBinFeatures(stream, list);
  std::fclose(stream);
  return true;
}

// Writes the slots and then the values, with no header, in the layout readBin reads; buffer is
// unused.
bool FeatureDescriptor::writeBin(FILE* stream, float* /*buffer*/) {
  FloatWriter writer(stream);
  for (int slot = 0; slot < feature_slot_count; slot++) writer.put(par[slot]);
  const int n = vec == nullptr ? 0 : getSize();
  for (int i = 0; i < n; i++) writer.put(vec[i]);
  return writer.flush();
}

// The record in the stream holds as many values as its size slot says; they are all
// consumed, and the first dim of them kept (zeros for any it lacks), so a size slot
// that disagrees with dim can neither overrun vec nor leave the stream misaligned.
bool FeatureDescriptor::readBin(FILE* stream, int dim, float* /*buffer*/) {
  std::vector<unsigned char> bytes;
  if (!readBytes(stream, feature_slot_count * word_bytes, bytes)) return false;
  float slots[feature_slot_count];
  for (int slot = 0; slot < feature_slot_count; slot++)
    slots[slot] = loadFloat(&bytes[slot * word_bytes]);
  const float fileSize = slots[SLOT_SIZE];
  // A NaN fails both comparisons and gives 0, so the conversion to an integer only sees values in
  // range. 5.9 becomes 5.
  const std::uint64_t stored = fileSize >= 1 && fileSize < static_cast<float>(max_dim)
                                   ? static_cast<std::uint64_t>(fileSize)
                                   : 0;
  // With 128 values stored and dim = 36, 36 are kept and the other 92 skipped.
  const std::uint64_t kept =
      dim > 0 ? std::min<std::uint64_t>(stored, static_cast<std::uint64_t>(dim)) : 0;
  // Both reads come before any change to the record, so a stream that ends early leaves it as it
  // was.
  if (!readBytes(stream, static_cast<std::size_t>(kept) * word_bytes, bytes)) return false;
  if (!skipFloats(stream, stored - kept)) return false;
  if (dim > 0) {
    allocVec(dim);
  } else {
    delete[] vec;
    vec = nullptr;
  }
  std::copy_n(slots, feature_slot_count, par);
  // Replaces the size slot just copied from the file, so that it matches the length of vec.
  par[SLOT_SIZE] = static_cast<float>(dim > 0 ? dim : 0);
  // kept is 0 when dim is 0 or less, so a null vec is not touched.
  for (std::uint64_t i = 0; i < kept; i++) vec[i] = loadFloat(&bytes[i * word_bytes]);
  return true;
}

}  // namespace regdesc
