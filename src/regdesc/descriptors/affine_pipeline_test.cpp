/*
 * Checks the steps that turn a region of a grey image into a 21 x 21 patch and then into
 * descriptor records, by comparing the results with the same steps written out or with another
 * form of the same call. The fixture supplies a textured image and owns the input regions, while
 * the records that a call puts into a list belong to the test, which frees them with
 * deleteDescriptors. The process-wide patch_mask is shared state: tests fill it before calls that
 * read it, and the fixture sets it back to ones afterwards. Console output is captured, either to
 * be compared or to keep the test log quiet.
 */
#include <regdesc/descriptors/affine_pipeline.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/descriptors/descriptor_dispatch.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/testing/test_images.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/support/simd_level.h>
#include <regdesc/testing/scoped_simd_level.h>

namespace regdesc {
namespace {

using test::fillImage;
using test::pattern;
using test::sameImages;

// Adapts compDesc to the callback form of computeAffineDescriptors. The code is captured by value,
// so the returned describer stays usable after this function has returned.
MaskedPatchDescriber dispatchFor(unsigned code) {
  return [code](ImageContent* patch, FeatureDescriptor* record, const ImageContent& mask) {
    compDesc(patch, record, code, mask);
  };
}

// A 120 x 160 textured image and regions on it: enough structure for orientations.
class AffinePipelineTest : public ::testing::Test {
 protected:
  // The image has 120 rows and 160 columns, so the region centre (80, 60) used by many tests is
  // its middle. Integer division by 3 makes the pattern constant over 3 x 3 blocks, and the sine
  // adds a slow variation on top.
  void SetUp() override {
    image_ = std::make_unique<ImageContent>(120, 160, "float");
    fillImage(*image_, [](int r, int c) {
      return 0.5f * pattern(r / 3, c / 3) + 40.0f * std::sin(0.2f * c + 0.1f * r) + 60.0f;
    });
  }
  // The pipeline refills the process-wide mask; later tests expect the start-up ones.
  void TearDown() override { patch_mask->set(1.0f); }
  // Frees the input regions made by region(). This is a second set of records beside those the
  // tests free themselves, so a pipeline call must leave new records in a list and not the input
  // pointers, or they would be deleted twice.
  ~AffinePipelineTest() override { deleteDescriptors(owned_); }

  // Makes a region with the identity matrix, that is a circular one, and registers it in owned_ so
  // that the caller must not delete it. Without an angle argument the region asks for its
  // orientation to be estimated, which can yield more than one record; a given angle inside (-pi,
  // pi) yields exactly one.
  FeatureDescriptor* region(float x, float y, float s, float angle = angle_unset) {
    auto* record = new FeatureDescriptor(x, y, s, 0);
    record->setMi(1, 0, 0, 1);
    record->setAngle(angle);
    owned_.push_back(record);
    return record;
  }

