// Throughput of the edge road: cannyEdges (the core, on precomputed gradients) and
// cannySegments on the bundled 512 x 512 photograph, on 1024 x 1024 and 2048 x 2048
// images tiled from it (mirrored, so the edge density stays that of the photograph),
// and on a 1024 x 1024 noise image whose tens of thousands of tiny edge classes would
// show a super-linear label merge. Reports MP/s; BM_*Linearity time the sizes in turn
// within one run and report each 4x-pixels step as a time ratio (4 is linear). When
// OpenCV is available, cv::Canny on the same gradients (16-bit, scaled by 16 together
// with the thresholds) runs single-threaded as the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/image/image_content.h>
#include <regdesc/edges/canny_edges.h>
#include <regdesc/segments/canny_segments.h>

#ifdef REGDESC_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using regdesc::ImageContent;

// The edges command's defaults.
constexpr float bench_low = 8.0f;
constexpr float bench_high = 24.0f;
constexpr float bench_scale = 1.0f;

// Inputs of the edge road for one image: Gaussian derivatives, magnitude, orientation.
struct Gradients {
  std::unique_ptr<ImageContent> dx, dy, mag, ori;
  unsigned width = 0, height = 0;
};

std::unique_ptr<ImageContent> photograph() {
  auto img = std::make_unique<ImageContent>(REGDESC_SOURCE_DIR "/examples/astronaut.png");
  img->toGRAY();
  img->char2float();
  return img;
}

// The photograph mirrored into a side x side image.
std::unique_ptr<ImageContent> tiled(unsigned side) {
  const auto source = photograph();
  auto img = std::make_unique<ImageContent>(side, side, "float");
  const unsigned w = source->width, h = source->height;
  for (unsigned r = 0; r < side; ++r) {
    const unsigned sr = (r / h) % 2 == 0 ? r % h : h - 1 - r % h;
    for (unsigned c = 0; c < side; ++c) {
      const unsigned sc = (c / w) % 2 == 0 ? c % w : w - 1 - c % w;
      img->floatGray[r][c] = source->floatGray[sr][sc];
    }
  }
  return img;
}

std::unique_ptr<ImageContent> noise(unsigned side) {
  auto img = std::make_unique<ImageContent>(side, side, "float");
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(0.0f, 255.0f);
  for (unsigned i = 0; i < img->size; ++i) img->floatGray[0][i] = value(random);
  return img;
}

// Image kinds, the benchmark argument.
enum Input : int { photo512 = 0, photo1024 = 1, photo2048 = 2, noise1024 = 3, noise512 = 4 };
constexpr int input_count = 5;

const Gradients& gradients(int input) {
  static Gradients cache[input_count];
  Gradients& g = cache[input];
  if (g.dx) return g;
  std::unique_ptr<ImageContent> img = input == photo512    ? photograph()
                                      : input == photo1024 ? tiled(1024)
                                      : input == photo2048 ? tiled(2048)
                                      : input == noise1024 ? noise(1024)
                                                           : noise(512);
  g.width = img->width;
  g.height = img->height;
  g.dx = std::make_unique<ImageContent>(g.height, g.width, "float");
  g.dy = std::make_unique<ImageContent>(g.height, g.width, "float");
  g.mag = std::make_unique<ImageContent>(g.height, g.width, "float");
  g.ori = std::make_unique<ImageContent>(g.height, g.width, "float");
  regdesc::deriche::dX(img.get(), g.dx.get(), bench_scale);
  regdesc::deriche::dY(img.get(), g.dy.get(), bench_scale);
  regdesc::gradAngle(g.dx.get(), g.dy.get(), g.mag.get(), g.ori.get());
  return g;
}

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// One cannyEdges core call; returns the label count.
int runCanny(const Gradients& g, ImageContent& out, ImageContent& labels) {
  out.set(0.0f);
  labels.set(0.0f);
  int nLabels = 0;
  regdesc::cannyEdges(g.dx.get(), g.dy.get(), g.mag.get(), &out, &labels, bench_low, bench_high,
                      nLabels);
  return nLabels;
}

std::size_t runSegments(const Gradients& g, ImageContent& out) {
  out.set(0.0f);
  std::vector<regdesc::FeatureDescriptor*> feats;
  regdesc::cannySegments(g.dx.get(), g.dy.get(), g.mag.get(), g.ori.get(), &out, feats, bench_low,
                         bench_high);
  const std::size_t count = feats.size();
  for (regdesc::FeatureDescriptor* f : feats) delete f;
  return count;
}

