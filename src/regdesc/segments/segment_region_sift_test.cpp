/*
 * Exercises the segment descriptors from the inside out: first the orientation histogram and the
 * point descriptor on hand-made magnitude and orientation images, then the three-plane extraction,
 * then the image form that runs it at two resolutions. Small builders supply point blocks,
 * records, parameters and images whose edges are known. The extraction tests release their lists
 * with deleteDescriptors, because the caller owns the records. Tests of the image form capture
 * standard output, where the counts go when no stream is passed.
 */
#include <regdesc/segments/segment_region_sift.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <regdesc/filters/fixed_kernel_filters.h>
#include <regdesc/testing/test_images.h>
#include <regdesc/segments/segment_image.h>

namespace regdesc {
namespace {

// Range handed to histAngle and KeySample: orientations are counted over a half turn, so pi and 0
// stand for the same direction.
constexpr float pi_f = 3.1415927f;
constexpr double half_pi = 1.5707963267948966;

// Points (u, v) of a w x h block at the image origin.
std::vector<edge> blockPoints(int w, int h) {
  std::vector<edge> points;
  // The 1.0f is not the vote of the point; histAngle and KeySample read the weight from the
  // magnitude image at (v, u).
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) points.push_back(edge{1.0f, u, v});
  return points;
}

// A bin spans pi/18, so orientation 0 sits at pi/2, position 9, and pi/4 at 3 pi/4, position 13.5,
// halfway between two bins, where one angle is still expected, not two. Orientation pi/2 reaches
// the end of the half turn and comes back as 0.
TEST(HistAngle, OneOrientationGivesOnePeak) {
  struct Case { const char* name; float ori; float expected; };
  // The angle is the position of ori + pi/2 on a half turn.
  const Case cases[] = {{"towards columns", 0.0f, static_cast<float>(M_PI / 2)},
                        {"towards rows", static_cast<float>(M_PI / 2), 0.0f},
                        {"diagonal", static_cast<float>(M_PI / 4), static_cast<float>(3 * M_PI / 4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent mag(6, 6, "float", 2.0f), ori(6, 6, "float", c.ori);
    std::vector<float> angles;
    histAngle(blockPoints(6, 6), mag.floatGray, ori.floatGray, pi_f, angles);
    ASSERT_EQ(angles.size(), 1u);
    EXPECT_NEAR(angles[0], c.expected, 1e-5);
  }
}

// Rows 0 to 2 and rows 3 to 5 hold 18 points each, so both directions weigh 18 and neither may
// suppress the other. Angles come out in bin order: orientation pi/2 wraps to 0 and precedes
// orientation 0 at pi/2.
TEST(HistAngle, TwoOrientationsGiveTwoPeaks) {
  ImageContent mag(6, 6, "float", 1.0f), ori(6, 6, "float", 0.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) ori.floatGray[r][c] = static_cast<float>(M_PI / 2);
  std::vector<float> angles;
  histAngle(blockPoints(6, 6), mag.floatGray, ori.floatGray, pi_f, angles);
  ASSERT_EQ(angles.size(), 2u);
  EXPECT_NEAR(angles[0], 0.0f, 1e-5);
  EXPECT_NEAR(angles[1], M_PI / 2, 1e-5);
}

// The orientation 0.3 is valid but votes with weight 0, so the histogram stays empty and nothing
// is appended.
TEST(HistAngle, NoMagnitudeGivesNoAngle) {
  ImageContent mag(4, 4, "float", 0.0f), ori(4, 4, "float", 0.3f);
  std::vector<float> angles;
  histAngle(blockPoints(4, 4), mag.floatGray, ori.floatGray, pi_f, angles);
  EXPECT_TRUE(angles.empty());
}

// A record at (x, y) with scale s and angle, holding 128 zeros.
std::unique_ptr<FeatureDescriptor> recordAt(float x, float y, float s, float angle) {
  auto record = std::make_unique<FeatureDescriptor>();
  record->setX(x);
  record->setY(y);
  record->setScale(s);
  record->setAngle(angle);
  // KeySample expects a record that already holds its values: 4 x 4 cells of 8 orientation bins
  // make 128.
  record->allocVec(128);
  return record;
}

TEST(KeySampleOverPoints, CentrePointFillsTheFourMiddleCells) {
  ImageContent mag(20, 20, "float", 1.0f), ori(20, 20, "float", 0.0f);
  // Truncation puts the centre on pixel (10, 10), exactly the sampled point. A cell step is 2 * 5
  // / 5 = 2 pixels, so keeping the fractions would shift the point by 0.35 and 0.1 cells and make
  // the four shares unequal.
  auto record = recordAt(10.7f, 10.2f, 5.0f, 0.0f);
  KeySample(record.get(), {edge{1.0f, 10, 10}}, mag.floatGray, ori.floatGray, 8, 4, pi_f);
  // Grid position (1.5, 1.5), orientation bin 0: a quarter in each middle cell; after
  // clipping at 0.2 and renormalising, each is 0.5, quantised to 255.
  for (int i = 0; i < 128; ++i) {
    // The index is row * 32 + column * 8 + bin, so the four expected values are at 40, 48, 72 and
    // 80.
    const int row = i / 32, col = (i / 8) % 4, bin = i % 8;
    const bool middle = row >= 1 && row <= 2 && col >= 1 && col <= 2 && bin == 0;
    EXPECT_EQ(record->vec[i], middle ? 255.0f : 0.0f) << i;
  }
}

// The cell step 2 s / (indexSize + 1) would be 0, leaving no grid to place points on. The
// magnitude of 5 ensures that the zeros come from the scale and not from missing votes.
TEST(KeySampleOverPoints, ZeroScaleLeavesZeros) {
  ImageContent mag(8, 8, "float", 5.0f), ori(8, 8, "float", 0.2f);
  auto record = recordAt(4, 4, 0.0f, 0.0f);
  KeySample(record.get(), blockPoints(8, 8), mag.floatGray, ori.floatGray, 8, 4, pi_f);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(record->vec[i], 0.0f) << i;
}

TEST(KeySampleOverPoints, ValuesAreQuantisedAndFinite) {
  ImageContent mag(30, 30, "float", 0.0f), ori(30, 30, "float", 0.0f);
  test::fillImage(mag, test::pattern);
  // Maps pattern values 0 to 255 onto [-pi/2, pi/2], the interval orientations must lie in; the
  // swapped arguments read the pattern transposed.
  test::fillImage(ori, [](int r, int c) { return test::pattern(c, r) / 255.0f * pi_f - pi_f / 2; });
  // With s = 9 a cell step is 3.6 pixels, so four cells span about 14 pixels and the outer points
  // of the 30 x 30 block fall beyond the grid.
  auto record = recordAt(15, 15, 9.0f, -1.2f);
  KeySample(record.get(), blockPoints(30, 30), mag.floatGray, ori.floatGray, 8, 4, pi_f);
  float total = 0;
  for (int i = 0; i < 128; ++i) {
    // Not a number differs from itself, so this comparison fails for it too; the two bounds below
    // catch infinities.
    EXPECT_EQ(record->vec[i], std::floor(record->vec[i]));
    EXPECT_GE(record->vec[i], 0.0f);
    EXPECT_LE(record->vec[i], 255.0f);
    total += record->vec[i];
  }
  EXPECT_GT(total, 0.0f);
}

// Parameters of the segment descriptors.
struct SegmentParams {
  Params params;
  // featureType is a bit mask that switches the image form on or off. The threshold is stored as a
  // float although its key ends in ".int".
  SegmentParams(unsigned featureType, float c, int minSize) {
    params.put("feature_type.int", featureType);
    params.put("segmentation_col_threshold.int", c);
    params.put("segmentation_min_size.int", minSize);
  }
};

// Three colour planes with the same edges: red and green hold value(row, column), blue its
// complement, so 200 becomes 55. A step therefore has the same size in each plane, with the
// opposite sign in blue.
struct Planes {
  ImageContent r, g, b;
  Planes(int w, int h, const std::function<float(int r, int c)>& value)
      : r(h, w, "float", 0.0f), g(h, w, "float", 0.0f), b(h, w, "float", 0.0f) {
    test::fillImage(r, value);
    test::fillImage(g, value);
    test::fillImage(b, [&](int y, int x) { return 255.0f - value(y, x); });
  }
};

TEST(ExtractSegmentSift, TwoOrientationPeaksGiveTwoRecords) {
  // An upper-left quarter whose right column sees a colour change to the right
  // (orientation 0) and whose last row one downwards (orientation pi/2). The right
  // column adds three distances per pixel (right, lower right, upper right), the last
  // row two (lower, lower right), so the downward change is 1.5 times larger to give
  // both directions the same weight.
  Planes planes(40, 40, [](int y, int x) {
    // The downward step is 200 - 140 = 60 and the one to the right 200 - 160 = 40. Over 20 border
    // pixels that gives 20 * 2 * 60 = 20 * 3 * 40 = 2400 per plane, corners aside.
    if (y >= 20) return 140.0f;
    return x < 20 ? 200.0f : 160.0f;
  });
  SegmentParams settings(segment_sift_type, 50.0f, 10);
  FeatureList feats;
  extractSegmentSift(&planes.r, &planes.g, &planes.b, feats, &settings.params);
  std::vector<FeatureDescriptor*> square;
  for (FeatureDescriptor* f : feats) {
    // The quarter covers columns 0 to 19, mean 9.5; the upper right block has mean 29.5 and the
    // lower half 19.5, so a limit of 15 picks out the quarter.
    if (f->getX() < 15) square.push_back(f);
  }
  ASSERT_EQ(square.size(), 2u);
  const FeatureDescriptor& a = *square[0];
  const FeatureDescriptor& b = *square[1];
  for (int slot : {SLOT_X, SLOT_Y, SLOT_S, SLOT_M11, SLOT_M12, SLOT_M21, SLOT_M22})
    EXPECT_EQ(a.par[slot], b.par[slot]) << slot;
  // The absolute difference leaves open which of the two peaks comes first.
  EXPECT_NEAR(std::fabs(a.getAngle() - b.getAngle()), M_PI / 2, 0.05);
  for (FeatureDescriptor* f : feats) {
    // 0x100000 is 2 to the power 20, which a float holds exactly, so the type code can be compared
    // for equality.
    EXPECT_EQ(f->getType(), 1048576.0f);
    EXPECT_EQ(f->getSize(), 128);
    // Peak positions lie in (-1/2 bin, pi], shifted back by pi/2.
    EXPECT_GE(f->getAngle(), -half_pi - pi_f / 36);
    EXPECT_LE(f->getAngle(), half_pi + 1e-6);
  }
  deleteDescriptors(feats);
}

TEST(ExtractSegmentSift, InsertsInFrontOfEarlierRecords) {
  Planes planes(30, 30, [](int, int x) { return x < 15 ? 10.0f : 240.0f; });
  SegmentParams settings(segment_sift_type, 50.0f, 10);
  FeatureList feats;
  // Allocated with new because deleteDescriptors releases it together with the extracted records.
  FeatureDescriptor* earlier = new FeatureDescriptor();
  feats.push_back(earlier);
  extractSegmentSift(&planes.r, &planes.g, &planes.b, feats, &settings.params);
  ASSERT_GT(feats.size(), 1u);
  EXPECT_EQ(feats.back(), earlier);
  deleteDescriptors(feats);
}

// An 8-bit colour image with a few blocks of colour and a gentle ramp.
std::unique_ptr<ImageContent> blocksImage(int w, int h) {
  auto img = std::make_unique<ImageContent>(h, w, "3uchar");
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // For 64 x 48 pixels red steps up at column 32 and green at row 16. The ramp 30 + x / 4 adds
      // one level every four columns, far weaker than those steps.
      const bool right = x >= w / 2, lower = y >= h / 3;
      img->ucharRed[y][x] = static_cast<unsigned char>(right ? 200 : 30 + x / 4);
      img->ucharGreen[y][x] = static_cast<unsigned char>(lower ? 180 : 40);
      // A disc around (w / 3, h / 2) with radius below 8: at 64 x 48 it covers columns 14 to 28
      // and rows 17 to 31.
      img->ucharBlue[y][x] = static_cast<unsigned char>((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < 64 ? 250 : 60);
    }
  }
  return img;
}

bool sameRecords(const FeatureList& a, const FeatureList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Comparing bytes is stricter than ==: 0 and -0 count as different, while equal not-a-number
    // patterns count as the same.
    for (int s = 0; s < feature_slot_count; ++s)
      if (std::memcmp(&a[i]->par[s], &b[i]->par[s], sizeof(float)) != 0) return false;
    for (int k = 0; k < a[i]->getSize(); ++k)
      if (a[i]->vec[k] != b[i]->vec[k]) return false;
  }
  return true;
}

TEST(ExtractSegmentSiftImage, ClearBitDoesNothing) {
  auto img = blocksImage(40, 40);
  // A neighbouring bit is set and the segment bit is clear, so not even the count lines may
  // appear.
  SegmentParams settings(0x80000, 50.0f, 10);
  FeatureList feats;
  testing::internal::CaptureStdout();
  extractSegmentSift(img.get(), feats, &settings.params);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(feats.empty());
}

TEST(ExtractSegmentSiftImage, HalfResolutionRecordsComeFirstWithDoubledGeometry) {
  auto img = blocksImage(64, 48);
  SegmentParams settings(segment_sift_type, 80.0f, 20);
  FeatureList feats;
  testing::internal::CaptureStdout();
  extractSegmentSift(img.get(), feats, &settings.params);
  const std::string printed = testing::internal::GetCapturedStdout();

  // The same passes by hand.
  ImageContent r(48, 64, "float", 0.0f), g(48, 64, "float", 0.0f), b(48, 64, "float", 0.0f);
  img->get(&r, &g, &b);
  smooth5(&r, &r);
  smooth5(&g, &g);
  smooth5(&b, &b);
  FeatureList full, half;
  extractSegmentSift(&r, &g, &b, full, &settings.params);
  ImageContent hr(24, 32, "float", 0.0f), hg(24, 32, "float", 0.0f), hb(24, 32, "float", 0.0f);
  // The half planes are sampled from the already smoothed full planes and then smoothed again;
  // another order would give different records.
  hr.scale(&r, 2, 2);
  hg.scale(&g, 2, 2);
  hb.scale(&b, 2, 2);
  smooth5(&hr, &hr);
  smooth5(&hg, &hg);
  smooth5(&hb, &hb);
  extractSegmentSift(&hr, &hg, &hb, half, &settings.params);

  ASSERT_GT(half.size(), 0u);
  ASSERT_EQ(feats.size(), half.size() + full.size());
  // The full resolution is counted first although its records end up behind the half-resolution
  // ones in the list.
  EXPECT_EQ(printed, "segment feats " + std::to_string(full.size()) + "\nsegment feats " +
                         std::to_string(half.size()) + "\nsegment features " +
                         std::to_string(feats.size()) + "\n");
  for (std::size_t i = 0; i < half.size(); ++i) {
    SCOPED_TRACE(i);
    // Positions of the half pass are whole pixels, so doubling makes them even; doubling a float
    // is exact, which allows the equality test on the scale below.
    EXPECT_EQ(std::fmod(feats[i]->getX(), 2.0f), 0.0f);
    EXPECT_EQ(std::fmod(feats[i]->getY(), 2.0f), 0.0f);
    EXPECT_EQ(feats[i]->getScale(), 2 * half[i]->getScale());
    EXPECT_EQ(feats[i]->getAngle(), half[i]->getAngle());
  }
  // Holds the same pointers as feats, so it must not be released as well.
  const FeatureList fullPart(feats.begin() + static_cast<std::ptrdiff_t>(half.size()), feats.end());
  EXPECT_TRUE(sameRecords(fullPart, full));
  deleteDescriptors(feats);
  deleteDescriptors(full);
  deleteDescriptors(half);
}

TEST(ExtractSegmentSiftImage, NineByNineHalfPassGivesNothing) {
  auto img = blocksImage(9, 9);
  SegmentParams settings(segment_sift_type, 80.0f, 1);
  FeatureList feats;
  testing::internal::CaptureStdout();
  extractSegmentSift(img.get(), feats, &settings.params);
  const std::string printed = testing::internal::GetCapturedStdout();
  // The leading line break skips the first line, the full-resolution count, so the match can only
  // be the half-resolution one.
  EXPECT_NE(printed.find("\nsegment feats 0\n"), std::string::npos) << printed;
  deleteDescriptors(feats);
}

TEST(ExtractSegmentSiftImage, TinyImagesGiveNoRecordAndNoError) {
  const int sizes[][2] = {{1, 1}, {4, 30}, {30, 3}};
  for (const auto& size : sizes) {
    auto img = blocksImage(size[0], size[1]);
    SegmentParams settings(segment_sift_type, 80.0f, 1);
    FeatureList feats;
    testing::internal::CaptureStdout();
    extractSegmentSift(img.get(), feats, &settings.params);
    // The three count lines are printed even when neither pass yields a record.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "segment feats 0\nsegment feats 0\nsegment features 0\n");
    EXPECT_TRUE(feats.empty());
  }
}

TEST(ExtractSegmentSiftImage, GreyImageEqualsThreeEqualPlanes) {
  ImageContent grey(40, 40, "uchar"), colour(40, 40, "3uchar");
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Makes 5 x 5 flat blocks of 64 pixels each, well above the minimum size of 15.
      const auto v = static_cast<unsigned char>(test::pattern(y / 8, x / 8));
      grey.ucharGray[y][x] = colour.ucharRed[y][x] = colour.ucharGreen[y][x] = colour.ucharBlue[y][x] = v;
    }
  }
  SegmentParams settings(segment_sift_type, 60.0f, 15);
  FeatureList fromGrey, fromColour;
  testing::internal::CaptureStdout();
  extractSegmentSift(&grey, fromGrey, &settings.params);
  extractSegmentSift(&colour, fromColour, &settings.params);
  testing::internal::GetCapturedStdout();
  // Two empty lists would also compare equal, so the comparison needs at least one record.
  EXPECT_FALSE(fromGrey.empty());
  EXPECT_TRUE(sameRecords(fromGrey, fromColour));
  deleteDescriptors(fromGrey);
  deleteDescriptors(fromColour);
}

TEST(ExtractSegmentSiftImage, SameImageSameRecords) {
  auto img = blocksImage(80, 60);
  // The extra bit 0x1 shows that the segment bit is tested on its own, not the whole value.
  SegmentParams settings(segment_sift_type | 0x1, 100.0f, 30);
  FeatureList first, second;
  testing::internal::CaptureStdout();
  extractSegmentSift(img.get(), first, &settings.params);
  extractSegmentSift(img.get(), second, &settings.params);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(sameRecords(first, second));
  for (FeatureDescriptor* f : first) {
    for (int s = 0; s < feature_slot_count; ++s) EXPECT_TRUE(std::isfinite(f->par[s]));
    for (int k = 0; k < f->getSize(); ++k) EXPECT_TRUE(std::isfinite(f->vec[k]));
  }
  deleteDescriptors(first);
  deleteDescriptors(second);
}

}  // namespace
}  // namespace regdesc
