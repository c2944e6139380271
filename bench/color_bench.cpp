// The colour descriptors on 10,000 regions of the bundled colour photograph (the
// example's region shapes in turn at random centres, fixed seed, as make_regions.sh
// makes them): regions per second of colour SIFT, colour histograms and colour LBP,
// and the colour LBP's two counting roads against each other. The baseline is the
// classic road's work per region on the same regions: dominant orientations and one
// SIFT descriptor from whole-image gradients. Arguments of the LBP
// benchmarks: the regions' semi-axes divided by 1, 4 or 16, so windows of every size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include <regdesc/descriptors/color_histogram.h>
#include <regdesc/descriptors/color_lbp.h>
#include <regdesc/descriptors/color_sift.h>
#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/image/image_content.h>
#include <regdesc/support/params.h>
#include <regdesc/describing/region_sift.h>

namespace regdesc {
namespace {

constexpr int region_count = 10000;

struct Example {
  ImageContent colour{REGDESC_SOURCE_DIR "/examples/astronaut.png"};
  ImageContent grey{REGDESC_SOURCE_DIR "/examples/astronaut.png"};
  FeatureList shapes;
  Example() {
    colour.toCOLOR();
    grey.toGRAY();
    grey.char2float();
    loadFeatures(REGDESC_SOURCE_DIR "/examples/astronaut.regions", shapes, 1);
  }
  ~Example() { deleteDescriptors(shapes); }

  // region_count regions with the example's shapes, scales divided by shrink.
  FeatureList regions(float shrink) const {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> column(0.0f, static_cast<float>(colour.width));
    std::uniform_real_distribution<float> row(0.0f, static_cast<float>(colour.height));
    FeatureList list;
    for (int i = 0; i < region_count; ++i) {
      auto* record = new FeatureDescriptor();
      record->copy(shapes[static_cast<std::size_t>(i) % shapes.size()]);
      record->setX(column(random));
      record->setY(row(random));
      record->setScale(record->getScale() / shrink);
      list.push_back(record);
    }
    return list;
  }
};

Example& example() {
  static Example instance;
  return instance;
}

void BM_ClassicSiftBaseline(benchmark::State& state) {
  Example& e = example();
  FeatureList regions = e.regions(1.0f);
  ImageContent magnitude(e.grey.height, e.grey.width, "float", 0.0f);
  ImageContent orientation(e.grey.height, e.grey.width, "float", 0.0f);
  gradAngle(&e.grey, &magnitude, &orientation);
  std::vector<float> angles;
  float descriptor[sift_length];
  for (auto _ : state) {
    for (FeatureDescriptor* record : regions) {
      const RegionGeometry region = regionGeometry(*record);
      angles.clear();
      computeHistAngle(region.x, region.y, region.radius, &magnitude, &orientation, angles);
      std::fill_n(descriptor, sift_length, 0.0f);
      sampleRegionSift(descriptor, magnitude, orientation, region, angles.empty() ? 0.0f : angles[0]);
      normalizeFeature(descriptor, sift_length);
      benchmark::DoNotOptimize(descriptor[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * region_count);
  deleteDescriptors(regions);
}
BENCHMARK(BM_ClassicSiftBaseline)->Unit(benchmark::kMillisecond);

void BM_ColorSift(benchmark::State& state) {
  Example& e = example();
  FeatureList regions = e.regions(1.0f);
  for (auto _ : state) {
    for (FeatureDescriptor* record : regions) computeColorSift(&e.colour, record);
    benchmark::DoNotOptimize(regions.back()->vec);
  }
  state.SetItemsProcessed(state.iterations() * region_count);
  deleteDescriptors(regions);
}
BENCHMARK(BM_ColorSift)->Unit(benchmark::kMillisecond);

void BM_ColorHistogram(benchmark::State& state) {
  Example& e = example();
  FeatureList regions = e.regions(1.0f);
  for (FeatureDescriptor* record : regions) record->allocVec(color_hist_length);
  for (auto _ : state) {
    for (FeatureDescriptor* record : regions) computeColorDesc(&e.colour, record);
    benchmark::DoNotOptimize(regions.back()->vec);
  }
  state.SetItemsProcessed(state.iterations() * region_count);
  deleteDescriptors(regions);
}
BENCHMARK(BM_ColorHistogram)->Unit(benchmark::kMillisecond);

template <ClbpCounting counting>
void BM_ColorLbp(benchmark::State& state) {
  Example& e = example();
  FeatureList regions = e.regions(static_cast<float>(state.range(0)));
  Params params;
  params.put("feature_type.int", static_cast<double>(DCLBP));
  params.put("max_clbp_scale.float", 1e30);
  std::streambuf* console = std::cout.rdbuf();
  std::ostringstream sink;
  std::size_t added = 0;
  for (auto _ : state) {
    std::cout.rdbuf(sink.rdbuf());  // the progress lines are not timed output
    extractColorLBP(&e.colour, &e.grey, regions, &params, counting);
    std::cout.rdbuf(console);
    state.PauseTiming();
    added = regions.size() - region_count;
    for (std::size_t k = region_count; k < regions.size(); ++k) delete regions[k];
    regions.resize(region_count);
    sink.str("");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * region_count);
  state.counters["records"] = static_cast<double>(added);
  deleteDescriptors(regions);
}
BENCHMARK_TEMPLATE(BM_ColorLbp, ClbpCounting::direct)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ColorLbp, ClbpCounting::integral)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ColorLbp, ClbpCounting::automatic)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace regdesc
