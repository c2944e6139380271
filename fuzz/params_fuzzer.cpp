// Parameter files: loaded, looked up and written back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include <regdesc/support/params.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = regdesc::fuzz::writeScratchFile("params.txt", data, size);
  regdesc::Params params;
  params.put("preset.int", 3.0);
  params.load(path.c_str());
  params.getValue("preset.int");
  params.getString("name.char");
  const std::string saved = regdesc::fuzz::scratchFolder() + "/saved.txt";
  params.save(saved.c_str());
  // What was saved loads again into as many entries.
  regdesc::Params again;
  again.load(saved.c_str());
  regdesc::fuzz::require(again.getSize() <= params.getSize(), "saved parameters grew");
  return 0;
}