  std::unique_ptr<ImageContent> image_;
  // Inputs only: a record produced by the pipeline must not be added here, since the tests delete
  // those themselves.
  FeatureList owned_;
};

// Expected geometry for one scale: the side of the normalised image, the step from patch pixels to
// its pixels, and whether it is smoothed before the patch is sampled.
struct SideCase {
  const char* name;
  float s;
  long long side;
  float step;
  bool smoothed;
};

// The two scales lie on either side of a step of 1. At s = 2 the step is 13 / 21 = 0.62 and the
// patch is sampled from the unsmoothed image; at s = 10 it is 61 / 21 = 2.90, and smoothing comes
// first.
TEST_F(AffinePipelineTest, NormalizeAffineSideStepAndSmoothing) {
  const SideCase cases[] = {
      {"s2", 2.0f, 17, static_cast<float>(13.0 / 21), false},
      {"s10", 10.0f, 85, static_cast<float>(61.0 / 21), true},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalisedSide(c.s, 3.0f), c.side);
    ImageContent patch(21, 21, "float", 0.0f);
    // A value no case expects, so the comparison below fails unless normalizeAffine writes the
    // step.
    float step = -1;
    std::unique_ptr<ImageContent> normalised(normalizeAffine(
        image_.get(), 80.0f, 60.0f, c.s, angle_unset, 1, 0, 0, 1, step, &patch, 3.0f));
    ASSERT_NE(normalised, nullptr);
    EXPECT_EQ(normalised->width, static_cast<unsigned>(c.side));
    EXPECT_EQ(normalised->height, static_cast<unsigned>(c.side));
    EXPECT_EQ(step, c.step);

    // The same steps written out: resampling, smoothing at step / 1.3, then the patch.
    ImageContent expected(c.side, c.side, "float");
    expected.interpolate(image_.get(), 80.0f, 60.0f, 1, 0, 0, 1);
    if (c.smoothed) {
      ImageContent smoothed(c.side, c.side, "float");
      // Smoothing goes into a second image and is copied back, so the patch below is sampled from
      // the smoothed values. For s = 10 the width is 2.905 / 1.3 = 2.23.
      deriche::smooth(&expected, &smoothed, c.step / 1.3f);
      expected.set(&smoothed);
    }
    EXPECT_TRUE(sameImages(*normalised, expected));
    ImageContent expectedPatch(21, 21, "float");
    // Integer division gives the middle sample of an odd side: 17 / 2 = 8 and 85 / 2 = 42.
    const float centre = static_cast<float>(c.side / 2);
    expectedPatch.interpolate(&expected, centre, centre, 1 / c.step, 1 / c.step, 0);
    EXPECT_TRUE(sameImages(patch, expectedPatch));
  }
}

TEST_F(AffinePipelineTest, NormalizeAffineRotatesByAGivenAngle) {
  // A quarter turn of a circular region: the sampling matrix is the rotation itself.
  ImageContent patch(21, 21, "float", 0.0f);
  float step = 0;
  const float angle = static_cast<float>(std::numbers::pi / 2);
  std::unique_ptr<ImageContent> normalised(normalizeAffine(image_.get(), 80, 60, 2, angle, 1, 0,
                                                           0, 1, step, &patch, 3.0f));
  ASSERT_NE(normalised, nullptr);
  // For a quarter turn c is about 0 and t is -1, so the matrix (c, t, -t, c) is close to (0, -1,
  // 1, 0). The sine is taken of the negated angle, which fixes the direction of the turn; swapping
  // the signs would sample the image turned the other way.
  const float c = std::cos(angle), t = std::sin(-angle);
  ImageContent expected(17, 17, "float");
  expected.interpolate(image_.get(), 80, 60, c, t, -t, c);
  EXPECT_TRUE(sameImages(*normalised, expected));
}

// A region that normalizeAffine must refuse, because of its centre, its scale or its matrix. The
// singular case, for example, has the determinant 1 * 4 - 2 * 2 = 0.
struct UnusableCase {
  const char* name;
  float x, y, s;
  float m11, m12, m21, m22;
};

TEST_F(AffinePipelineTest, UnusableRegionsGiveNullAndLeaveThePatch) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const UnusableCase cases[] = {
      {"huge", 80, 60, 1e6f, 1, 0, 0, 1},        {"infinite_scale", 80, 60, inf, 1, 0, 0, 1},
      {"zero_scale", 80, 60, 0, 1, 0, 0, 1},     {"negative_scale", 80, 60, -3, 1, 0, 0, 1},
      {"nan_x", nan, 60, 5, 1, 0, 0, 1},         {"nan_matrix", 80, 60, 5, nan, 0, 0, 1},
      {"singular", 80, 60, 5, 1, 2, 2, 4},       {"far_outside", -1e5f, 60, 5, 1, 0, 0, 1},
      {"far_below", 80, 1e9f, 5, 1, 0, 0, 1},
  };
  for (const UnusableCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The patch value 7 and the step 42 are markers: finding them unchanged after the call shows
    // that a refused region writes to neither output.
    ImageContent patch(21, 21, "float", 7.0f);
    float step = 42;
    ::testing::internal::CaptureStderr();
    ImageContent* normalised = normalizeAffine(image_.get(), c.x, c.y, c.s, angle_unset, c.m11,
                                               c.m12, c.m21, c.m22, step, &patch, 3.0f);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(normalised, nullptr);
    // Deleting null does nothing. The line matters when the expectation above fails, because
    // EXPECT_EQ lets the test go on and the image would otherwise leak.
    delete normalised;
    EXPECT_EQ(step, 42);
    EXPECT_EQ(patch.floatGray[10][10], 7.0f);
    // One newline means one warning line for a refused region, so a caller can count the warnings
    // to count the regions lost.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  }
}

// Scale 1365 is still accepted and 1400 is refused with -1, so the limit lies between them. A
// factor that is not a number is refused in the same way.
TEST(NormalisedSide, BoundsTheMemoryOfOneRegion) {
  const long long largest = normalisedSide(1365.0f, 3.0f);
  ASSERT_GT(largest, 0);
  // The cast applies to the first factor, so the whole product is formed in double and cannot
  // overflow an integer type.
  EXPECT_LE(static_cast<double>(largest) * largest * sizeof(float),
            static_cast<double>(max_normalised_bytes));
  EXPECT_EQ(normalisedSide(1400.0f, 3.0f), -1);
  EXPECT_EQ(normalisedSide(2.0f, std::numeric_limits<float>::quiet_NaN()), -1);
}

// 3.1 lies just below pi = 3.14159, so it counts as given and is neither estimated nor altered.
TEST_F(AffinePipelineTest, GivenAngleGivesOneRecordAtThatAngle) {
  FeatureList out;
  ImageContent patch(21, 21, "float", 0.0f);
  // Must come before both computations, so that the pipeline and the direct computeSift call work
  // with the same mask.
  initPatchMask(21);
  FeatureDescriptor* given = region(80, 60, 6, 3.1f);
  computeAffineDescriptor(image_.get(), &patch, DSIFT, given, out, 3.0f);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->getAngle(), 3.1f);
  EXPECT_EQ(out[0]->getSize(), sift_length);

