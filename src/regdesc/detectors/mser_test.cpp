#include <gtest/gtest.h>
#include <regdesc/detectors/mser.h>
#include <regdesc/detectors/mser_test_util.h>
#include <regdesc/image/image_content.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>

namespace regdesc {
namespace {

std::vector<MserRegion> detect(const GreyPicture& picture, const MserOptions& options) {
  std::vector<MserRegion> regions;
  std::string error;
  EXPECT_TRUE(detectMserRegions(picture.levels.data(), picture.width, picture.height, options,
                                regions, error))
      << error;
  return regions;
}

TEST(DetectMserRegions, BrightDiscIsOneRegionWithTheDiscsMoments) {
  GreyPicture picture(64, 48, 20);
  const double cx = 30, cy = 22, radius = 10;
  picture.fillDisc(cx, cy, radius, 200);
  const std::vector<MserRegion> regions = detect(picture, MserOptions());
  // The dark background is larger than the default maximum area.
  ASSERT_EQ(regions.size(), 1u);
  const MserRegion& disc = regions[0];
  EXPECT_TRUE(disc.bright);
  EXPECT_EQ(disc.level, 200);
  EXPECT_EQ(disc.variation, 0.0f);
  std::uint32_t inside = 0;
  for (const std::uint8_t v : picture.levels) inside += v == 200;
  EXPECT_EQ(disc.area, inside);
  // Symmetric about its centre: the centroid and the zero cross moment are exact.
  EXPECT_EQ(disc.x, cx);
  EXPECT_EQ(disc.y, cy);
  EXPECT_EQ(disc.xy, 0.0);
  EXPECT_EQ(disc.xx, disc.yy);
  // A disc of radius r has variance r^2 / 4 along each axis (within the digitisation).
  EXPECT_NEAR(2 * std::sqrt(disc.xx), radius, 0.02 * radius);
  // The first pixel in raster order is the disc's top.
  EXPECT_EQ(disc.seed, static_cast<std::uint32_t>((cy - radius) * picture.width + cx));
}

// Blobs at the ends of the grey range have no region delta levels before their own
// threshold: the lower threshold stops at the blob itself, which stays perfectly
// stable instead of counting as grown from nothing.
TEST(DetectMserRegions, BlobsAtTheEndsOfTheGreyRangeAreStable) {
  GreyPicture picture(80, 40, 128);
  picture.fillDisc(20, 20, 8, 0);
  picture.fillDisc(60, 20, 8, 255);
  MserOptions options;
  options.maxVariation = 0;
  const std::vector<MserRegion> regions = detect(picture, options);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_TRUE(regions[0].bright);
  EXPECT_EQ(regions[0].level, 255);
  EXPECT_FALSE(regions[1].bright);
  EXPECT_EQ(regions[1].level, 0);
  for (const MserRegion& region : regions) EXPECT_EQ(region.variation, 0.0f);
}

struct NestedCase {
  const char* name;
  int delta;
  float maxVariation;
  float minDiversity;
  std::vector<int> levels;  // of the regions found, in output order
};

// Squares of 10 x 10 (level 180) in 30 x 30 (120) in 40 x 40 (60) on 100 x 100 (0):
// plateaus of 60 grey levels. A region's variation is the smallest change from delta
// levels before a threshold of its span to delta levels after it: 0 for every square
// while a plateau is wider than 2 delta. With delta 70 they are 800/100 = 8 (the
// innermost, whose path ends in itself), 1500/900 = 1.67 and 9100/1600 = 5.69: the
// middle square is the local minimum and the variation bound decides.
TEST(DetectMserRegions, NestedSquaresGiveTheStableOnesForDelta) {
  GreyPicture picture(100, 100, 0);
  picture.fillRectangle(30, 30, 70, 70, 60);
  picture.fillRectangle(35, 35, 65, 65, 120);
  picture.fillRectangle(45, 45, 55, 55, 180);
  const NestedCase cases[] = {
      {"small_delta_all", 5, 0.25f, 0.2f, {180, 120, 60}},
      {"delta_70_middle", 70, 2.0f, 0.2f, {120}},
      {"delta_70_too_variable", 70, 1.5f, 0.2f, {}},
      // 900 is within 50 % of 1600: equal variations, the larger square stays.
      {"diversity_keeps_ancestor", 5, 0.25f, 0.5f, {180, 60}},
      {"delta_29_still_all", 29, 0.25f, 0.2f, {180, 120, 60}},
      // The middle plateau is no longer wider than 2 delta: the middle square changes
      // by 700/900 = 0.78 at best, above the innermost's 0, while the largest one's
      // 700/1600 = 0.44 is below it.
      {"delta_30_drops_middle", 30, 10.0f, 0.0f, {180, 60}},
  };
  for (const NestedCase& c : cases) {
    SCOPED_TRACE(c.name);
    MserOptions options;
    options.delta = c.delta;
    options.maxVariation = c.maxVariation;
    options.minDiversity = c.minDiversity;
    std::vector<int> levels;
    for (const MserRegion& region : detect(picture, options)) {
      EXPECT_TRUE(region.bright);
      levels.push_back(region.level);
    }
    EXPECT_EQ(levels, c.levels);
  }
}

TEST(DetectMserRegions, FlatImageHasNone) {
  MserOptions options;
  options.minArea = 0;
  options.maxArea = 1;
  for (const int level : {0, 128, 255}) {
    SCOPED_TRACE(level);
    EXPECT_TRUE(detect(GreyPicture(40, 30, static_cast<std::uint8_t>(level)), options).empty());
  }
}

// A ramp along the rows with noise of a few levels: every threshold set grows steadily,
// so nothing is stable under a strict variation bound; a loose one finds regions, which
// shows the ramp is not empty of candidates.
TEST(DetectMserRegions, NoisyRampHasNoneUnderStrictVariation) {
  GreyPicture picture(256, 64, 0);
  std::mt19937 random(11);
  for (unsigned r = 0; r < picture.height; ++r)
    for (unsigned c = 0; c < picture.width; ++c)
      picture.at(c, r) = static_cast<std::uint8_t>(std::clamp<int>(c + random() % 5 - 2, 0, 255));
  MserOptions strict;
  strict.maxVariation = 0.02f;
  EXPECT_TRUE(detect(picture, strict).empty());
  MserOptions loose;
  loose.maxVariation = 100;
  loose.maxArea = 1;
  EXPECT_FALSE(detect(picture, loose).empty());
}

struct PolarityCase {
  const char* name;
  bool bright, dark;
  std::vector<int> levels;  // bright regions first
};

TEST(DetectMserRegions, ChosenPolaritiesInOrder) {
  GreyPicture picture(80, 40, 128);
  picture.fillDisc(20, 20, 8, 10);   // dark
  picture.fillDisc(60, 20, 8, 240);  // bright
  picture.fillDisc(40, 30, 4, 250);  // bright, smaller than the minimum area
  const PolarityCase cases[] = {
      {"both", true, true, {240, 10}}, {"bright", true, false, {240}}, {"dark", false, true, {10}}};
  for (const PolarityCase& c : cases) {
    SCOPED_TRACE(c.name);
    MserOptions options;
    options.bright = c.bright;
    options.dark = c.dark;
    const std::vector<MserRegion> regions = detect(picture, options);
    std::vector<int> levels;
    for (const MserRegion& region : regions) {
      levels.push_back(region.level);
      EXPECT_EQ(region.bright, region.level > 128);
    }
    EXPECT_EQ(levels, c.levels);
  }
}

// Regions of one threshold come by seed; thresholds in flood order (bright: falling).
TEST(DetectMserRegions, OrderIsThresholdThenSeed) {
  GreyPicture picture(90, 60, 0);
  picture.fillRectangle(60, 5, 75, 20, 200);   // seed row 5
  picture.fillRectangle(10, 30, 25, 45, 200);  // seed row 30
  picture.fillRectangle(40, 10, 55, 25, 220);
  picture.fillRectangle(5, 2, 20, 17, 100);
  const std::vector<MserRegion> regions = detect(picture, MserOptions());
  ASSERT_EQ(regions.size(), 4u);
  EXPECT_EQ(regions[0].level, 220);
  EXPECT_EQ(regions[1].level, 200);
  EXPECT_EQ(regions[1].seed, 5u * 90 + 60);
  EXPECT_EQ(regions[2].level, 200);
  EXPECT_EQ(regions[2].seed, 30u * 90 + 10);
  EXPECT_EQ(regions[3].level, 100);
}

// Areas of the 4-connected components of the pixels (raster indices of a width-wide
// image) whose level lies beyond `threshold`: >= for bright regions, <= for dark ones.
std::vector<std::uint32_t> componentAreasBeyond(const std::vector<std::uint8_t>& levels,
                                                unsigned width,
                                                const std::vector<std::uint32_t>& pixels,
                                                bool bright, int threshold) {
  std::set<std::uint32_t> open;
  for (const std::uint32_t p : pixels) {
    if (bright ? levels[p] >= threshold : levels[p] <= threshold) open.insert(p);
  }
  std::vector<std::uint32_t> areas;
  while (!open.empty()) {
    std::vector<std::uint32_t> queue = {*open.begin()};
    open.erase(open.begin());
    for (std::size_t next = 0; next < queue.size(); ++next) {
      const std::uint32_t p = queue[next];
      const std::uint32_t neighbours[4] = {p - 1, p + 1, p - width, p + width};
      const bool valid[4] = {p % width > 0, p % width + 1 < width, p >= width, true};
      for (int i = 0; i < 4; ++i) {
        const auto found = open.find(neighbours[i]);
        if (valid[i] && found != open.end()) {
          queue.push_back(*found);
          open.erase(found);
        }
      }
    }
    areas.push_back(static_cast<std::uint32_t>(queue.size()));
  }
  return areas;
}

// On a photograph, every region is checked against a plain search from its seed: its
// pixels, area, moments and variation (the components delta levels before and after
// a threshold of its span).
TEST(DetectMserRegions, RegionsOfAPhotographMatchAPlainSearch) {
  const ImageContent image(REGDESC_SOURCE_DIR "/examples/camera.png");
  ASSERT_EQ(image.bufferType, BUF_UCHAR);
  std::vector<std::uint8_t> levels;
  std::string error;
  ASSERT_TRUE(mserGreyLevels(image, levels, error)) << error;
  const MserOptions options;
  std::vector<MserRegion> regions;
  ASSERT_TRUE(detectMserRegions(image, options, regions, error)) << error;
  ASSERT_GT(regions.size(), 20u);
  int bright = 0;
  for (const MserRegion& region : regions) {
    SCOPED_TRACE(testing::Message() << "level " << region.level << " seed " << region.seed);
    bright += region.bright;
    std::vector<std::uint32_t> pixels;
    mserRegionPixels(levels.data(), image.width, image.height, region, pixels);
    ASSERT_EQ(pixels.size(), region.area);
    EXPECT_EQ(pixels.front(), region.seed);
    EXPECT_GE(region.area, options.minArea);
    EXPECT_LE(region.area, options.maxArea * image.size);
    EXPECT_LE(region.variation, options.maxVariation);
    double sx = 0, sy = 0;
    for (const std::uint32_t p : pixels) sx += p % image.width, sy += p / image.width;
    const double mx = sx / region.area, my = sy / region.area;
    double xx = 0, xy = 0, yy = 0;
    for (const std::uint32_t p : pixels) {
      const double dx = p % image.width - mx, dy = p / image.width - my;
      xx += dx * dx, xy += dx * dy, yy += dy * dy;
    }
    EXPECT_NEAR(region.x, mx, 1e-9);
    EXPECT_NEAR(region.y, my, 1e-9);
    EXPECT_NEAR(region.xx, xx / region.area, 1e-7);
    EXPECT_NEAR(region.xy, xy / region.area, 1e-7);
    EXPECT_NEAR(region.yy, yy / region.area, 1e-7);
    // At some threshold t of the region's span (t from its own level on, while the
    // region stays the same, at most delta levels), the variation is the growth from
    // one of the components of its pixels beyond t - delta to the region holding it at
    // t + delta; where no pixel lies beyond t - delta, the path ended in a smaller
    // region of its own, and only the bound by the wider region is checked.
    const std::vector<std::uint32_t> own = pixels;
    const int step = region.bright ? -1 : 1;  // towards the wider regions
    bool matched = false, pathEnded = false;
    for (int i = 0; i <= options.delta; ++i) {
      const int t = region.level + step * i;
      if (t < 0 || t > 255) break;
      MserRegion same = region;
      same.level = t;
      mserRegionPixels(levels.data(), image.width, image.height, same, pixels);
      if (pixels.size() != region.area) break;
      MserRegion wider = region;
      wider.level = std::clamp(t + step * options.delta, 0, 255);
      mserRegionPixels(levels.data(), image.width, image.height, wider, pixels);
      const std::size_t widerArea = pixels.size();
      const std::vector<std::uint32_t> inner = componentAreasBeyond(
          levels, image.width, own, region.bright, t - step * options.delta);
      if (inner.empty()) {
        pathEnded = true;
        EXPECT_LT(region.variation,
                  static_cast<float>(static_cast<double>(widerArea) / region.area));
      }
      for (const std::uint32_t a : inner) {
        matched |= region.variation ==
                   static_cast<float>(static_cast<double>(widerArea - a) / region.area);
      }
    }
    EXPECT_TRUE(matched || pathEnded);
  }
  EXPECT_GT(bright, 0);
  EXPECT_LT(bright, static_cast<int>(regions.size()));
}

// Beyond two million pixels the flood fetches rows ahead; the regions must still be
// exactly the components a plain search finds. Random rectangles of random levels.
TEST(DetectMserRegions, RegionsOfALargeImageMatchAPlainSearch) {
  GreyPicture picture(1600, 1400, 128);
  std::mt19937 random(5);
  for (int i = 0; i < 400; ++i) {
    const unsigned x = random() % 1580, y = random() % 1380;
    const unsigned w = 10 + random() % 60, h = 10 + random() % 60;
    picture.fillRectangle(x, y, std::min(x + w, 1600u), std::min(y + h, 1400u),
                          static_cast<std::uint8_t>(random() % 256));
  }
  MserOptions options;
  options.maxArea = 20000;
  const std::vector<MserRegion> regions = detect(picture, options);
  ASSERT_GT(regions.size(), 100u);
  for (std::size_t i = 0; i < regions.size(); i += 7) {
    const MserRegion& region = regions[i];
    SCOPED_TRACE(testing::Message() << "region " << i);
    std::vector<std::uint32_t> pixels;
    mserRegionPixels(picture.levels.data(), picture.width, picture.height, region, pixels);
    ASSERT_EQ(pixels.size(), region.area);
    EXPECT_EQ(pixels.front(), region.seed);
    double sx = 0, sy = 0;
    for (const std::uint32_t p : pixels) sx += p % picture.width, sy += p / picture.width;
    EXPECT_NEAR(region.x, sx / region.area, 1e-9);
    EXPECT_NEAR(region.y, sy / region.area, 1e-9);
  }
}

TEST(DetectMserRegions, TinyImagesGiveTheirOnePixelAndItsRest) {
  MserOptions options;
  options.minArea = 0;
  options.maxArea = 1;
  const unsigned sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
    GreyPicture picture(size[0], size[1], 50);
    picture.at(0, 0) = 200;  // a one-pixel region, unless it is the whole image
    const std::vector<MserRegion> regions = detect(picture, options);
    const std::size_t expected = size[0] * size[1] > 1 ? 2 : 0;  // one bright, one dark
    EXPECT_EQ(regions.size(), expected);
  }
}

// The same levels held as bytes, floats or three equal colour planes give the same regions.
TEST(DetectMserRegions, SameRegionsForEveryBufferKind) {
  GreyPicture picture(50, 40, 30);
  picture.fillDisc(15, 15, 7, 220);
  picture.fillRectangle(28, 10, 45, 35, 90);
  const std::unique_ptr<ImageContent> bytes = picture.image();
  ImageContent floats(picture.height, picture.width, "float");
  ImageContent colour(picture.height, picture.width, "3uchar");
  for (std::size_t i = 0; i < picture.levels.size(); ++i) {
    floats.floatGray[0][i] = picture.levels[i] + 0.75f;  // truncated back
    colour.ucharRed[0][i] = colour.ucharGreen[0][i] = colour.ucharBlue[0][i] = picture.levels[i];
  }
  std::vector<MserRegion> expected, regions;
  std::string error;
  ASSERT_TRUE(detectMserRegions(*bytes, MserOptions(), expected, error)) << error;
  ASSERT_EQ(expected.size(), 2u);
  for (const ImageContent* image : {&floats, &colour}) {
    ASSERT_TRUE(detectMserRegions(*image, MserOptions(), regions, error)) << error;
    ASSERT_EQ(regions.size(), expected.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
      EXPECT_EQ(regions[i].level, expected[i].level);
      EXPECT_EQ(regions[i].area, expected[i].area);
      EXPECT_EQ(regions[i].x, expected[i].x);
      EXPECT_EQ(regions[i].yy, expected[i].yy);
    }
  }
}

TEST(MserGreyLevels, ClampsFloatSamples) {
  ImageContent floats(1, 5, "float");
  const float samples[5] = {-3.0f, 12.9f, 255.0f, 300.0f, std::nanf("")};
  std::copy(samples, samples + 5, floats.floatGray[0]);
  std::vector<std::uint8_t> levels;
  std::string error;
  ASSERT_TRUE(mserGreyLevels(floats, levels, error));
  EXPECT_EQ(levels, (std::vector<std::uint8_t>{0, 12, 255, 255, 0}));
}

struct BadOptionCase {
  const char* name;
  void (*change)(MserOptions&);
};

TEST(DetectMserRegions, BadOptionsAndImagesAreErrors) {
  const BadOptionCase cases[] = {
      {"delta_0", [](MserOptions& o) { o.delta = 0; }},
      {"delta_256", [](MserOptions& o) { o.delta = 256; }},
      {"negative_min_area", [](MserOptions& o) { o.minArea = -1; }},
      {"zero_max_area", [](MserOptions& o) { o.maxArea = 0; }},
      {"nan_max_area", [](MserOptions& o) { o.maxArea = std::nan(""); }},
      {"min_above_max", [](MserOptions& o) { o.minArea = 500, o.maxArea = 0.01; }},
      {"negative_variation", [](MserOptions& o) { o.maxVariation = -0.1f; }},
      {"infinite_variation", [](MserOptions& o) { o.maxVariation = INFINITY; }},
      {"diversity_1", [](MserOptions& o) { o.minDiversity = 1; }},
      {"negative_diversity", [](MserOptions& o) { o.minDiversity = -0.5f; }},
      {"no_polarity", [](MserOptions& o) { o.bright = o.dark = false; }},
      {"zero_radius", [](MserOptions& o) { o.radius = 0; }},
  };
  GreyPicture picture(100, 100, 0);
  picture.fillDisc(50, 50, 10, 255);
  const std::unique_ptr<ImageContent> image = picture.image();
  for (const BadOptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    MserOptions options;
    c.change(options);
    std::vector<MserRegion> regions(3);
    std::string error;
    EXPECT_FALSE(detectMserRegions(*image, options, regions, error));
    EXPECT_TRUE(regions.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  std::vector<MserRegion> regions(1);
  std::string error;
  ImageContent empty;
  EXPECT_FALSE(detectMserRegions(empty, MserOptions(), regions, error));
  EXPECT_EQ(error, "MSER detection needs a non-empty image");
  ImageContent colourFloat(4, 4, "3float");
  EXPECT_FALSE(detectMserRegions(colourFloat, MserOptions(), regions, error));
  EXPECT_EQ(error, "MSER detection needs a grey or 8-bit colour image, got buffer type 8");
  EXPECT_TRUE(regions.empty());
}

}  // namespace
}  // namespace regdesc
