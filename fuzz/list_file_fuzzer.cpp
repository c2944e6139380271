// List files of names.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include <regdesc/support/params.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

// The harness owns the loaded names and frees each one after its check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = regdesc::fuzz::writeScratchFile("list.txt", data, size);
  regdesc::Params params;
  std::vector<char*> names;
  params.loadFileNames(path.c_str(), names);
  for (char* name : names) {
    // Every name is a non-empty, terminated text within its buffer.
    const std::size_t length = strnlen(name, regdesc::params_text_capacity);
    // strnlen stops at the capacity, so a name without a terminator yields length equal to
    // params_text_capacity and fails here, without the scan running on past that bound.
    regdesc::fuzz::require(length > 0 && length < regdesc::params_text_capacity,
                           "list name empty or unterminated");
    delete[] name;
  }
  return 0;
}
