// The affine region pipeline: normalisation of one region, the per-region descriptor
// records and the loop over a region list.
#include <regdesc/descriptors/affine_pipeline.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <regdesc/descriptors/descriptor_dispatch.h>
#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/image/affine_resampling.h>
#include <regdesc/support/angles.h>
#include <regdesc/support/ordered_groups.h>

namespace regdesc {

namespace {

constexpr unsigned progress_interval = 100;
constexpr float flat_patch_value = 128.0f;  // what normalize makes of a flat patch

// True for angles that give the region its orientation: strictly inside (-pi, pi),
// compared in double. The default angle_unset, and +-pi themselves, ask for estimation.
inline bool angleIsGiven(float angle) {
  const double a = angle;
  return -angle_pi < a && a < angle_pi;
}

inline bool finite(float v) { return std::isfinite(v); }

void warnSkipped(std::ostream& warnings, float x, float y, float s, const char* reason) {
  warnings << "warning: region at (" << x << ", " << y << ") scale " << s
            << " not normalised (" << reason << "); its descriptor is zeros" << std::endl;
}

// A record for region at angle whose descriptor is zeros of the length describe gives: the
// computation runs on a flat patch so that length and type come out as for any other
// record, then the values are cleared.
FeatureDescriptor* zeroRecord(ImageContent* patch, const MaskedPatchDescriber& describe,
                              FeatureDescriptor* region, float angle, const ImageContent& mask) {
  auto* record = new FeatureDescriptor();
  record->copy(region);
  record->setAngle(angle);
  if (patch != nullptr && patch->bufferType == BUF_FLOAT) {
    patch->set(flat_patch_value);
    describe(patch, record, mask);
  }
  if (record->vec != nullptr) {
    for (int i = 0; i < record->getSize(); ++i) record->vec[i] = 0.0f;
  }
  return record;
}

MaskedPatchDescriber dispatchFor(int code) {
  return [code](ImageContent* patch, FeatureDescriptor* record, const ImageContent& mask) {
    compDesc(patch, record, static_cast<unsigned>(code), mask);
  };
}

// A describer that reads the calling thread's patch_mask itself, in the masked form.
MaskedPatchDescriber ignoringMask(const PatchDescriber& describe) {
  return [&describe](ImageContent* patch, FeatureDescriptor* record, const ImageContent&) {
    describe(patch, record);
  };
}

}  // namespace

long long normalisedSide(float s, float factor) {
  if (!(finite(s) && s > 0 && finite(factor) && factor > 0)) return -1;
  const double radius = std::floor(static_cast<double>(factor) * normalised_region_margin * s);
  const double maxSide = std::sqrt(static_cast<double>(max_normalised_bytes) / sizeof(float));
  const double side = 2 * radius + 1;
  if (!(side <= maxSide)) return -1;
  return static_cast<long long>(side);
}

namespace {

// How one region is normalised: the side n of its normalised image, the step of the
// patch over it and the sampling matrix (shape matrix times the rotation by angle).
struct NormalisationPlan {
  long long n = 0;
  float step = 1.0f;
  AffineMatrix matrix{};
};

// Plans the normalisation of a region. A region that cannot be normalised gives false
// and its reason in problem.
bool planNormalisation(ImageContent* image, float x, float y, float s, float angle, float m11,
                       float m12, float m21, float m22, ImageContent* patch, float factor,
                       NormalisationPlan& plan, const char*& problem) {
  problem = nullptr;
  if (!(finite(x) && finite(y) && finite(m11) && finite(m12) && finite(m21) && finite(m22))) {
    problem = "non-finite position or shape";
    return false;
  }
  if (!(finite(s) && s > 0 && finite(factor) && factor > 0)) {
    problem = "scale or factor not positive";
    return false;
  }
  const double determinant = static_cast<double>(m11) * m22 - static_cast<double>(m12) * m21;
  if (!(std::fabs(determinant) > 0)) {
    problem = "degenerate ellipse";
    return false;
  }
  const long long n = normalisedSide(s, factor);
  if (n < 0) {
    problem = "normalised image too large";
    return false;
  }
  float c = 1.0f, t = 0.0f;
  if (angleIsGiven(angle)) {
    c = std::cos(angle);
    t = std::sin(-angle);
  }
  const float a11 = m11 * c - m12 * t, a12 = m11 * t + m12 * c;
  const float a21 = m21 * c - m22 * t, a22 = m21 * t + m22 * c;

  // A region none of whose samples reaches the image describes nothing of it.
  const double half = static_cast<double>(n / 2);
  const double reachX = half * (std::fabs(a11) + std::fabs(a12));
  const double reachY = half * (std::fabs(a21) + std::fabs(a22));
  if (x + reachX < 0 || x - reachX > image->width - 1.0 || y + reachY < 0 ||
      y - reachY > image->height - 1.0) {
    problem = "outside the image";
    return false;
  }
  plan.n = n;
  plan.step = static_cast<float>((2.0 * factor * s + 1) / patch->width);  // double, stored as float
  plan.matrix = {a11, a12, a21, a22};
  return true;
}

// planNormalisation with its one line printed for a region that cannot be normalised.
bool planNormalisation(ImageContent* image, float x, float y, float s, float angle, float m11,
                       float m12, float m21, float m22, ImageContent* patch, float factor,
                       NormalisationPlan& plan, std::ostream& warnings) {
  if (image == nullptr || image->bufferType != BUF_FLOAT || image->size == 0 ||
      patch == nullptr || patch->bufferType != BUF_FLOAT || patch->width == 0) {
    warnings << "normalizeAffine: needs a float image and a float patch" << std::endl;
    return false;
  }
  const char* problem = nullptr;
  if (planNormalisation(image, x, y, s, angle, m11, m12, m21, m22, patch, factor, plan, problem))
    return true;
  warnSkipped(warnings, x, y, s, problem);
  return false;
}

// Fills the patch from the normalised image at the patch's scale, rotated by degrees.
using PatchFiller = std::function<void(float degrees)>;

// The inner computation of a region on its normalised image, reached through fill.
// At most maxOrientations records when the orientations are estimated (0: every one).
void describeNormalised(const PatchFiller& fill, ImageContent* patch,
                        const MaskedPatchDescriber& describe, FeatureDescriptor* region,
                        std::vector<FeatureDescriptor*>& out, const ImageContent& mask,
                        std::size_t maxOrientations) {
  const float theta = region->getAngle();
  if (angleIsGiven(theta)) {
    normalize(patch, mask);
    auto* record = new FeatureDescriptor();
    record->copy(region);
    describe(patch, record, mask);
    out.push_back(record);
    return;
  }

  // The two gradient images of the patch's width x width, kept per thread and cleared
  // for every region.
  thread_local std::unique_ptr<ImageContent> magnitude, orientation;
  if (magnitude == nullptr || magnitude->width != patch->width) {
    magnitude = std::make_unique<ImageContent>(patch->width, patch->width, "float");
    orientation = std::make_unique<ImageContent>(patch->width, patch->width, "float");
  }
  magnitude->set(0.0f);
  orientation->set(0.0f);
  std::vector<float> angles;
  gradAngle(patch, magnitude.get(), orientation.get());
  computeHistAngle(magnitude.get(), orientation.get(), angles, mask);
  if (angles.empty()) angles.push_back(0.0f);
  if (maxOrientations > 0 && angles.size() > maxOrientations) angles.resize(maxOrientations);
  for (const float angle : angles) {
    // The product in float, the division by pi in double: both roundings are part of
    // the patch.
    const float degrees = static_cast<float>((-180.0f * angle) / angle_pi);
    fill(degrees);
    normalize(patch, mask);
    auto* record = new FeatureDescriptor();
    record->copy(region);
    record->setAngle(angle);
    describe(patch, record, mask);
    out.push_back(record);
  }
}

// Normalised images up to this many samples are built in working memory kept from
// region to region (two planes of it); larger ones take the allocating road, whose peak
// is one plane.
constexpr long long reused_plane_samples = 1LL << 20;

// Working memory of the region loop, per thread: the resampled plane (which receives
// the smoothed samples, column by column), the smoothing's intermediate plane, and the
// line pointers into them.
struct RegionWork {
  std::vector<float> plane, work;
  std::vector<float*> lines;
};

RegionWork& regionWork() {
  thread_local RegionWork w;
  return w;
}

// The region through working memory: the same samples as normalizeAffine's image and
// the same records as the inner computeAffineDescriptor on it.
void describeInWorkingMemory(ImageContent* image, ImageContent* patch, const NormalisationPlan& plan,
                             float x, float y, const MaskedPatchDescriber& describe,
                             FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                             const ImageContent& mask, std::size_t maxOrientations) {
  RegionWork& w = regionWork();
  const std::size_t n = static_cast<std::size_t>(plan.n);
  if (w.plane.size() < n * n) {
    w.plane.resize(n * n);
    w.work.resize(n * n);
  }
  if (w.lines.size() < n) w.lines.resize(n);
  float* plane = w.plane.data();
  for (std::size_t r = 0; r < n; ++r) w.lines[r] = plane + r * n;
  const SourcePlane picture{image->floatGray, image->width, image->height};
  resampleAffine(picture, x, y, plan.matrix, w.lines.data(), plan.n, plan.n);
  bool columnByColumn = false;
  if (plan.step > smoothing_step) {
    const int side = static_cast<int>(plan.n);
    deriche::smoothTransposed(plane, side, side, plan.step / smoothing_step, w.work.data(), plane);
    columnByColumn = true;  // line r now holds column r
  }
  const SourcePlane normalised{w.lines.data(), plan.n, plan.n, columnByColumn};
  const float centre = static_cast<float>(n / 2);
  const float zoom = 1.0f / plan.step;
  auto fill = [&](float degrees) {
    resampleAffine(normalised, centre, centre, rotationMatrix(zoom, zoom, degrees),
                   patch->floatGray, patch->width, patch->height);
  };
  fill(0.0f);
  describeNormalised(fill, patch, describe, region, out, mask, maxOrientations);
}

// normalizeAffine for a region already planned: a new normalised image, the patch and
// the step.
ImageContent* normaliseAsPlanned(ImageContent* image, float x, float y,
                                 const NormalisationPlan& plan, ImageContent* patch, float& step) {
  const unsigned side = static_cast<unsigned>(plan.n);
  auto* normalised = new ImageContent(side, side, "float");
  const AffineMatrix& a = plan.matrix;
  normalised->interpolate(image, x, y, a.a11, a.a12, a.a21, a.a22);
  if (plan.step > smoothing_step) {
    // In place: the recursive filter gives the same samples as through a temporary
    // image, with half the memory.
    deriche::smooth(normalised, normalised, plan.step / smoothing_step);
  }
  const float centre = static_cast<float>(side / 2);
  const float zoom = 1.0f / plan.step;
  patch->interpolate(normalised, centre, centre, zoom, zoom, 0.0f);
  step = plan.step;
  return normalised;
}

// The inner computeAffineDescriptor: the region's records from its normalised image (null:
// one record of zeros), at most maxOrientations of them (0: every orientation).
void describeNormalisedImage(ImageContent* normalised, ImageContent* patch, float step,
                             const MaskedPatchDescriber& describe, FeatureDescriptor* region,
                             std::vector<FeatureDescriptor*>& out, const ImageContent& mask,
                             std::size_t maxOrientations = 0) {
  if (region == nullptr) return;
  const float theta = region->getAngle();
  if (normalised == nullptr || patch == nullptr || patch->bufferType != BUF_FLOAT) {
    out.push_back(zeroRecord(patch, describe, region, angleIsGiven(theta) ? theta : 0.0f, mask));
    return;
  }
  const float centreX = static_cast<float>(normalised->width / 2);
  const float centreY = static_cast<float>(normalised->height / 2);
  const float zoom = 1.0f / step;
  describeNormalised(
      [&](float degrees) {
        patch->interpolate(normalised, centreX, centreY, zoom, zoom, degrees);
      },
      patch, describe, region, out, mask, maxOrientations);
}

// A region whose plan is made: described in working memory, or through an image of its
// own when it is large. planned false: one zero record.
void describePlanned(ImageContent* image, ImageContent* patch, const MaskedPatchDescriber& describe,
                     FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                     bool planned, const NormalisationPlan& plan, const ImageContent& mask,
                     std::size_t maxOrientations) {
  const float x = region->getX(), y = region->getY();
  if (planned && plan.n * plan.n <= reused_plane_samples) {
    describeInWorkingMemory(image, patch, plan, x, y, describe, region, out, mask, maxOrientations);
    return;
  }
  // Large regions get an image of their own; unplannable ones get zero records.
  float step = 1.0f;
  ImageContent* normalised = planned ? normaliseAsPlanned(image, x, y, plan, patch, step) : nullptr;
  describeNormalisedImage(normalised, patch, step, describe, region, out, mask, maxOrientations);
  delete normalised;
}

// The outer computeAffineDescriptor with its warning lines sent to warnings.
void describeRegion(ImageContent* image, ImageContent* patch, const MaskedPatchDescriber& describe,
                    FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out, float factor,
                    std::ostream& warnings, const ImageContent& mask) {
  if (region == nullptr) return;
  NormalisationPlan plan;
  const bool planned =
      planNormalisation(image, region->getX(), region->getY(), region->getScale(),
                        region->getAngle(), region->getMi11(), region->getMi12(),
                        region->getMi21(), region->getMi22(), patch, factor, plan, warnings);
  describePlanned(image, patch, describe, region, out, planned, plan, mask, 0);
}

}  // namespace

ImageContent* normalizeAffine(ImageContent* image, float x, float y, float s, float angle,
                              float m11, float m12, float m21, float m22, float& step,
                              ImageContent* patch, float factor) {
  NormalisationPlan plan;
  if (!planNormalisation(image, x, y, s, angle, m11, m12, m21, m22, patch, factor, plan,
                         std::cerr))
    return nullptr;
  return normaliseAsPlanned(image, x, y, plan, patch, step);
}

void computeAffineDescriptor(ImageContent* image, ImageContent* patch, int code,
                             FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                             float factor, const ImageContent& mask) {
  describeRegion(image, patch, dispatchFor(code), region, out, factor, std::cerr, mask);
}

void computeAffineDescriptor(ImageContent* image, ImageContent* patch, int code,
                             FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                             float factor) {
  computeAffineDescriptor(image, patch, code, region, out, factor, *patch_mask);
}

void computeAffineDescriptor(ImageContent* image, ImageContent* patch,
                             const PatchDescriber& describe, FeatureDescriptor* region,
                             std::vector<FeatureDescriptor*>& out, float factor) {
  describeRegion(image, patch, ignoringMask(describe), region, out, factor, std::cerr,
                 *patch_mask);
}

void computeAffineDescriptor(ImageContent* normalised, ImageContent* patch, float step, int code,
                             FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                             const ImageContent& mask) {
  describeNormalisedImage(normalised, patch, step, dispatchFor(code), region, out, mask);
}

void computeAffineDescriptor(ImageContent* normalised, ImageContent* patch, float step, int code,
                             FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out) {
  computeAffineDescriptor(normalised, patch, step, code, region, out, *patch_mask);
}

void computeAffineDescriptor(ImageContent* normalised, ImageContent* patch, float step,
                             const PatchDescriber& describe, FeatureDescriptor* region,
                             std::vector<FeatureDescriptor*>& out) {
  describeNormalisedImage(normalised, patch, step, ignoringMask(describe), region, out,
                          *patch_mask);
}

bool describeAffineRegion(ImageContent* image, ImageContent* patch, const PatchDescriber& describe,
                          FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                          float factor, std::size_t maxOrientations, const char*& problem) {
  problem = nullptr;
  if (region == nullptr) return false;
  NormalisationPlan plan;
  bool planned = false;
  if (image == nullptr || image->bufferType != BUF_FLOAT || image->size == 0 ||
      patch == nullptr || patch->bufferType != BUF_FLOAT || patch->width == 0) {
    problem = "needs a float image and a float patch";
  } else {
    planned = planNormalisation(image, region->getX(), region->getY(), region->getScale(),
                                region->getAngle(), region->getMi11(), region->getMi12(),
                                region->getMi21(), region->getMi22(), patch, factor, plan,
                                problem);
  }
  describePlanned(image, patch, ignoringMask(describe), region, out, planned, plan, *patch_mask,
                  maxOrientations);
  return planned;
}

namespace {

// What one group of consecutive regions gave, kept until the groups before it are done.
struct GroupRecords {
  std::vector<FeatureDescriptor*> records;
  std::vector<std::size_t> regionOfRecord;
  std::string warnings;
};

// Regions a thread takes at a time: small enough to share out unequal regions evenly.
constexpr std::size_t regions_per_group = 16;

// The region loop. With a mask, every region on every thread is weighted by it; without
// one, each thread (the calling one and every worker) refills its own patch_mask with
// initPatchMask(21) and uses that.
void describeRegions(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                     const MaskedPatchDescriber& describe, float factor,
                     std::vector<std::size_t>* regionOfRecord, std::ostream& progress, int threads,
                     std::ostream& warnings, const ImageContent* givenMask) {
  const auto threadMask = [givenMask]() -> const ImageContent& {
    if (givenMask != nullptr) return *givenMask;
    initPatchMask(normalised_patch_side);
    return *patch_mask;
  };
  threadMask();  // the calling thread's mask is set up even when there is no region
  std::vector<GroupRecords> groups(groupCount(regions.size(), regions_per_group));
  // The warnings and progress text of each group, in region order: one thread writes
  // a region's warning as the region is done, before that region's progress text.
  runGroupsInOrder(
      threads, regions.size(), regions_per_group,
      [&](std::size_t g, std::size_t first, std::size_t last) {
        // Every thread has a patch mask of its own: set it up as on the calling thread.
        const ImageContent& mask = threadMask();
        ImageContent patch(normalised_patch_side, normalised_patch_side, "float", 0.0f);
        GroupRecords& group = groups[g];
        std::ostringstream groupWarnings;
        for (std::size_t i = first; i < last; ++i) {
          describeRegion(image, &patch, describe, regions[i], group.records, factor,
                         groupWarnings, mask);
          group.regionOfRecord.resize(group.records.size(), i);
        }
        group.warnings = groupWarnings.str();
      },
      [&](std::size_t g, std::size_t first, std::size_t last) {
        warnings << groups[g].warnings << std::flush;
        for (std::size_t i = first; i < last; ++i) {
          if (i % progress_interval == 0)
            progress << "\rdescriptor " << i << " of " << regions.size() << "    " << std::flush;
        }
      });
  std::vector<FeatureDescriptor*> result;
  result.reserve(regions.size());
  if (regionOfRecord != nullptr) regionOfRecord->clear();
  for (GroupRecords& group : groups) {
    result.insert(result.end(), group.records.begin(), group.records.end());
    if (regionOfRecord != nullptr)
      regionOfRecord->insert(regionOfRecord->end(), group.regionOfRecord.begin(),
                             group.regionOfRecord.end());
  }
  regions = std::move(result);
  progress << regions.size() << std::endl;
}

}  // namespace

void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              int code, float factor) {
  describeRegions(image, regions, dispatchFor(code), factor, nullptr, std::cout, 1, std::cerr,
                  nullptr);
}

