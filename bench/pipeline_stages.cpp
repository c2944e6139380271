// Times the stages of the region pipeline on an image and a region file, region by
// region as the pipeline runs them: resampling into the normalised image, smoothing it,
// taking the patch, estimating orientations, the rotated patches with their photometric
// normalisation, the descriptor, and formatting the output text. Prints processor
// seconds per stage and the cost per normalised-image sample.
//   pipeline_stages IMAGE REGIONS [DESCRIPTOR_CODE] [FACTOR]
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <sstream>
#include <vector>

#include <regdesc/descriptors/affine_pipeline.h>
#include <regdesc/descriptors/descriptor_dispatch.h>
#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/image/affine_resampling.h>
#include <regdesc/image/image_content.h>
#include <regdesc/features/feature_text_file.h>

namespace {

// Counts processor time of the calling thread only, so waiting and other processes are left out.
// The clock's origin means nothing by itself; use differences between two calls.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Seconds add up over all regions. samples counts each resampled plane, smoothedSamples just those
// that were also smoothed, so each cost is divided by the work it covers.
struct Stages {
  double resampling = 0, smoothing = 0, patch = 0, orientation = 0, rotated = 0, descriptor = 0,
         writing = 0;
  unsigned long long samples = 0, smoothedSamples = 0;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace regdesc;
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s image regions [descriptor_code] [factor]\n", argv[0]);
    return 1;
  }
  // Base 0 lets the code be given in decimal, in hexadecimal with 0x, or in octal with a leading
  // 0: 16, 0x10 and 020 are the same.
  const unsigned code = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 0)) : DSIFT;
  const float factor = argc > 4 ? std::strtof(argv[4], nullptr) : 3.0f;
  FeatureList regions;
  std::ostringstream quiet;
  loadFeatures(argv[2], regions, 1, quiet);
  if (regions.empty()) return 1;
  ImageContent image(argv[1]);
  if (image.size == 0) return 1;
  image.toGRAY();
  image.char2float();
  initPatchMask(normalised_patch_side);
  ImageContent patch(normalised_patch_side, normalised_patch_side, "float", 0.0f);

  Stages t;
  double mark = cpuSeconds();
  // Charges everything since the previous lap to the given stage, then moves the mark. Each call
  // must therefore directly follow its stage, or that time lands in the next one named.
  auto lap = [&mark](double& stage) {
    const double now = cpuSeconds();
    stage += now - mark;
    mark = now;
  };
  std::ostringstream text;
  std::vector<float> plane, work;
  std::vector<float*> lines;
  for (FeatureDescriptor* region : regions) {
    const float s = region->getScale();
    const long long n = normalisedSide(s, factor);
    if (n < 0) continue;
    // Normalised-image samples per patch pixel. With factor 3, scale 10 and a patch 21 wide, 61 /
    // 21 gives about 2.9.
    const float step = static_cast<float>((2.0 * factor * s + 1) / patch.width);
    // As the pipeline does it: resampled rows, smoothed into columns, in reused memory.
    const std::size_t side = static_cast<std::size_t>(n);
    // The buffers only grow, so a smaller region uses just their front part and allocation soon
    // stops weighing on the timings.
    if (plane.size() < side * side) {
      plane.resize(side * side);
      work.resize(side * side);
    }
    if (lines.size() < side) lines.resize(side);
    // Rebuilt for every region, because the row stride is this region's side and a resize may have
    // moved the plane.
    for (std::size_t r = 0; r < side; ++r) lines[r] = plane.data() + r * side;
    const SourcePlane picture{image.floatGray, image.width, image.height};
    resampleAffine(picture, region->getX(), region->getY(),
                   {region->getMi11(), region->getMi12(), region->getMi21(), region->getMi22()},
                   lines.data(), n, n);
    t.samples += static_cast<unsigned long long>(n * n);
    lap(t.resampling);
    bool columns = false;
    // Smoothing runs only when the patch samples the plane coarsely enough, so the ratio passed
    // below is above 1.
    if (step > smoothing_step) {
      // The result replaces the plane but lies transposed, which the columns flag passes on to
      // every later read.
      deriche::smoothTransposed(plane.data(), static_cast<int>(n), static_cast<int>(n),
                                step / smoothing_step, work.data(), plane.data());
      t.smoothedSamples += static_cast<unsigned long long>(n * n);
      columns = true;
    }
    lap(t.smoothing);
    const SourcePlane normalised{lines.data(), n, n, columns};
    const float centre = static_cast<float>(n / 2), zoom = 1.0f / step;
    resampleAffine(normalised, centre, centre, rotationMatrix(zoom, zoom, 0.0f), patch.floatGray,
                   patch.width, patch.height);
    lap(t.patch);
    std::vector<float> angles;
    {
      ImageContent magnitude(patch.width, patch.width, "float", 0.0f);
      ImageContent orientation(patch.width, patch.width, "float", 0.0f);
      gradAngle(&patch, &magnitude, &orientation);
      computeHistAngle(&magnitude, &orientation, angles);
    }
    // A region without a dominant orientation still yields one descriptor, at angle 0.
    if (angles.empty()) angles.push_back(0.0f);
    lap(t.orientation);
    for (const float angle : angles) {
      // Radians to degrees with the sign turned: an angle of pi / 2 becomes -90.
      const float degrees = static_cast<float>((-180.0f * angle) / std::numbers::pi);
      // Overwrites the upright patch, which the orientation step has finished with. Each angle
      // samples the normalised plane afresh, so interpolation does not pile up.
      resampleAffine(normalised, centre, centre, rotationMatrix(zoom, zoom, degrees),
                     patch.floatGray, patch.width, patch.height);
      normalize(&patch, 0, 0, 0);
      lap(t.rotated);
      FeatureDescriptor record;
      record.copy(region);
      record.setAngle(angle);
      compDesc(&patch, &record, code);
      lap(t.descriptor);
      // The text stays in memory, so this stage measures formatting without any file output.
      record.writeCommon(text);
      lap(t.writing);
    }
  }
  const double total = t.resampling + t.smoothing + t.patch + t.orientation + t.rotated +
                       t.descriptor + t.writing;
  std::printf("regions %zu, normalised samples %llu (smoothed %llu)\n", regions.size(), t.samples,
              t.smoothedSamples);
  std::printf("seconds: resampling %.3f, smoothing %.3f, patch %.3f, orientation %.3f, "
              "rotated patches %.3f, descriptor %.3f, writing %.3f, total %.3f\n",
              t.resampling, t.smoothing, t.patch, t.orientation, t.rotated, t.descriptor,
              t.writing, total);
  std::printf("ns per normalised sample: resampling %.2f, smoothing %.2f\n",
              t.resampling * 1e9 / static_cast<double>(t.samples),
              t.smoothedSamples > 0 ? t.smoothing * 1e9 / static_cast<double>(t.smoothedSamples) : 0.0);
  // The list holds plain pointers, so its regions are freed here.
  for (FeatureDescriptor* r : regions) delete r;
  return 0;
}
