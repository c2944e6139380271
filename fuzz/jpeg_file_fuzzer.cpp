// The JPEG reader on any bytes, whatever their first bytes say: libjpeg errors and
// data-losing warnings must come back as one line, never as a crash, a print or a
// process exit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "image_reader_checks.h"
#include <regdesc/image/image_codecs.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = regdesc::fuzz::writeScratchFile("image.jpg", data, size);
  regdesc::ImageContent image;
  std::string error;
  const bool ok = regdesc::codec::readJpeg(path.c_str(), regdesc::fuzz::image_max_pixels, image, error);
  regdesc::fuzz::checkReadImage(ok, image, error);
  return 0;
}