void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              int code, float factor, const ImageContent& mask) {
  describeRegions(image, regions, dispatchFor(code), factor, nullptr, std::cout, 1, std::cerr,
                  &mask);
}

void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              const PatchDescriber& describe, float factor,
                              std::vector<std::size_t>* regionOfRecord, std::ostream& progress) {
  describeRegions(image, regions, ignoringMask(describe), factor, regionOfRecord, progress, 1,
                  std::cerr, nullptr);
}

void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              const PatchDescriber& describe, float factor,
                              std::vector<std::size_t>* regionOfRecord, std::ostream& progress,
                              int threads, std::ostream& warnings) {
  describeRegions(image, regions, ignoringMask(describe), factor, regionOfRecord, progress,
                  threads, warnings, nullptr);
}

void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              const MaskedPatchDescriber& describe, const ImageContent& mask,
                              float factor, std::vector<std::size_t>* regionOfRecord,
                              std::ostream& progress, int threads, std::ostream& warnings) {
  describeRegions(image, regions, describe, factor, regionOfRecord, progress, threads, warnings,
                  &mask);
}

void computeDescriptor(ImageContent* dx, ImageContent* dy, unsigned code,
                       FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                       int noRotation) {
  computeDescriptor(dx, dy, code, region, out, noRotation, *patch_mask);
}

void computeDescriptor(ImageContent* dx, ImageContent* dy, unsigned code,
                       FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                       int noRotation, const ImageContent& mask) {
  if (region == nullptr || dx == nullptr || dx->bufferType != BUF_FLOAT) return;
  ImageContent magnitude(dx->height, dx->width, "float", 0.0f);
  ImageContent orientation(dx->height, dx->width, "float", 0.0f);
  gradAngle(dx, dy, &magnitude, &orientation);
  std::vector<float> angles;
  if (noRotation != 0) {
    angles.push_back(0.0f);
  } else {
    computeHistAngle(&magnitude, &orientation, angles, mask);
  }
  for (const float angle : angles) {
    auto* record = new FeatureDescriptor();
    record->copy(region);
    record->setAngle(angle);
    compDesc(dx, dy, &magnitude, &orientation, record, code, mask);
    out.push_back(record);
  }
}

}  // namespace regdesc
