/*
 * Runs the dispatch and the computation it should select on the same patch, then compares the two
 * records value by value. Equality is exact, because both sides do the same arithmetic on the same
 * input and the same thread-wide mask. The fixture prepares that mask and a patterned 21 x 21
 * patch before a test runs. Codes that select nothing are checked through a record that must stay
 * as it was.
 */
#include <regdesc/descriptors/descriptor_dispatch.h>

#include <gtest/gtest.h>

#include <regdesc/descriptors/cross_correlation.h>
#include <regdesc/descriptors/differential_invariants.h>
#include <regdesc/descriptors/local_jets.h>
#include <regdesc/descriptors/moments.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/pca_sift.h>
#include <regdesc/descriptors/shape_context.h>
#include <regdesc/descriptors/spin_image.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

class CompDescTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initPatchMask(21);
    test::fillImage(patch_, [](int r, int c) { return test::pattern(r, c); });
  }
  // The mask belongs to the thread and outlives the fixture, so it is left uniform rather than
  // carrying this test's weights onward.
  void TearDown() override { patch_mask->set(1.0f); }
  ImageContent patch_{21, 21, "float"};
};

TEST_F(CompDescTest, SiftBitRunsThePatchSift) {
  FeatureDescriptor record, expected;
  record.setType(DHESSIAN);
  expected.setType(DHESSIAN);
  // DHESSIAN is no dispatch bit, so DSIFT alone decides here. Both records start with the DHESSIAN
  // type because computeSift receives no code and can only find that bit in the record.
  compDesc(&patch_, &record, DSIFT | DHESSIAN);
  computeSift(&patch_, &expected);
  ASSERT_EQ(record.getSize(), sift_length);
  for (int i = 0; i < sift_length; ++i) ASSERT_EQ(record.vec[i], expected.vec[i]);
  EXPECT_EQ(record.getType(), static_cast<float>(DSIFT | DHESSIAN));
}

TEST_F(CompDescTest, NoDispatchBitLeavesTheRecord) {
  for (const unsigned code : {0u, DHESSIAN, DCOLOR, DGLOH, DCSIFT, DCLBP}) {
    SCOPED_TRACE(code);
    FeatureDescriptor record;
    // A size of 3 and a marker value reveal a reallocation as well as an overwrite.
    record.allocVec(3);
    record.vec[1] = 5;
    compDesc(&patch_, &record, code);
    EXPECT_EQ(record.getSize(), 3);
    EXPECT_EQ(record.vec[1], 5);
    EXPECT_EQ(record.getType(), 0);
  }
}

TEST_F(CompDescTest, TheFirstBitInTheOrderOfTestsRuns) {
  struct OrderCase {
    const char* name;
    unsigned code;
    void (*expected)(ImageContent*, FeatureDescriptor*);
  };
  const OrderCase cases[] = {
      {"moments_before_sift", DMOM | DSIFT, computeMoments},
      {"jet_before_all", DJLA | DSHAPE | DCC | DMOM | DKOEN | DSPIN | DPCA | DSIFT, computeJLA},
      {"shape_before_cc", DSHAPE | DCC, computeShape},
      {"cc_before_moments", DCC | DMOM, computeCC},
      {"koen_before_spin", DKOEN | DSPIN, computeKoen},
      {"spin_before_pca", DSPIN | DPCA, computeSpin},
      {"pca_before_sift", DPCA | DSIFT, computePcaSift},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    FeatureDescriptor record, expected;
    compDesc(&patch_, &record, c.code);
    c.expected(&patch_, &expected);
    ASSERT_EQ(record.getSize(), expected.getSize());
    // Two empty records would agree without comparing a single value, so an empty result must
    // fail.
    ASSERT_GT(record.getSize(), 0);
    for (int i = 0; i < record.getSize(); ++i) ASSERT_EQ(record.vec[i], expected.vec[i]) << i;
    EXPECT_EQ(record.getType(), expected.getType());
  }
}

TEST_F(CompDescTest, FourImageFormRunsOnlySift) {
  ImageContent dx(21, 21, "float", 0.0f), dy(21, 21, "float", 0.0f);
  ImageContent magnitude(21, 21, "float", 0.0f), orientation(21, 21, "float", 0.0f);
  gradAngle(&patch_, &dx, &dy, &magnitude, &orientation);
  FeatureDescriptor record, expected, untouched;
  record.setAngle(0.3f);
  expected.setAngle(0.3f);
  compDesc(&dx, &dy, &magnitude, &orientation, &record, DSIFT);
  computeSift(&dx, &dy, &magnitude, &orientation, &expected);
  ASSERT_EQ(record.getSize(), sift_length);
  for (int i = 0; i < sift_length; ++i) ASSERT_EQ(record.vec[i], expected.vec[i]);
  // DMOM selects a computation in the patch form but not in this one; the null vector shows that
  // nothing was even allocated.
  compDesc(&dx, &dy, &magnitude, &orientation, &untouched, DMOM);
  EXPECT_EQ(untouched.vec, nullptr);
}

}  // namespace
}  // namespace regdesc
