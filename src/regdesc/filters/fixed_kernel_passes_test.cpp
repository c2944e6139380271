/*
 * Checks the line passes first as x/y pairs from one table, for properties the pairs share:
 * agreement under transposition, in-place use and short lines. Later tests spell out border
 * weights by hand for chosen kernels, then cover the zero frame of the eight-named passes and the
 * rejection of unsuitable images. Single-row images serve as lines for the border arithmetic, and
 * outputs prefilled with a marker value show whether a pass wrote to them.
 */
#include <regdesc/filters/fixed_kernel_passes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

using Pass = void (*)(ImageContent*, ImageContent*);

struct PassPair {
  const char* name;
  Pass alongX;
  Pass alongY;
  // Tap count, zero taps included, and so the shortest line on which the kernel runs; DerConv6 has
  // 7 because its centre tap is 0.
  int span;
  // Selects the expected result for a line below span: zeros if true, a copy if false.
  bool derivative;
};

// DerHConv8 and DerVConv8 are not one kernel, so they are not a pair.
const PassPair pass_pairs[] = {
    {"Conv3", HorConv3, VerConv3, 3, false},
    {"Conv5", HorConv5, VerConv5, 5, false},
    {"ConvSqrt2", HorConvSqrt2, VerConvSqrt2, 7, false},
    {"smooth9", smoothXXH9, smoothYYV9, 9, false},
    {"DerConv4", DerHConv4, DerVConv4, 4, true},
    {"DerConv6", DerHConv6, DerVConv6, 7, true},
    {"DerXX7", DerXXH7, DerYYV7, 7, true},
    {"DerXX9", DerXXH9, DerYYV9, 11, true},
};

// Copies line into the single row of img.
void setLine(ImageContent& img, const std::vector<float>& line) {
  // Nothing checks the length here, so img must be at least line.size() samples wide.
  std::memcpy(img.floatGray[0], line.data(), sizeof(float) * line.size());
}

std::vector<float> patternLine(int n) {
  std::vector<float> line(n);
  for (int i = 0; i < n; ++i) line[i] = test::pattern(3, i);
  return line;
}

// Equality can be exact because the row and column loops add the same products in the same order
// in double. Both sides, 17 and 23, exceed the longest span of 11, so border and interior
// positions occur along either axis.
TEST(FixedPasses, AlongYOnTransposeIsTransposedAlongX) {
  ImageContent img(17, 23, "float"), transposed(23, 17, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  test::transpose(img, transposed);
  for (const PassPair& p : pass_pairs) {
    SCOPED_TRACE(p.name);
    ImageContent x(17, 23, "float"), y(23, 17, "float"), yBack(17, 23, "float");
    p.alongX(&img, &x);
    p.alongY(&transposed, &y);
    test::transpose(y, yBack);
    EXPECT_TRUE(test::sameImages(x, yBack));
  }
}

TEST(FixedPasses, InPlaceEqualsSeparateOutput) {
  for (const PassPair& p : pass_pairs) {
    for (const Pass pass : {p.alongX, p.alongY}) {
      SCOPED_TRACE(p.name);
      ImageContent img(14, 13, "float"), out(14, 13, "float");
      test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
      pass(&img, &out);
      // Taps reach back to samples already overwritten, so this matches only if the pass reads
      // from an untouched copy of its input.
      pass(&img, &img);
      EXPECT_TRUE(test::sameImages(img, out));
    }
  }
}

// Shorter than the span: copied by smoothing, zero from a derivative. At the span
// itself the kernel applies.
TEST(FixedPasses, LinesShorterThanTheSpan) {
  for (const PassPair& p : pass_pairs) {
    SCOPED_TRACE(p.name);
    // Tries the longest line that is still too short and a single sample; for Conv3 these are 2
    // and 1.
    for (const int n : {p.span - 1, 1}) {
      ImageContent img(2, n, "float"), out(2, n, "float", -7.0f);
      test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
      p.alongX(&img, &out);
      if (p.derivative) {
        for (unsigned i = 0; i < out.size; ++i) EXPECT_EQ(out.floatGray[0][i], 0.0f);
      } else {
        EXPECT_TRUE(test::sameImages(img, out));
      }
    }
    // At exactly span samples the short-line rule ends, so a smoothing pass must no longer return
    // its input.
    ImageContent img(2, p.span, "float"), out(2, p.span, "float");
    test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
    p.alongX(&img, &out);
    EXPECT_FALSE(test::sameImages(img, out));
  }
}

// The expected values add folded weights in tap order, as the pass does in double, which lets them
// be compared exactly.
TEST(FixedPasses, ReplicateAddsOutsideTapsToTheEndSample) {
  const std::vector<float> line = patternLine(8);
  ImageContent in(1, 8, "float"), out(1, 8, "float");
  setLine(in, line);
  HorConv3(&in, &out);
  EXPECT_EQ(out.floatGray[0][0],
            static_cast<float>((0.1664 + 0.6672) * line[0] + 0.1664 * line[1]));
  DerHConv4(&in, &out);
  // At the last sample, offsets 0, 1 and 2 all fall on line[7]; their weights -0.262, 0.262 and
  // 0.1013 leave 0.1013.
  EXPECT_EQ(out.floatGray[0][7],
            static_cast<float>(-0.1013 * line[6] + (-0.262 + 0.262 + 0.1013) * line[7]));
  EXPECT_EQ(out.floatGray[0][6],
            static_cast<float>(-0.1013 * line[5] - 0.262 * line[6] + (0.262 + 0.1013) * line[7]));
  EXPECT_EQ(out.floatGray[0][0],
            static_cast<float>((-0.1013 - 0.262) * line[0] + 0.262 * line[1] + 0.1013 * line[2]));
}

// The taps sum to 2 * (0.128 + 0.216 + 0.216 - 0.317) - 0.485 = 0.001, so 50 gives 0.05. At an end
// the other taps sum to 0.243, which the end weight -0.243 cancels.
TEST(DerXXH9, ConstantGivesOneThousandthExceptAtTheEnds) {
  for (const Pass pass : {DerXXH9, DerYYV9}) {
    const bool alongX = pass == DerXXH9;
    // The filtered axis gets 16 samples, enough for 11 taps; the 3 lines across it are
    // independent.
    const unsigned rows = alongX ? 3 : 16, columns = alongX ? 16 : 3;
    ImageContent img(rows, columns, "float", 50.0f), out(rows, columns, "float");
    pass(&img, &out);
    for (unsigned r = 0; r < rows; ++r)
      for (unsigned c = 0; c < columns; ++c) {
        const unsigned i = alongX ? c : r, n = alongX ? columns : rows;
        const float expected = i == 0 || i == n - 1 ? 0.0f : 0.05f;
        EXPECT_NEAR(out.floatGray[r][c], expected, 1e-5f) << r << "," << c;
      }
  }
}

// The stated border rows, and the same rows mirrored at the other end.
TEST(DerXXH9, BorderRowsMirrorTheKernel) {
  const int n = 15;
  const std::vector<float> x = patternLine(n);
  ImageContent in(1, n, "float"), out(1, n, "float");
  setLine(in, x);
  DerXXH9(&in, &out);
  // Entry i is out[i] with the outside taps already folded into v[0]. For i = 1, offsets -5 .. -1
  // fold to 0.128 + 0.216 + 0.216 + 0 - 0.317 = 0.243.
  auto rows = [](const std::vector<float>& v) {
    return std::vector<double>{
        -0.243 * v[0] - 0.317 * v[1] + 0.216 * v[3] + 0.216 * v[4] + 0.128 * v[5],
        0.243 * v[0] - 0.485 * v[1] - 0.317 * v[2] + 0.216 * v[4] + 0.216 * v[5] + 0.128 * v[6],
        0.56 * v[0] - 0.317 * v[1] - 0.485 * v[2] - 0.317 * v[3] + 0.216 * v[5] + 0.216 * v[6] +
            0.128 * v[7],
        0.56 * v[0] - 0.317 * v[2] - 0.485 * v[3] - 0.317 * v[4] + 0.216 * v[6] + 0.216 * v[7] +
            0.128 * v[8],
        0.344 * v[0] + 0.216 * v[1] - 0.317 * v[3] - 0.485 * v[4] - 0.317 * v[5] + 0.216 * v[7] +
            0.216 * v[8] + 0.128 * v[9]};
  };
  const std::vector<double> front = rows(x);
  // The kernel is symmetric, so the far end of x behaves like the near end of x reversed.
  const std::vector<double> back = rows(std::vector<float>(x.rbegin(), x.rend()));
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(out.floatGray[0][i], front[i], 1e-4) << i;
    EXPECT_NEAR(out.floatGray[0][n - 1 - i], back[i], 1e-4) << n - 1 - i;
  }
}

