// The TIFF reader on any bytes: directories, strip and tile tables and compressed data
// that lie must give one error line, never a crash, a print or an allocation beyond
// what the pixel limit allows.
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
  const std::string path = regdesc::fuzz::writeScratchFile("image.tif", data, size);
  regdesc::ImageContent image;
  std::string error;
  const bool ok = regdesc::codec::readTiff(path.c_str(), regdesc::fuzz::image_max_pixels, image, error);
  regdesc::fuzz::checkReadImage(ok, image, error);
  return 0;
}
