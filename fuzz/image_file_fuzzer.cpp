// Image files by content: PNG, JPEG, TIFF, binary and ASCII PGM and PPM, told apart by
// their first bytes, read through both the returning form and the printing
// constructor. A decoded image is taken through the tool's conversions and every
// sample is read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "image_reader_checks.h"
#include <regdesc/image/image_content.h>
#include <regdesc/image/image_files.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = regdesc::fuzz::writeScratchFile("image", data, size);
  regdesc::ImageContent image;
  std::string error;
  const bool ok = regdesc::readImageFile(path.c_str(), image, error, regdesc::fuzz::image_max_pixels);
  regdesc::fuzz::checkReadImage(ok, image, error);

  regdesc::ImageContent constructed(path.c_str(), regdesc::fuzz::image_max_pixels);
  regdesc::fuzz::require(ok == (constructed.bufferType != regdesc::BUF_NONE),
                         "the constructor and readImageFile disagree");
  if (ok) regdesc::fuzz::checkReadImage(true, constructed, error);
  return 0;
}