  // The descriptor is computeSift on the normalised patch rotated by the angle.
  float step = 0;
  ImageContent expectedPatch(21, 21, "float", 0.0f);
  std::unique_ptr<ImageContent> normalised(
      normalizeAffine(image_.get(), 80, 60, 6, 3.1f, 1, 0, 0, 1, step, &expectedPatch, 3.0f));
  // The patch from normalizeAffine still has raw grey values, so it needs this step before
  // computeSift to match what the pipeline describes.
  normalize(&expectedPatch, 0, 0, 0);
  FeatureDescriptor expected;
  computeSift(&expectedPatch, &expected);
  // Exact equality is intended: both sides run the same operations in the same order, so no
  // tolerance is needed.
  for (int i = 0; i < sift_length; ++i) ASSERT_EQ(out[0]->vec[i], expected.vec[i]) << i;
  deleteDescriptors(out);
}

TEST_F(AffinePipelineTest, AnglesOutsideTheOpenIntervalAreEstimated) {
  const float pi = static_cast<float>(std::numbers::pi);
  initPatchMask(21);
  // Both ends of the interval count as unset, just like angle_unset itself; a record with an angle
  // of exactly pi therefore has its orientation estimated again.
  for (const float angle : {pi, -pi, angle_unset}) {
    SCOPED_TRACE(angle);
    FeatureList out;
    ImageContent patch(21, 21, "float", 0.0f);
    computeAffineDescriptor(image_.get(), &patch, DSIFT, region(80, 60, 6, angle), out, 3.0f);
    ASSERT_GE(out.size(), 1u);
    for (FeatureDescriptor* record : out) {
      // The small tolerance allows for float rounding at the lower end of the range.
      EXPECT_GT(record->getAngle(), -pi - 1e-6f);
      EXPECT_LE(record->getAngle(), pi);
      EXPECT_EQ(record->getSize(), sift_length);
    }
    // Each record equals the pipeline run again with its estimated angle given.
    FeatureList again;
    computeAffineDescriptor(image_.get(), &patch, DSIFT,
                            region(80, 60, 6, out[0]->getAngle()), again, 3.0f);
    ASSERT_EQ(again.size(), 1u);
    // Only the resampling path differs (rotation in the normalised image or in the
    // patch): the two descriptors point the same way.
    double dot = 0, a2 = 0, b2 = 0;
    for (int i = 0; i < sift_length; ++i) {
      dot += out[0]->vec[i] * again[0]->vec[i];
      a2 += out[0]->vec[i] * out[0]->vec[i];
      b2 += again[0]->vec[i] * again[0]->vec[i];
    }
    // This is the cosine of the angle between the two vectors, so the bound of 0.9 allows them to
    // be about 26 degrees apart. Dividing by both lengths makes the check independent of their
    // scale.
    EXPECT_GT(dot / std::sqrt(a2 * b2), 0.9);
    deleteDescriptors(out);
    deleteDescriptors(again);
  }
}

