// Binary feature files, through the stream reader (the file-name reader only adds the
// open, whose failure ends the process by design), and single binary records read with
// a descriptor length taken from the first input byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <regdesc/features/binary_feature_file.h>
#include "fuzz_support.h"
#include "records.h"

namespace {

FILE* openBytes(const std::uint8_t* data, std::size_t size) {
  // fmemopen refuses a zero-length buffer; an empty file is then a stream with no data.
  static const std::uint8_t empty = 0;
  FILE* stream = size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb")
                          : fmemopen(const_cast<std::uint8_t*>(&empty), 1, "rb");
  if (stream != nullptr && size == 0) std::fgetc(stream);
  regdesc::fuzz::require(stream != nullptr, "fmemopen");
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  regdesc::FeatureList list;
  FILE* stream = openBytes(data, size);
  regdesc::loadBinFeatures(stream, list);
  std::fclose(stream);
  regdesc::fuzz::checkAndRelease(list);

  if (size == 0) return 0;
  const int dim = static_cast<int>(data[0]) - 16;  // some negative, most small
  stream = openBytes(data + 1, size - 1);
  for (int i = 0; i < 64; ++i) {
    auto* record = new regdesc::FeatureDescriptor();
    const bool complete = record->readBin(stream, dim, nullptr);
    if (complete) list.push_back(record);
    else delete record;
    if (!complete) break;
  }
  std::fclose(stream);
  regdesc::fuzz::checkAndRelease(list);
  return 0;
}
