// Throughput of the graph-based segmentation and of the segment region descriptors on
// the bundled 512 x 512 photograph and on a 2048 x 2048 image made of mirrored copies of
// it, in megapixels per second. Smoothing the three planes (a fixed cost per pixel) is
// the baseline of the same run; the growth benchmark times both sizes in turn and
// reports the cost per pixel at 2048 over the cost per pixel at 512, beside the ratio
// log(n2048) / log(n512) that an n log n cost would give.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/filters/fixed_kernel_filters.h>
#include <regdesc/image/image_content.h>
#include <regdesc/segments/segment_image.h>
#include <regdesc/segments/segment_region_sift.h>
#include <regdesc/support/params.h>

namespace {

using regdesc::ImageContent;

constexpr float bench_threshold = 300.0f;  // the command's defaults
constexpr int bench_min_size = 100;

// The example photograph, or a mirrored tiling of it to side x side pixels.
std::unique_ptr<ImageContent> photograph(unsigned side) {
  static ImageContent source((std::string(REGDESC_SOURCE_DIR) + "/examples/astronaut.png").c_str());
  auto img = std::make_unique<ImageContent>(side, side, "3uchar");
  if (source.bufferType != regdesc::BUF_3UCHAR) return img;
  const unsigned w = source.width, h = source.height;
  for (unsigned r = 0; r < side; ++r) {
    const unsigned tileRow = r / h, inRow = r % h;
    const unsigned sr = tileRow % 2 == 0 ? inRow : h - 1 - inRow;
    for (unsigned c = 0; c < side; ++c) {
      const unsigned tileColumn = c / w, inColumn = c % w;
      const unsigned sc = tileColumn % 2 == 0 ? inColumn : w - 1 - inColumn;
      img->ucharRed[r][c] = source.ucharRed[sr][sc];
      img->ucharGreen[r][c] = source.ucharGreen[sr][sc];
      img->ucharBlue[r][c] = source.ucharBlue[sr][sc];
    }
  }
  return img;
}

// The smoothed float planes the segmentation runs on.
struct Planes {
  ImageContent r, g, b;
  explicit Planes(ImageContent& img)
      : r(img.height, img.width, "float", 0.0f),
        g(img.height, img.width, "float", 0.0f),
        b(img.height, img.width, "float", 0.0f) {
    img.get(&r, &g, &b);
    regdesc::smooth5(&r, &r);
    regdesc::smooth5(&g, &g);
    regdesc::smooth5(&b, &b);
  }
};

void reportPixels(benchmark::State& state, unsigned side) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(side) * side * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

std::size_t segmentOnce(Planes& planes) {
  const unsigned h = planes.r.height, w = planes.r.width;
  ImageContent grad(h, w, "float", 0.0f), ori(h, w, "float", 0.0f), labels(h, w, "float", 0.0f);
  std::vector<regdesc::segment*> regions;
  int numSets = 0;
  regdesc::segment_image(&planes.r, &planes.g, &planes.b, bench_threshold, bench_min_size, numSets,
                         &grad, &ori, &labels, regions);
  const std::size_t count = regions.size();
  for (regdesc::segment* region : regions) delete region;
  return count;
}

std::size_t describeOnce(ImageContent& img) {
  regdesc::Params params;
  params.put("feature_type.int", static_cast<double>(regdesc::segment_sift_type));
  params.put("segmentation_col_threshold.int", bench_threshold);
  params.put("segmentation_min_size.int", bench_min_size);
  regdesc::FeatureList feats;
  // The counts it prints are not part of the measurement.
  std::ostringstream sink;
  std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
  regdesc::extractSegmentSift(&img, feats, &params);
  std::cout.rdbuf(console);
  const std::size_t count = feats.size();
  regdesc::deleteDescriptors(feats);
  return count;
}

void BM_SmoothPlanesBaseline(benchmark::State& state) {
  const unsigned side = static_cast<unsigned>(state.range(0));
  auto img = photograph(side);
  for (auto _ : state) {
    Planes planes(*img);
    benchmark::DoNotOptimize(planes.r.floatGray[0]);
  }
  reportPixels(state, side);
}
BENCHMARK(BM_SmoothPlanesBaseline)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_SegmentImage(benchmark::State& state) {
  const unsigned side = static_cast<unsigned>(state.range(0));
  auto img = photograph(side);
  Planes planes(*img);
  std::size_t regions = 0;
  for (auto _ : state) regions = segmentOnce(planes);
  state.counters["regions"] = static_cast<double>(regions);
  reportPixels(state, side);
}
BENCHMARK(BM_SegmentImage)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_ExtractSegmentSift(benchmark::State& state) {
  const unsigned side = static_cast<unsigned>(state.range(0));
  auto img = photograph(side);
  std::size_t records = 0;
  for (auto _ : state) records = describeOnce(*img);
  state.counters["records"] = static_cast<double>(records);
  reportPixels(state, side);
}
BENCHMARK(BM_ExtractSegmentSift)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

// CPU seconds of this thread: other processes on the machine do not count.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Both sizes timed in turn inside one run. growth = (seconds per pixel at 2048) /
// (seconds per pixel at 512); nlogn = the same ratio for a cost of n log n.
void BM_SegmentImageGrowth(benchmark::State& state) {
  auto small = photograph(512), large = photograph(2048);
  Planes smallPlanes(*small), largePlanes(*large);
  double smallSeconds = 0, largeSeconds = 0;
  for (auto _ : state) {
    double start = threadSeconds();
    benchmark::DoNotOptimize(segmentOnce(smallPlanes));
    smallSeconds += threadSeconds() - start;
    start = threadSeconds();
    benchmark::DoNotOptimize(segmentOnce(largePlanes));
    largeSeconds += threadSeconds() - start;
  }
  const double smallPixels = 512.0 * 512.0, largePixels = 2048.0 * 2048.0;
  state.counters["growth"] = (largeSeconds / largePixels) / (smallSeconds / smallPixels);
  state.counters["nlogn"] = std::log(largePixels) / std::log(smallPixels);
}
BENCHMARK(BM_SegmentImageGrowth)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
