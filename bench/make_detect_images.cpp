// Test photographs for timing the region detectors, made with the library's resampling:
//   make_detect_images IMAGE OUT_DIR
// writes OUT_DIR/medium.pgm (IMAGE resampled to 800 x 640) and OUT_DIR/large.pgm (IMAGE
// enlarged twice and tiled 4 x 3, mirrored tile by tile so that no seam is a step:
// about 12 megapixels for a 512 x 512 image), both grey.
#include <iostream>
#include <string>

#include <regdesc/image/image_content.h>

namespace {

// Resamples source to width x height with the library's bilinear scale.
void resize(regdesc::ImageContent& source, unsigned width, unsigned height,
            regdesc::ImageContent& out) {
  out.initFloat(height, width);
  out.scale(&source, static_cast<float>(source.width) / width,
            static_cast<float>(source.height) / height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_detect_images IMAGE OUT_DIR\n";
    return 1;
  }
  regdesc::ImageContent source(argv[1]);
  if (source.bufferType == regdesc::BUF_NONE) return 1;
  source.toGRAY();
  source.char2float();
  const std::string dir = argv[2];

  regdesc::ImageContent medium;
  resize(source, 800, 640, medium);
  medium.write((dir + "/medium.pgm").c_str());

  regdesc::ImageContent doubled;
  resize(source, 2 * source.width, 2 * source.height, doubled);
  constexpr unsigned tiles_x = 4, tiles_y = 3;
  const unsigned w = doubled.width, h = doubled.height;
  regdesc::ImageContent large(h * tiles_y, w * tiles_x, "float");
  for (unsigned ty = 0; ty < tiles_y; ++ty)
    for (unsigned tx = 0; tx < tiles_x; ++tx)
      for (unsigned r = 0; r < h; ++r)
        for (unsigned c = 0; c < w; ++c) {
          const unsigned sr = ty % 2 ? h - 1 - r : r, sc = tx % 2 ? w - 1 - c : c;
          large.floatGray[ty * h + r][tx * w + c] = doubled.floatGray[sr][sc];
        }
  large.write((dir + "/large.pgm").c_str());
  std::cout << "medium " << medium.width << " x " << medium.height << ", large " << large.width
            << " x " << large.height << "\n";
  return 0;
}
