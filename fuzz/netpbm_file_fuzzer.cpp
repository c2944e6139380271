// The PGM and PPM reader on any bytes, in each of its five forms (binary "P5", "Pg",
// "P6" with 8- or 16-bit samples, ASCII "P2" and "P3"): the first byte of the input
// picks the form, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "image_reader_checks.h"
#include <regdesc/image/image_codecs.h>
#include <regdesc/image/image_files.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr int forms[] = {regdesc::image_format_pgm, regdesc::image_format_pgm_g,
                           regdesc::image_format_ppm, regdesc::image_format_ascii_pgm,
                           regdesc::image_format_ascii_ppm};
  const int format = forms[data[0] % (sizeof forms / sizeof forms[0])];
  const std::string path = regdesc::fuzz::writeScratchFile("image.pnm", data + 1, size - 1);
  regdesc::ImageContent image;
  std::string error;
  const bool ok =
      regdesc::codec::readNetpbm(path.c_str(), format, regdesc::fuzz::image_max_pixels, image, error);
  regdesc::fuzz::checkReadImage(ok, image, error);
  return 0;
}
