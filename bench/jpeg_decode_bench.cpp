// Reading a 12-megapixel photograph: the bundled colour photograph, tiled with mirrored
// copies to 4000 x 3000 pixels (no seams), encoded once as a JPEG (quality 90, 2 x 2
// chroma subsampling, what cameras write) and as a PNG. Benchmarks: the JPEG read, the
// JPEG read with the tool's conversion to a float grey image, the PNG read (the format
// the classic road has always read), and the classic road's work on 10,000 regions of
// that image (whole-image gradients, then dominant orientations and one SIFT
// descriptor per region, as the tool does them), against which the decoding time is
// weighed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/image/image_content.h>
#include <regdesc/image/image_files.h>
#include <regdesc/describing/region_sift.h>

namespace regdesc {
namespace {

constexpr unsigned photo_width = 4000;
constexpr unsigned photo_height = 3000;
constexpr int jpeg_quality = 90;
constexpr int region_count = 10000;

// Index into a tile of side n of the mirrored tiling: 0 .. n-1, n-1 .. 0, 0 .. n-1, ...
unsigned mirrored(unsigned i, unsigned n) {
  const unsigned period = i % (2 * n);
  return period < n ? period : 2 * n - 1 - period;
}

// Writes the interleaved RGB rows as a JPEG file through libjpeg.
bool writeJpeg(const std::string& path, const std::vector<unsigned char>& rgb, unsigned width,
               unsigned height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, jpeg_quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < height) {
    JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + static_cast<std::size_t>(cinfo.next_scanline) * width * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

struct Photo {
  std::string jpegPath, pngPath;
  bool ready = false;

  Photo() {
    const std::string folder = std::filesystem::temp_directory_path().string();
    jpegPath = folder + "/regdesc_jpeg_bench_" + std::to_string(getpid()) + ".jpg";
    pngPath = folder + "/regdesc_jpeg_bench_" + std::to_string(getpid()) + ".png";
    ImageContent source;
    std::string error;
    if (!readImageFile(REGDESC_SOURCE_DIR "/examples/astronaut.png", source, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    source.toCOLOR();
    ImageContent photo(photo_height, photo_width, "3uchar");
    std::vector<unsigned char> rgb(static_cast<std::size_t>(photo_width) * photo_height * 3);
    for (unsigned r = 0; r < photo_height; ++r) {
      const unsigned sr = mirrored(r, source.height);
      for (unsigned c = 0; c < photo_width; ++c) {
        const unsigned sc = mirrored(c, source.width);
        photo.ucharRed[r][c] = source.ucharRed[sr][sc];
        photo.ucharGreen[r][c] = source.ucharGreen[sr][sc];
        photo.ucharBlue[r][c] = source.ucharBlue[sr][sc];
        unsigned char* out = &rgb[(static_cast<std::size_t>(r) * photo_width + c) * 3];
        out[0] = photo.ucharRed[r][c];
        out[1] = photo.ucharGreen[r][c];
        out[2] = photo.ucharBlue[r][c];
      }
    }
    ready = writeJpeg(jpegPath, rgb, photo_width, photo_height) &&
            writePngFile(photo, pngPath.c_str(), error);
    if (!ready) std::fprintf(stderr, "cannot write the benchmark images: %s\n", error.c_str());
  }
  ~Photo() {
    std::filesystem::remove(jpegPath);
    std::filesystem::remove(pngPath);
  }
};

Photo& photo() {
  static Photo instance;
  return instance;
}

void readOnce(benchmark::State& state, const std::string& path, bool toGreyFloat) {
  if (!photo().ready) {
    state.SkipWithError("no benchmark image");
    return;
  }
  const auto bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    ImageContent image;
    std::string error;
    if (!readImageFile(path.c_str(), image, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    if (toGreyFloat) {
      image.toGRAY();
      image.char2float();
    }
    benchmark::DoNotOptimize(image.size);
  }
  state.counters["megapixels"] = photo_width * photo_height / 1e6;
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ReadJpeg12Mp(benchmark::State& state) { readOnce(state, photo().jpegPath, false); }
BENCHMARK(BM_ReadJpeg12Mp)->Unit(benchmark::kMillisecond);

void BM_ReadJpeg12MpToGreyFloat(benchmark::State& state) { readOnce(state, photo().jpegPath, true); }
BENCHMARK(BM_ReadJpeg12MpToGreyFloat)->Unit(benchmark::kMillisecond);

void BM_ReadPng12Mp(benchmark::State& state) { readOnce(state, photo().pngPath, false); }
BENCHMARK(BM_ReadPng12Mp)->Unit(benchmark::kMillisecond);

// The classic road after loading: gradients of the whole image once, then for each of
// 10,000 regions (the example's region shapes at random centres, fixed seed) its
// dominant orientations and one SIFT descriptor at the first of them.
void BM_ClassicRoad10000Regions(benchmark::State& state) {
  if (!photo().ready) {
    state.SkipWithError("no benchmark image");
    return;
  }
  ImageContent grey;
  std::string error;
  readImageFile(photo().jpegPath.c_str(), grey, error);
  grey.toGRAY();
  grey.char2float();
  FeatureList shapes;
  loadFeatures(REGDESC_SOURCE_DIR "/examples/astronaut.regions", shapes, 1);
  std::mt19937 random(17);
  std::uniform_real_distribution<float> column(0.0f, static_cast<float>(photo_width));
  std::uniform_real_distribution<float> row(0.0f, static_cast<float>(photo_height));
  std::vector<RegionGeometry> regions;
  for (int i = 0; i < region_count; ++i) {
    const FeatureDescriptor* shape = shapes[static_cast<std::size_t>(i) % shapes.size()];
    regions.push_back(regionGeometry(column(random), row(random), shape->getScale()));
  }
  deleteDescriptors(shapes);
  std::vector<float> angles;
  float descriptor[sift_length];
  for (auto _ : state) {
    ImageContent magnitude(grey.height, grey.width, "float", 0.0f);
    ImageContent orientation(grey.height, grey.width, "float", 0.0f);
    gradAngle(&grey, &magnitude, &orientation);
    for (const RegionGeometry& region : regions) {
      angles.clear();
      computeHistAngle(region.x, region.y, region.radius, &magnitude, &orientation, angles);
      std::fill_n(descriptor, sift_length, 0.0f);
      sampleRegionSift(descriptor, magnitude, orientation, region, angles.empty() ? 0.0f : angles[0]);
      normalizeFeature(descriptor, sift_length);
      benchmark::DoNotOptimize(descriptor[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * region_count);
}
BENCHMARK(BM_ClassicRoad10000Regions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace regdesc