void reportPixels(benchmark::State& state, const Gradients& g) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(g.width) * g.height * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

// Clearing the two output images is part of every call a user makes; it is included.
void BM_CannyEdges(benchmark::State& state) {
  const Gradients& g = gradients(static_cast<int>(state.range(0)));
  ImageContent out(g.height, g.width, "float"), labels(g.height, g.width, "float");
  int nLabels = 0;
  for (auto _ : state) {
    nLabels = runCanny(g, out, labels);
    benchmark::ClobberMemory();
  }
  reportPixels(state, g);
  state.counters["labels"] = nLabels;
}
BENCHMARK(BM_CannyEdges)->Arg(photo512)->Arg(photo2048)->Arg(noise1024)->Unit(benchmark::kMillisecond);

void BM_CannySegments(benchmark::State& state) {
  const Gradients& g = gradients(static_cast<int>(state.range(0)));
  ImageContent out(g.height, g.width, "float");
  std::size_t records = 0;
  for (auto _ : state) {
    records = runSegments(g, out);
    benchmark::ClobberMemory();
  }
  reportPixels(state, g);
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_CannySegments)->Arg(photo512)->Arg(photo2048)->Arg(noise1024)->Unit(benchmark::kMillisecond);

// Every size timed in turn within one run, so that the machine's state hits them alike;
// the fastest time of each counts (other processes only ever add time). Each ratio is a
// 4x-pixels step (4 is linear); noise1024/photo1024 compares equal sizes of very
// different label counts.
template <typename Run>
void linearity(benchmark::State& state, Run run) {
  const int inputs[] = {photo512, photo1024, photo2048, noise512, noise1024};
  double fastest[5] = {1e30, 1e30, 1e30, 1e30, 1e30};
  for (int input : inputs) gradients(input);
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      const double start = threadSeconds();
      run(gradients(inputs[i]));
      fastest[i] = std::min(fastest[i], threadSeconds() - start);
    }
  }
  state.counters["t1024/t512"] = fastest[1] / fastest[0];
  state.counters["t2048/t1024"] = fastest[2] / fastest[1];
  state.counters["noise1024/noise512"] = fastest[4] / fastest[3];
  state.counters["noise/photo1024"] = fastest[4] / fastest[1];
}

// Output images of every input, allocated once: the timing is of the call.
ImageContent& outputImage(const Gradients& g, int slot) {
  static std::unique_ptr<ImageContent> images[2][input_count];
  const int input = static_cast<int>(&g - &gradients(photo512));
  auto& img = images[slot][input];
  if (!img) img = std::make_unique<ImageContent>(g.height, g.width, "float", 0.0f);
  return *img;
}

void BM_CannyEdgesLinearity(benchmark::State& state) {
  linearity(state, [](const Gradients& g) {
    benchmark::DoNotOptimize(runCanny(g, outputImage(g, 0), outputImage(g, 1)));
  });
}
BENCHMARK(BM_CannyEdgesLinearity)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CannySegmentsLinearity(benchmark::State& state) {
  linearity(state, [](const Gradients& g) { benchmark::DoNotOptimize(runSegments(g, outputImage(g, 0))); });
}
BENCHMARK(BM_CannySegmentsLinearity)->Unit(benchmark::kMillisecond)->MinTime(5.0);

#ifdef REGDESC_HAVE_OPENCV
constexpr float opencv_gradient_scale = 16.0f;  // keeps fractions of the float gradients

void BM_OpenCvCanny(benchmark::State& state) {
  cv::setNumThreads(1);
  const Gradients& g = gradients(static_cast<int>(state.range(0)));
  const int rows = static_cast<int>(g.height), cols = static_cast<int>(g.width);
  cv::Mat dx(rows, cols, CV_16SC1), dy(rows, cols, CV_16SC1), edges;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      dx.at<short>(r, c) = cv::saturate_cast<short>(g.dx->floatGray[r][c] * opencv_gradient_scale);
      dy.at<short>(r, c) = cv::saturate_cast<short>(g.dy->floatGray[r][c] * opencv_gradient_scale);
    }
  for (auto _ : state) {
    cv::Canny(dx, dy, edges, bench_low * opencv_gradient_scale, bench_high * opencv_gradient_scale,
              true);
    benchmark::DoNotOptimize(edges.data);
  }
  reportPixels(state, g);
}
BENCHMARK(BM_OpenCvCanny)->Arg(photo512)->Arg(photo2048)->Arg(noise1024)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