// The angle is unset and a flat image has no gradient to estimate it from, yet the region must not
// be lost: it comes back once with angle 0. This differs from computeDescriptor, which gives no
// record at all for zero derivative images, as a test further down checks.
TEST_F(AffinePipelineTest, FlatImageWithoutOrientationGivesOneUprightRecord) {
  ImageContent flat(50, 50, "float", 90.0f);
  FeatureList out;
  ImageContent patch(21, 21, "float", 0.0f);
  initPatchMask(21);
  computeAffineDescriptor(&flat, &patch, DSIFT, region(25, 25, 4), out, 3.0f);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->getAngle(), 0.0f);
  deleteDescriptors(out);
}

// A flat image is described like every other flat image, whatever its grey value, by
// every descriptor of the pipeline: its normalised patch is 128 everywhere. (Values
// whose float mean over the patch is not exact, such as 0.1 or 200.3, once gave
// patches of 178 or 78 everywhere.)
TEST_F(AffinePipelineTest, FlatImagesOfAnyValueGiveTheSameDescriptors) {
  const unsigned codes[] = {DSIFT, DMOM, DKOEN, DJLA, DCC, DSPIN, DSHAPE, DPCA};
  const float values[] = {128.0f, 0.1f, 37.0120621f, 200.3f, 1e6f, -5.0f};
  for (const unsigned code : codes) {
    SCOPED_TRACE(code);
    std::vector<float> reference;
    for (const float value : values) {
      SCOPED_TRACE(value);
      ImageContent flat(50, 50, "float", value);
      ImageContent patch(21, 21, "float", 0.0f);
      initPatchMask(21);
      FeatureList out;
      ::testing::internal::CaptureStdout();
      // The given angle 0.5 skips the estimation, so one record comes back for each descriptor
      // code and the vectors can be compared directly.
      computeAffineDescriptor(&flat, &patch, static_cast<int>(code), region(25, 25, 4, 0.5f), out, 3.0f);
      ::testing::internal::GetCapturedStdout();
      ASSERT_EQ(out.size(), 1u);
      // Indexing row 0 up to patch.size walks through the whole patch, which relies on the rows
      // lying one after another in memory.
      for (unsigned i = 0; i < patch.size; ++i) ASSERT_EQ(patch.floatGray[0][i], 128.0f) << i;
      const std::vector<float> described(out[0]->vec, out[0]->vec + out[0]->getSize());
      // The first value, 128, sets the reference for this code and compares equal to itself; the
      // other five values must then reproduce it exactly.
      if (reference.empty()) reference = described;
      EXPECT_EQ(described, reference);
      deleteDescriptors(out);
    }
  }
}

