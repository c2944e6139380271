/*
 * Checks the life cycle of a record: slot defaults, allocation of values, deep copy, name
 * truncation, the printed line and release of whole lists. Each test builds its own records and
 * looks directly at the public pointers as well as the getters, because whether an array was kept,
 * replaced or shared is part of what is checked. The release test has no assertion for memory
 * itself and depends on a sanitizer build for that.
 */
#include <regdesc/features/feature_descriptor.h>

#include <gtest/gtest.h>

#include <string>

namespace regdesc {
namespace {

TEST(FeatureDescriptor, DefaultsDescribeUnitCircleWithoutAngle) {
  FeatureDescriptor record;
  for (int slot = 0; slot < feature_slot_count; ++slot) {
    SCOPED_TRACE(slot);
    float expected = 0;
    if (slot == 2 || slot == SLOT_S || slot == SLOT_M11 || slot == SLOT_M22 || slot == SLOT_NBF || slot == 24) expected = 1;
    if (slot == SLOT_ANGLE) expected = 10000;
    EXPECT_EQ(record.par[slot], expected);
  }
  EXPECT_EQ(record.vec, nullptr);
  EXPECT_EQ(record.imageName, nullptr);
}

TEST(FeatureDescriptor, FourValueConstructorSetsItsSlots) {
  FeatureDescriptor record(3.0f, 4.0f, 5.0f, 6.0f);
  EXPECT_EQ(record.getX(), 3.0f);
  EXPECT_EQ(record.getY(), 4.0f);
  EXPECT_EQ(record.getScale(), 5.0f);
  EXPECT_EQ(record.par[2], 6.0f);
  EXPECT_EQ(record.getAngle(), 10000.0f);
}

TEST(AllocVec, IgnoresNonPositiveLengthsAndReplacesOtherwise) {
  FeatureDescriptor record;
  record.allocVec(64);
  record.vec[3] = 9.0f;
  float* before = record.vec;
  record.allocVec(0);
  // Neither call may reallocate, so both the pointer and the size of 64 must survive.
  record.allocVec(-3);
  EXPECT_EQ(record.vec, before);
  EXPECT_EQ(record.getSize(), 64);
  record.allocVec(128);
  EXPECT_EQ(record.getSize(), 128);
  // Index 3 held 9 before the call, so a zero there shows that old values are not carried over.
  for (int i = 0; i < 128; ++i) EXPECT_EQ(record.vec[i], 0.0f);
}

TEST(Copy, IsDeepAndSkipsNameAndImage) {
  FeatureDescriptor source(1.0f, 2.0f, 3.0f, 4.0f);
  source.allocVec(128);
  source.vec[127] = 7.0f;
  source.setImageName("a.png");
  FeatureDescriptor target;
  target.copy(&source);
  EXPECT_EQ(target.getX(), 1.0f);
  EXPECT_EQ(target.getSize(), 128);
  EXPECT_EQ(target.vec[127], 7.0f);
  EXPECT_EQ(target.imageName, nullptr);
  // Writing to the target and finding the source still at 7 shows that the arrays are separate.
  target.vec[127] = 1.0f;
  EXPECT_EQ(source.vec[127], 7.0f);
}

TEST(Copy, SizeZeroKeepsTheTargetValues) {
  FeatureDescriptor source;
  FeatureDescriptor target;
  target.allocVec(4);
  target.vec[0] = 5.0f;
  float* kept = target.vec;
  // The source has size 0, so allocVec is not reached and the target's array stays in place.
  target.copy(&source);
  EXPECT_EQ(target.vec, kept);
  EXPECT_EQ(target.vec[0], 5.0f);
}

TEST(SetImageName, CutsLongNamesTo511Characters) {
  FeatureDescriptor record;
  const std::string longName(2000, 'n');
  record.setImageName(longName.c_str());
  EXPECT_EQ(std::string(record.imageName), std::string(511, 'n'));
  // The second call reuses the 512-byte buffer, and the new terminator hides the rest of the long
  // name.
  record.setImageName("short");
  EXPECT_STREQ(record.imageName, "short");
}

TEST(Cout, PrintsSlotsAndTheRequestedValues) {
  FeatureDescriptor record(1.5f, 2.0f, 3.0f, 1.0f);
  testing::internal::CaptureStdout();
  // No values are allocated yet, so the line ends after the second type without a vec part.
  record.Cout(3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "x 1.5 y 2 s 3 nbf 1 var 0 angle 10000 extr 0 type 0 m11 1 m21 0 m22 1 type 0\n");
  record.allocVec(128);
  record.vec[0] = 1;
  record.vec[1] = 2;
  record.vec[2] = 3;
  record.vec[3] = 4;
  testing::internal::CaptureStdout();
  // The fourth value is set but lies beyond count, so it must not be printed.
  record.Cout(3);
  const std::string line = testing::internal::GetCapturedStdout();
  EXPECT_NE(line.find(" type 0 vec 1 2 3 \n"), std::string::npos) << line;
}

TEST(DeleteDescriptors, SkipsNullEntriesAndReleasesChildren) {
  FeatureList list;
  list.push_back(new FeatureDescriptor());
  list.push_back(nullptr);
  list.push_back(new FeatureDescriptor());
  // The child hangs only on its parent, so it is released through the recursion and not by the
  // loop over this list.
  list[2]->subFeatures.push_back(new FeatureDescriptor());
  list[2]->auxRecords.push_back(new AuxRecord{new float[4]});
  deleteDescriptors(list);  // leaks or double frees show under the sanitizers
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace regdesc
