#include <regdesc/descriptors/color_sift.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <regdesc/testing/test_images.h>
#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/filters/gradient.h>

namespace regdesc {
namespace {

using test::fillColor;
using test::Rgb;

// Index of spatial cell (p, q) and colour bins (iY, iU, iV) in the 108-value vector.
int colorSiftIndex(int p, int q, int iY, int iU, int iV) {
  return (((p * color_sift_cells + q) * color_sift_levels + iV) * color_sift_levels + iU) *
             color_sift_levels + iY;
}

std::vector<float> describe(ImageContent& image, float x, float y, float s, float angle) {
  FeatureDescriptor record(x, y, s, 0.0f);
  record.setAngle(angle);
  computeColorSift(&image, &record);
  EXPECT_EQ(record.getSize(), color_sift_length);
  return std::vector<float>(record.vec, record.vec + color_sift_length);
}

// A sample at the window centre (p = q = 0.5) shares its weight equally among the four
// spatial cells; colour coordinates on a bin give that bin everything.
TEST(AddColorSample, CentreSampleSpreadsOverFourCells) {
  std::vector<float> hist(color_sift_length, 0.0f);
  AddColorSample(hist.data(), 1.0f, 2.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 3, 2);
  float total = 0;
  for (const float v : hist) total += v;
  EXPECT_EQ(total, 1.0f);
  for (int p = 0; p < 2; ++p)
    for (int q = 0; q < 2; ++q) EXPECT_EQ(hist[colorSiftIndex(p, q, 1, 2, 0)], 0.25f);
}

// Shares outside the array are dropped: spatial -0.5 lands half in cell 0, half nowhere;
// a colour coordinate of 3 (white luma) lies beyond the last bin for both offsets.
TEST(AddColorSample, DropsSharesOutsideTheArray) {
  std::vector<float> hist(color_sift_length, 0.0f);
  AddColorSample(hist.data(), 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 3, 2);
  EXPECT_EQ(hist[colorSiftIndex(0, 0, 0, 0, 0)], 0.5f);
  float total = 0;
  for (const float v : hist) total += v;
  EXPECT_EQ(total, 0.5f);

  std::vector<float> white(color_sift_length, 0.0f);
  AddColorSample(white.data(), 3.0f, 1.5f, 1.5f, 0.5f, 0.5f, 0.0f, 0.0f, 3, 2);
  for (const float v : white) EXPECT_EQ(v, 0.0f);
  // Values that are not numbers or far outside add nothing and do not crash.
  AddColorSample(white.data(), NAN, 1.0f, 1.0f, 0.5f, 0.5f, 0, 0, 3, 2);
  AddColorSample(white.data(), 1.0f, 1.0f, 1.0f, 1e30f, 0.5f, 0, 0, 3, 2);
  for (const float v : white) EXPECT_EQ(v, 0.0f);
}

// A 1 x 1 black image: the only sample is the centre, Y = 0, U = V = 0.5, so 3U = 3V = 1.5
// put half into chroma bins 1 and 2 each, in all four cells: 16 equal entries.
TEST(ComputeColorSift, BlackCentrePixel) {
  ImageContent image(1, 1, "3uchar");
  fillColor(image, [](int, int) { return Rgb{0, 0, 0}; });
  const std::vector<float> vec = describe(image, 0.0f, 0.0f, 1.0f, 0.0f);
  int filled = 0;
  for (int p = 0; p < 2; ++p)
    for (int q = 0; q < 2; ++q)
      for (int iU = 1; iU < 3; ++iU)
        for (int iV = 1; iV < 3; ++iV) {
          EXPECT_EQ(vec[colorSiftIndex(p, q, 0, iU, iV)], 128.0f);  // 0.25 of a unit vector
          ++filled;
        }
  float total = 0;
  for (const float v : vec) total += v;
  EXPECT_EQ(total, 128.0f * filled);
}

TEST(ComputeColorSift, WhitePixelsAddNothing) {
  ImageContent image(9, 9, "3uchar");
  fillColor(image, [](int, int) { return Rgb{255, 255, 255}; });
  for (const float v : describe(image, 4.0f, 4.0f, 3.0f, 0.0f)) EXPECT_EQ(v, 0.0f);
}

TEST(ComputeColorSift, MarksTheColourBitKeepingRegionBits) {
  ImageContent image(5, 5, "3uchar");
  fillColor(image, test::patternColor);
  FeatureDescriptor record(2.0f, 2.0f, 2.0f, 0.0f);
  record.setType(static_cast<float>(DHESSIAN | 0x1 | DSIFT));
  computeColorSift(&image, &record);
  EXPECT_EQ(static_cast<unsigned>(record.getType()), DHESSIAN | DCOLOR);
}

// The left half dark red, the right half dark green: at angle 0 the cells along the orientation
// (p) separate the two colours; a quarter turn moves the split to the cells across (q).
TEST(ComputeColorSift, CellsFollowTheOrientation) {
  ImageContent image(21, 21, "3uchar");
  fillColor(image, [](int, int column) { return column < 10 ? Rgb{128, 0, 0} : Rgb{0, 128, 0}; });
  // Dark red has 3V = 2.25 (chroma bin 2 only); dark green 3V = 0.87 (bins 0 and 1).
  const auto cellRedness = [](const std::vector<float>& vec, int p, int q) {
    float red = 0;
    for (int iY = 0; iY < 3; ++iY)
      for (int iU = 0; iU < 3; ++iU) red += vec[colorSiftIndex(p, q, iY, iU, 2)];
    return red;
  };
  const std::vector<float> upright = describe(image, 10.0f, 10.0f, 8.0f, 0.0f);
  EXPECT_GT(cellRedness(upright, 0, 0), cellRedness(upright, 1, 0));
  EXPECT_GT(cellRedness(upright, 0, 1), cellRedness(upright, 1, 1));
  const std::vector<float> turned = describe(image, 10.0f, 10.0f, 8.0f, 1.5707964f);
  // At a quarter turn p runs down the rows and q runs towards decreasing columns (as
  // SIFT's grid turns): the red left half lies in q = 1, and both cells along p see the
  // same colours.
  EXPECT_GT(cellRedness(turned, 0, 1), cellRedness(turned, 0, 0));
  EXPECT_GT(cellRedness(turned, 1, 1), cellRedness(turned, 1, 0));
  EXPECT_EQ(cellRedness(turned, 0, 1), cellRedness(turned, 1, 1));
}

// The image turned a quarter turn clockwise with exact index arithmetic: pixel (x, y)
// of a W x H image goes to (H - 1 - y, x) of the H x W result.
void turnQuarter(const ImageContent& image, ImageContent& turned) {
  turned.init3UChar(image.width, image.height);
  for (unsigned r = 0; r < image.height; ++r) {
    for (unsigned c = 0; c < image.width; ++c) {
      turned.ucharRed[c][image.height - 1 - r] = image.ucharRed[r][c];
      turned.ucharGreen[c][image.height - 1 - r] = image.ucharGreen[r][c];
      turned.ucharBlue[c][image.height - 1 - r] = image.ucharBlue[r][c];
    }
  }
}

// A region with an integer centre, so that turning it is exact.
struct Region {
  int x, y;
  float s;
};

// Colour SIFT and SIFT of every region at its first dominant angle on the grey image,
// as angle mode 1 describes it.
struct Descriptors {
  std::vector<std::vector<float>> colourSift, sift;
};

Descriptors describeAtFirstAngle(ImageContent& colour, const std::vector<Region>& regions) {
  ImageContent grey(colour.height, colour.width, "3uchar");
  std::copy_n(colour.ucharRed[0], colour.size, grey.ucharRed[0]);
  std::copy_n(colour.ucharGreen[0], colour.size, grey.ucharGreen[0]);
  std::copy_n(colour.ucharBlue[0], colour.size, grey.ucharBlue[0]);
  grey.toGRAY();
  grey.char2float();
  ImageContent magnitude(grey.height, grey.width, "float", 0.0f);
  ImageContent orientation(grey.height, grey.width, "float", 0.0f);
  gradAngle(&grey, &magnitude, &orientation);
  Descriptors out;
  for (const Region& region : regions) {
    std::vector<float> angles;
    computeHistAngle(region.x, region.y, static_cast<int>(region.s), &magnitude, &orientation, angles);
    const float angle = angles.empty() ? 0.0f : angles[0];
    FeatureDescriptor colourRecord(static_cast<float>(region.x), static_cast<float>(region.y), region.s, 0.0f);
    colourRecord.setAngle(angle);
    computeColorSift(&colour, &colourRecord);
    out.colourSift.emplace_back(colourRecord.vec, colourRecord.vec + color_sift_length);
    FeatureDescriptor siftRecord(static_cast<float>(region.x), static_cast<float>(region.y), region.s, 0.0f);
    siftRecord.setAngle(angle);
    computeSiftOrig(nullptr, nullptr, &magnitude, &orientation, &siftRecord);
    out.sift.emplace_back(siftRecord.vec, siftRecord.vec + sift_length);
  }
  return out;
}

// The share of descriptors of a whose nearest neighbour in b (Euclidean, the first of
// equals) is their partner, the descriptor of the same index.
double partnerRate(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
  int partners = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::size_t nearest = 0;
    double nearestDistance = INFINITY;
    for (std::size_t j = 0; j < b.size(); ++j) {
      double distance = 0;
      for (std::size_t k = 0; k < a[i].size(); ++k) {
        const double d = static_cast<double>(a[i][k]) - b[j][k];
        distance += d * d;
      }
      if (distance < nearestDistance) {
        nearestDistance = distance;
        nearest = j;
      }
    }
    partners += nearest == i;
  }
  return static_cast<double>(partners) / static_cast<double>(a.size());
}

// A photograph and the same photograph turned a quarter turn, the detector's regions
// mapped exactly: colour SIFT in angle mode 1 finds the partner of a region about as
// often as SIFT does (200 regions of chelsea.png: colour SIFT 1.00, SIFT 0.99). With
// the grid turned against the orientation, colour SIFT found 0.13.
TEST(ComputeColorSift, TurnsWithTheRegion) {
  const std::string folder = std::string(REGDESC_SOURCE_DIR) + "/examples/";
  ImageContent photo((folder + "chelsea.png").c_str());
  ASSERT_EQ(photo.bufferType, BUF_3UCHAR);
  FeatureList detected;
  loadFeatures((folder + "chelsea.regions").c_str(), detected, 1);
  std::vector<Region> regions, turnedRegions;
  constexpr std::size_t region_count = 200;
  const int width = static_cast<int>(photo.width), height = static_cast<int>(photo.height);
  for (const FeatureDescriptor* record : detected) {
    const float s = record->getScale();
    const int x = static_cast<int>(std::lround(record->getX()));
    const int y = static_cast<int>(std::lround(record->getY()));
    const int margin = static_cast<int>(s) + 2;
    if (!(s >= 3.0f && s <= 40.0f) || x < margin || y < margin || x >= width - margin ||
        y >= height - margin) {
      continue;
    }
    regions.push_back({x, y, s});
    turnedRegions.push_back({height - 1 - y, x, s});
    if (regions.size() == region_count) break;
  }
  deleteDescriptors(detected);
  ASSERT_EQ(regions.size(), region_count);

  ImageContent turned;
  turnQuarter(photo, turned);
  const Descriptors upright = describeAtFirstAngle(photo, regions);
  const Descriptors quarter = describeAtFirstAngle(turned, turnedRegions);
  const double colourRate = partnerRate(upright.colourSift, quarter.colourSift);
  const double siftRate = partnerRate(upright.sift, quarter.sift);
  RecordProperty("colour_sift_partner_rate", std::to_string(colourRate));
  RecordProperty("sift_partner_rate", std::to_string(siftRate));
  EXPECT_GE(colourRate, 0.9) << "SIFT: " << siftRate;
  EXPECT_GE(colourRate, siftRate - 0.1) << "SIFT: " << siftRate;
}


// 10000 marks "no angle": it is described at angle 0, not at sin(10000).
TEST(ComputeColorSift, AngleOutsideRangeCountsAsZero) {
  ImageContent image(15, 15, "3uchar");
  fillColor(image, test::patternColor);
  const std::vector<float> upright = describe(image, 7.0f, 7.0f, 5.0f, 0.0f);
  EXPECT_EQ(describe(image, 7.0f, 7.0f, 5.0f, angle_unset), upright);
  EXPECT_EQ(describe(image, 7.0f, 7.0f, 5.0f, NAN), upright);
  EXPECT_NE(describe(image, 7.0f, 7.0f, 5.0f, 3.0f), upright);
}

// Windows are clipped to the image; empty windows, centres outside and degenerate
// scales give a zero vector (checked for reads outside the image by the sanitizer build).
TEST(ComputeColorSift, BorderAndDegenerateRegions) {
  ImageContent image(12, 10, "3uchar");
  fillColor(image, test::patternColor);
  struct Case { const char* name; float x, y, s; bool zero; };
  const Case cases[] = {
      {"corner", 0.0f, 0.0f, 6.0f, false},     {"far_corner", 9.4f, 11.4f, 30.0f, false},
      {"s_below_half", 5.0f, 5.0f, 0.4f, true}, {"right_of_image", 10.0f, 5.0f, 4.0f, true},
      {"above_image", 5.0f, -1.6f, 4.0f, true}, {"huge_scale", 5.0f, 5.0f, 1e30f, false},
      {"nan_centre", NAN, 5.0f, 4.0f, true},    {"infinite_scale", 5.0f, 5.0f, INFINITY, true},
      {"nan_scale", 5.0f, 5.0f, NAN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> vec = describe(image, c.x, c.y, c.s, 0.0f);
    float total = 0;
    for (const float v : vec) {
      EXPECT_TRUE(std::isfinite(v));
      total += v;
    }
    EXPECT_EQ(total == 0.0f, c.zero);
  }
}

TEST(ComputeColorSift, GreyImageGivesZeroVector) {
  ImageContent image(5, 5, "uchar", 10.0f);
  FeatureDescriptor record(2.0f, 2.0f, 2.0f, 0.0f);
  computeColorSift(&image, &record);
  ASSERT_EQ(record.getSize(), color_sift_length);
  for (int i = 0; i < color_sift_length; ++i) EXPECT_EQ(record.vec[i], 0.0f);
}

}  // namespace
}  // namespace regdesc