TEST(DerConv8, TwoSampleZeroFrameAndDistinctKernels) {
  ImageContent ramp(12, 12, "float"), rampT(12, 12, "float");
  test::fillImage(ramp, [](int, int c) { return static_cast<float>(c); });
  test::transpose(ramp, rampT);
  ImageContent h(12, 12, "float"), v(12, 12, "float");
  DerHConv8(&ramp, &h);
  DerVConv8(&rampT, &v);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) {
      // h at (r, c) and v at (c, r) are the same position along the ramp. Columns 4 .. 7 have nine
      // taps inside 12 samples; 2, 3, 8 and 9 use folded weights and are not compared.
      if (c < 2 || c >= 10) {
        EXPECT_EQ(h.floatGray[r][c], 0.0f);
        EXPECT_EQ(v.floatGray[c][r], 0.0f);
      } else if (c >= 4 && c < 8) {
        // sum of w * offset: 2 (4 * 0.027 + 3 * 0.0486 + 2 * 0.0605 + t1), t1 = 0.0486 or 0.044.
        EXPECT_NEAR(h.floatGray[r][c], 0.8468f, 1e-5f);
        EXPECT_NEAR(v.floatGray[c][r], 0.8376f, 1e-5f);
      }
    }
  // Lines of four samples or fewer are all frame.
  ImageContent small(4, 4, "float", 3.0f), out(4, 4, "float", 1.0f);
  test::fillImage(small, [](int r, int c) { return test::pattern(r, c); });
  DerHConv8(&small, &out);
  for (unsigned i = 0; i < out.size; ++i) EXPECT_EQ(out.floatGray[0][i], 0.0f);
}

TEST(FixedPasses, MismatchedImagesAreReportedAndLeftAlone) {
  // wrongSize also holds 30 samples, so comparing sample counts alone would not reject it. in
  // serves as the output of the two later calls and must keep its 1.0.
  ImageContent in(5, 6, "float", 1.0f), wrongSize(6, 5, "float", 2.0f), bytes(5, 6, "uchar", 3.0f);
  testing::internal::CaptureStdout();
  HorConv5(&in, &wrongSize);
  DerYYV9(&bytes, &in);
  VerConv3(nullptr, &in);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "HorConv5: needs two float images of the same size\n"
            "DerYYV9: needs two float images of the same size\n"
            "VerConv3: needs two float images of the same size\n");
  for (unsigned i = 0; i < wrongSize.size; ++i) EXPECT_EQ(wrongSize.floatGray[0][i], 2.0f);
  for (unsigned i = 0; i < in.size; ++i) EXPECT_EQ(in.floatGray[0][i], 1.0f);
}

}  // namespace
}  // namespace regdesc