// One line of output must remain for each input region, so that results can be matched to regions
// by position. Regions 1, 2 and 3 are unusable through their scale, a centre that is not a number
// and a centre far outside. The usable ones have a given angle and so yield a single record, which
// keeps the count at five.
TEST_F(AffinePipelineTest, UnusableRegionsKeepTheirLinesWithZeros) {
  FeatureList regions = {region(80, 60, 6, 0.5f), region(80, 60, 1e7f, 0.5f),
                         region(std::numeric_limits<float>::quiet_NaN(), 60, 6),
                         region(-1e6f, 60, 6, 0.5f), region(40, 30, 5, 0.5f)};
  // The same starting type on a usable and an unusable region lets the types of their results be
  // compared below.
  regions[0]->setType(DHESSIAN);
  regions[1]->setType(DHESSIAN);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  computeAffineDescriptors(image_.get(), regions, DSIFT, 3.0f);
  ::testing::internal::GetCapturedStdout();
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 3) << warnings;
  ASSERT_EQ(regions.size(), 5u);
  const bool zeros[] = {false, true, true, true, false};
  for (std::size_t k = 0; k < regions.size(); ++k) {
    SCOPED_TRACE(k);
    FeatureDescriptor* record = regions[k];
    ASSERT_EQ(record->getSize(), sift_length);
    float sum = 0;
    for (int i = 0; i < sift_length; ++i) sum += record->vec[i];
    // A sum that is not a number compares unequal to 0, so an unusable region whose vector held
    // such values would fail here too.
    EXPECT_EQ(sum == 0, zeros[k]);
  }
  // Zeros carry the descriptor's type like any other record.
  EXPECT_EQ(regions[1]->getType(), regions[0]->getType());
  EXPECT_EQ(regions[2]->getAngle(), 0.0f);  // unset angle, nothing estimated
  EXPECT_EQ(regions[3]->getAngle(), 0.5f);
  deleteDescriptors(regions);
}

// With a given angle there is one record per region, so 250 regions give 250 records. Progress is
// written at indices 0, 100 and 200, with a carriage return so that each message overwrites the
// one before, and the count ends the line.
TEST_F(AffinePipelineTest, ProgressEveryHundredRegionsThenTheCount) {
  FeatureList regions;
  // The centres run over x = 40..119 and y = 30..89, well inside the 160 x 120 image.
  for (int i = 0; i < 250; ++i) regions.push_back(region(40 + i % 80, 30 + i % 60, 3, 0.25f));
  ::testing::internal::CaptureStdout();
  computeAffineDescriptors(image_.get(), regions, DSIFT, 3.0f);
  const std::string progress = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(progress,
            "\rdescriptor 0 of 250    \rdescriptor 100 of 250    \rdescriptor 200 of 250    250\n");
  ASSERT_EQ(regions.size(), 250u);
  for (FeatureDescriptor* record : regions) EXPECT_EQ(record->getAngle(), 0.25f);
  deleteDescriptors(regions);
}

TEST_F(AffinePipelineTest, PipelineRefillsThePatchMask) {
  // Fills the mask for another size first, so the values below can only appear if the pipeline
  // fills it again for its own patch.
  initPatchMask(5);
  FeatureList regions = {region(80, 60, 4, 0)};
  ::testing::internal::CaptureStdout();
  computeAffineDescriptors(image_.get(), regions, DSIFT, 3.0f);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(patch_mask->floatGray[10][10], 1.0f);
  // Nine columns from the centre the squared distance is 81, giving exp(-0.9) = 0.407, against 1
  // at the centre itself.
  EXPECT_EQ(patch_mask->floatGray[10][19], std::exp(-81.0f / 90.0f));
  deleteDescriptors(regions);
}

// A last argument of 1 switches rotation off: the region's own angle of 1.0 is ignored, and the
// record comes out upright although the derivative images do have gradients.
TEST(ComputeDescriptor, NoRotationGivesOneUprightRecord) {
  ImageContent dx(21, 21, "float"), dy(21, 21, "float");
  fillImage(dx, [](int r, int c) { return static_cast<float>(r + 2 * c); });
  fillImage(dy, [](int r, int c) { return static_cast<float>(c - r); });
  FeatureDescriptor region(5, 5, 3, 0);
  region.setAngle(1.0f);
  FeatureList out;
  computeDescriptor(&dx, &dy, DSIFT, &region, out, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->getAngle(), 0.0f);
  EXPECT_EQ(out[0]->getSize(), sift_length);
  deleteDescriptors(out);
}

// With rotation on and zero gradients there is no orientation to describe, so the list stays
// empty; a caller that needs a record for the region must add it itself.
TEST(ComputeDescriptor, NoDominantOrientationGivesNoRecord) {
  ImageContent dx(21, 21, "float", 0.0f), dy(21, 21, "float", 0.0f);
  FeatureDescriptor region(5, 5, 3, 0);
  FeatureList out;
  computeDescriptor(&dx, &dy, DSIFT, &region, out, 0);
  EXPECT_TRUE(out.empty());
}


