/*
 * Checks which computation a bit code selects, mostly by comparing the record compDesc fills with
 * one filled by calling the computation directly. Both calls read the same patch and global mask,
 * so values must match exactly. Codes that select nothing must leave the record as it was.
 */
#include "descriptors/descriptor_dispatch.h"

#include <gtest/gtest.h>

#include "descriptors/patch_mask.h"
#include "descriptors/pca_sift.h"
#include "descriptors/sift.h"
#include "descriptors/type_codes.h"
#include "filters/gradient.h"
#include "filters/image_test_util.h"

namespace regdesc {
namespace {

class CompDescTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SIFT weights a patch by this global mask only when their sample counts agree, here 21 x 21 =
    // 441.
    initPatchMask(21);
    test::fillImage(patch_, [](int r, int c) { return test::pattern(r, c); });
  }
  // Resets the weights to one, since the mask outlives the fixture.
  void TearDown() override { patch_mask->set(1.0f); }
  ImageContent patch_{21, 21, "float"};
};

TEST_F(CompDescTest, SiftBitRunsThePatchSift) {
  FeatureDescriptor record, expected;
  record.setType(DHESSIAN);
  expected.setType(DHESSIAN);
  compDesc(&patch_, &record, DSIFT | DHESSIAN);
  computeSift(&patch_, &expected);
  ASSERT_EQ(record.getSize(), sift_length);
  for (int i = 0; i < sift_length; ++i) ASSERT_EQ(record.vec[i], expected.vec[i]);
  // DHESSIAN comes from the type set on the record beforehand; compDesc does not copy it from the
  // code.
  EXPECT_EQ(record.getType(), static_cast<float>(DSIFT | DHESSIAN));
}

TEST_F(CompDescTest, NoDispatchBitLeavesTheRecord) {
  for (const unsigned code : {0u, DHESSIAN, DCOLOR, DGLOH, DCSIFT, DCLBP}) {
    SCOPED_TRACE(code);
    FeatureDescriptor record;
    // A stray SIFT run would replace this short vector with one of sift_length.
    record.allocVec(3);
    record.vec[1] = 5;
    compDesc(&patch_, &record, code);
    EXPECT_EQ(record.getSize(), 3);
    EXPECT_EQ(record.vec[1], 5);
    EXPECT_EQ(record.getType(), 0);
  }
}

TEST_F(CompDescTest, AnEarlierBitTakesPrecedenceOverSift) {
  // Every other dispatch bit comes before SIFT: with one of them set, SIFT never runs.
  for (const unsigned bit : {DJLA, DSHAPE, DCC, DMOM, DKOEN, DSPIN, DPCA}) {
    SCOPED_TRACE(bit);
    FeatureDescriptor record;
    compDesc(&patch_, &record, bit | DSIFT);
    // Only the SIFT bit is checked, because DPCA does run and sets its own type.
    EXPECT_EQ(static_cast<unsigned>(record.getType()) & DSIFT, 0u);
  }
}

TEST_F(CompDescTest, PcaBitRunsPcaSiftBeforeSift) {
  FeatureDescriptor record, expected;
  compDesc(&patch_, &record, DPCA | DSIFT);
  computePcaSift(&patch_, &expected);
  ASSERT_EQ(record.getSize(), pca_sift_length);
  for (int i = 0; i < pca_sift_length; ++i) ASSERT_EQ(record.vec[i], expected.vec[i]);
  EXPECT_EQ(record.getType(), static_cast<float>(DPCA));
}

TEST_F(CompDescTest, FourImageFormRunsOnlySift) {
  ImageContent dx(21, 21, "float", 0.0f), dy(21, 21, "float", 0.0f);
  ImageContent magnitude(21, 21, "float", 0.0f), orientation(21, 21, "float", 0.0f);
  gradAngle(&patch_, &dx, &dy, &magnitude, &orientation);
  FeatureDescriptor record, expected, untouched;
  // This form samples relative to the record's angle, so both records need the same one.
  record.setAngle(0.3f);
  expected.setAngle(0.3f);
  compDesc(&dx, &dy, &magnitude, &orientation, &record, DSIFT);
  computeSift(&dx, &dy, &magnitude, &orientation, &expected);
  ASSERT_EQ(record.getSize(), sift_length);
  for (int i = 0; i < sift_length; ++i) ASSERT_EQ(record.vec[i], expected.vec[i]);
  compDesc(&dx, &dy, &magnitude, &orientation, &untouched, DMOM);
  EXPECT_EQ(untouched.vec, nullptr);
}

}  // namespace
}  // namespace regdesc
