// Writes a grey photograph mosaic (see mser_mosaic.h) as a binary PGM file, the input
// of the whole-process MSER comparison.
//   mser_mosaic WIDTH HEIGHT OUT.pgm
#include "mser_mosaic.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mser_mosaic WIDTH HEIGHT OUT.pgm\n");
    return 1;
  }
  const long width = std::atol(argv[1]), height = std::atol(argv[2]);
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    std::fprintf(stderr, "mser_mosaic: bad size %s x %s\n", argv[1], argv[2]);
    return 1;
  }
  const mser_bench::GreyPhoto photo =
      mser_bench::photoMosaic(static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (photo.levels.empty()) {
    std::fprintf(stderr, "mser_mosaic: the example photographs could not be read\n");
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << "P5\n" << width << ' ' << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(photo.levels.data()),
            static_cast<std::streamsize>(photo.levels.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "mser_mosaic: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