// The region loop builds small normalised images in reused working memory (smoothed
// into a column-by-column plane) and large ones through normalizeAffine. Both must give
// exactly the records of normalizeAffine followed by the inner computation, whatever
// the shape, angle, scale (smoothed or not) and position, at every vector level.
TEST_F(AffinePipelineTest, EveryRoadGivesTheRecordsOfNormalizeAffine) {
  // A fixed seed, but the order in which the arguments of region() are drawn is left to the
  // compiler, as is the distribution's algorithm. The regions can differ between builds, so the
  // checks compare two results and never fixed values.
  std::mt19937 random(23);
  // The ranges reach beyond the 160 x 120 image, so some centres lie outside it. Angles up to 4
  // exceed pi, so some given angles are estimated too, besides the 20 regions left unset on
  // purpose.
  std::uniform_real_distribution<float> x(-20.0f, 180.0f), y(-20.0f, 140.0f),
      scale(0.5f, 14.0f), shear(-0.6f, 0.6f), stretch(0.5f, 1.8f), angle(-4.0f, 4.0f);
  FeatureList regions;
  for (int k = 0; k < 60; ++k) {
    FeatureDescriptor* r = region(x(random), y(random), scale(random),
                                  k % 3 == 0 ? angle_unset : angle(random));
    r->setMi(stretch(random), shear(random), shear(random), stretch(random));
    regions.push_back(r);
  }
  regions.push_back(region(80, 60, 180.0f, 0.3f));  // 1529 x 1529 samples: the allocating road
  initPatchMask(normalised_patch_side);
  // The cap lives for one pass of the loop, so both computations for a region run at the same
  // level and a difference comes from the road taken, not from the level.
  for (int l = 0; l <= static_cast<int>(processorSimdLevel()); ++l) {
    SCOPED_TRACE(l);
    const test::ScopedSimdLevel cap(static_cast<SimdLevel>(l));
    for (FeatureDescriptor* r : regions) {
      ImageContent patch(21, 21, "float", 0.0f), expectedPatch(21, 21, "float", 0.0f);
      FeatureList got, expected;
      ::testing::internal::CaptureStderr();
      computeAffineDescriptor(image_.get(), &patch, DSIFT, r, got, 3.0f);
      float step = 1.0f;
      std::unique_ptr<ImageContent> normalised(normalizeAffine(
          image_.get(), r->getX(), r->getY(), r->getScale(), r->getAngle(), r->getMi11(),
          r->getMi12(), r->getMi21(), r->getMi22(), step, &expectedPatch, 3.0f));
      // The inner form takes the image and patch already prepared, with the step between them, so
      // it serves as the reference for the whole call above.
      computeAffineDescriptor(normalised.get(), &expectedPatch, step, DSIFT, r, expected);
      ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(got.size(), expected.size()) << "region at " << r->getX() << ", " << r->getY();
      for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k]->getAngle(), expected[k]->getAngle());
        ASSERT_EQ(got[k]->getSize(), expected[k]->getSize());
        // Compares bits rather than values, so 0 and -0 count as different and equal not-a-number
        // patterns count as the same.
        EXPECT_EQ(0, std::memcmp(got[k]->vec, expected[k]->vec, sizeof(float) * got[k]->getSize()))
            << "region at " << r->getX() << ", " << r->getY() << " scale " << r->getScale();
      }
      deleteDescriptors(got);
      deleteDescriptors(expected);
    }
  }
}

// Records equal in every slot and value.
void expectSameRecords(const FeatureList& got, const FeatureList& expected) {
  // A fatal failure here leaves this helper but not the test that called it.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(0, std::memcmp(got[k]->par, expected[k]->par, sizeof(float) * feature_slot_count)) << "record " << k;
    ASSERT_EQ(got[k]->getSize(), expected[k]->getSize());
    EXPECT_EQ(0, std::memcmp(got[k]->vec, expected[k]->vec, sizeof(float) * got[k]->getSize()))
        << "record " << k;
  }
}

