#include <regdesc/descriptors/local_jets.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <regdesc/descriptors/jet_kernels.h>

namespace regdesc {
namespace {

using JetFilterFunction = float (*)(ImageContent*);

struct FilterCase {
  const char* name;
  JetFilterFunction filter;
  const double (*table)[jet_kernel_side];
  bool transposed;
};

// In the order of the local jet.
const FilterCase filter_cases[local_jet_length] = {
    {"X", Xf, LX, false},          {"Y", Yf, LX, true},          {"XX", XXf, LXX, false},
    {"XY", XYf, LXY, false},       {"YY", YYf, LXX, true},       {"XXX", XXXf, LXXX, false},
    {"XXY", XXYf, LXXY, false},    {"XYY", XYYf, LXXY, true},    {"YYY", YYYf, LXXX, true},
    {"XXXX", XXXXf, LXXXX, false}, {"XXXY", XXXYf, LXXXY, false}, {"XXYY", XXYYf, LXXYY, false},
    {"XYYY", XYYYf, LXXXY, true},  {"YYYY", YYYYf, LXXXX, true}};

// A single unit pixel at (row, column) reads out the kernel weight paired with it: entry
// (row + 10, column + 10), or (column + 10, row + 10) for the transposed kernels, so the
// kernel centre sits on the patch centre.
TEST(JetFilters, PairEachPixelWithTheCentredKernelEntry) {
  const int pixels[][2] = {{10, 10}, {3, 7}, {0, 20}, {20, 0}, {12, 5}};
  for (const FilterCase& c : filter_cases) {
    SCOPED_TRACE(c.name);
    for (const auto& pixel : pixels) {
      const int row = pixel[0], column = pixel[1];
      ImageContent patch(21, 21, "float", 0.0f);
      patch.floatGray[row][column] = 1.0f;
      const double expected = c.transposed ? c.table[column + 10][row + 10] : c.table[row + 10][column + 10];
      EXPECT_EQ(c.filter(&patch), static_cast<float>(expected)) << "pixel " << row << ", " << column;
    }
  }
}

// Each product is taken in double and the running sum rounded to float after every
// addition: a value whose float product would round differently shows it.
TEST(JetFilters, AddDoubleProductsToAFloatSum) {
  ImageContent patch(21, 21, "float", 0.0f);
  patch.floatGray[10][3] = 3.1f;
  patch.floatGray[10][4] = 7.3f;
  float expected = 0.0f;
  expected = static_cast<float>(expected + static_cast<double>(3.1f) * LX[20][13]);
  expected = static_cast<float>(expected + static_cast<double>(7.3f) * LX[20][14]);
  EXPECT_EQ(Xf(&patch), expected);
}

TEST(JetFilters, ReadOnlyTheTopLeftPatchOfALargerImage) {
  ImageContent patch(23, 22, "float", 0.0f);
  patch.floatGray[10][3] = 1.0f;
  patch.floatGray[21][21] = 1000.0f;  // beyond the 21 x 21 window
  EXPECT_EQ(Xf(&patch), static_cast<float>(LX[20][13]));
}

TEST(JetFilters, RejectPatchesTheyCannotRead) {
  ImageContent small(20, 21, "float", 1.0f);
  ImageContent bytes(21, 21, "uchar", 1.0f);
  for (ImageContent* patch : {&small, &bytes, static_cast<ImageContent*>(nullptr)}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(XXYYf(patch), 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "XXYYf: needs a float patch of at least 21 x 21\n");
  }
}

TEST(ComputeJLA, HoldsTheFourteenResponsesInJetOrder) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(0.0f, 255.0f);
  ImageContent patch(21, 21, "float", 0.0f);
  for (unsigned i = 0; i < patch.size; ++i) patch.floatGray[0][i] = value(random);
  FeatureDescriptor record;
  record.setType(5.0f);
  computeJLA(&patch, &record);
  ASSERT_EQ(record.getSize(), local_jet_length);
  for (int k = 0; k < local_jet_length; ++k) {
    SCOPED_TRACE(filter_cases[k].name);
    EXPECT_EQ(record.vec[k], filter_cases[k].filter(&patch));
  }
  EXPECT_EQ(record.getType(), 5.0f);
}

// A ramp in x has a first x-derivative and nothing along y; a ramp in y the reverse.
// With the kernels centred on the patch, the odd y responses of an x ramp cancel.
TEST(ComputeJLA, RampsRespondAlongTheirDirection) {
  ImageContent columns(21, 21, "float", 0.0f), rows(21, 21, "float", 0.0f);
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 21; ++c) {
      columns.floatGray[r][c] = static_cast<float>(c);
      rows.floatGray[r][c] = static_cast<float>(r);
    }
  FeatureDescriptor alongX, alongY;
  computeJLA(&columns, &alongX);
  computeJLA(&rows, &alongY);
  EXPECT_LT(alongX.vec[0], -1.0f);  // the kernel is -x/q G: correlation gives a negative X
  EXPECT_NEAR(alongX.vec[1], 0.0f, 1e-4f);
  EXPECT_NEAR(alongY.vec[1], alongX.vec[0], 1e-5f * std::fabs(alongX.vec[0]));
  EXPECT_NEAR(alongY.vec[0], 0.0f, 1e-4f);
}

TEST(ComputeJLA, ZeroPatchGivesZeros) {
  ImageContent patch(21, 21, "float", 0.0f);
  FeatureDescriptor record;
  computeJLA(&patch, &record);
  ASSERT_EQ(record.getSize(), local_jet_length);
  for (int k = 0; k < local_jet_length; ++k) EXPECT_EQ(record.vec[k], 0.0f);
}

TEST(ComputeJLA, RejectedPatchGivesZerosAndOneLine) {
  ImageContent patch(21, 20, "float", 5.0f);
  FeatureDescriptor record;
  testing::internal::CaptureStdout();
  computeJLA(&patch, &record);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "computeJLA: needs a float patch of at least 21 x 21\n");
  ASSERT_EQ(record.getSize(), local_jet_length);
  for (int k = 0; k < local_jet_length; ++k) EXPECT_EQ(record.vec[k], 0.0f);
}

}  // namespace
}  // namespace regdesc