// A mask passed in gives the records of the same mask set up as patch_mask, for every
// descriptor that reads the mask, and leaves patch_mask alone; a different mask changes
// them, so the mask really is what is read.
TEST_F(AffinePipelineTest, GivenMaskReplacesThePatchMask) {
  ImageContent disc(21, 21, "float", 1.0f);
  // Writes the weights into disc and not into patch_mask, which therefore still holds ones.
  initPatchMask(disc, 21);
  ImageContent ones(21, 21, "float", 1.0f);
  const unsigned codes[] = {DSIFT, DSHAPE, DSPIN};
  for (const unsigned code : codes) {
    SCOPED_TRACE(code);
    // Builds fresh input regions for each list, because the pipeline replaces the contents of the
    // list it is given.
    const auto regionsAt = [&] {
      return FeatureList{region(80, 60, 4), region(50, 40, 6, 0.7f), region(100, 70, 9)};
    };
    FeatureList withDisc = regionsAt(), withGlobal = regionsAt(), withOnes = regionsAt();
    std::ostringstream progress, warnings;
    computeAffineDescriptors(image_.get(), withDisc, dispatchFor(code), disc, 3.0f, nullptr,
                             progress, 2, warnings);
    // This check has to come before the next call, whose form without a mask refills patch_mask.
    // The reset after the calls makes the check valid again for the next code.
    EXPECT_EQ(patch_mask->floatGray[0][0], 1.0f);  // not refilled
    ::testing::internal::CaptureStdout();
    computeAffineDescriptors(image_.get(), withGlobal, static_cast<int>(code), 3.0f);
    computeAffineDescriptors(image_.get(), withOnes, static_cast<int>(code), 3.0f, ones);
    ::testing::internal::GetCapturedStdout();
    patch_mask->set(1.0f);
    expectSameRecords(withDisc, withGlobal);
    ASSERT_EQ(withOnes.size(), withDisc.size());
    bool differs = false;
    for (std::size_t k = 0; k < withOnes.size(); ++k)
      differs = differs || std::memcmp(withOnes[k]->vec, withDisc[k]->vec,
                                       sizeof(float) * withDisc[k]->getSize()) != 0;
    EXPECT_TRUE(differs);
    deleteDescriptors(withDisc);
    deleteDescriptors(withGlobal);
    deleteDescriptors(withOnes);
  }
}

// The single-region and derivative-image forms with a mask match their patch_mask forms.
TEST_F(AffinePipelineTest, SingleRegionFormsTakeTheMask) {
  ImageContent disc(21, 21, "float", 1.0f);
  initPatchMask(disc, 21);
  // Gives patch_mask the same content as disc, so the forms with and without a mask have to agree.
  initPatchMask(21);
  ImageContent patch(21, 21, "float", 0.0f);
  FeatureList got, expected;
  computeAffineDescriptor(image_.get(), &patch, DSIFT, region(70, 50, 5), got, 3.0f, disc);
  computeAffineDescriptor(image_.get(), &patch, DSIFT, region(70, 50, 5), expected, 3.0f);
  expectSameRecords(got, expected);
  deleteDescriptors(got);
  deleteDescriptors(expected);

  ImageContent dx(21, 21, "float"), dy(21, 21, "float");
  fillImage(dx, [](int r, int c) { return pattern(r, c) - 128.0f; });
  fillImage(dy, [](int r, int c) { return pattern(c, r) - 128.0f; });
  FeatureDescriptor source(5, 5, 3, 0);
  // Both lists are used a second time, which relies on deleteDescriptors having emptied them;
  // leftover pointers would refer to freed records.
  computeDescriptor(&dx, &dy, DSIFT, &source, got, 0, disc);
  computeDescriptor(&dx, &dy, DSIFT, &source, expected, 0);
  // Two empty lists would compare equal, so this makes sure there is something to compare.
  ASSERT_FALSE(got.empty());
  expectSameRecords(got, expected);
  deleteDescriptors(got);
  deleteDescriptors(expected);
}

}  // namespace
}  // namespace regdesc
