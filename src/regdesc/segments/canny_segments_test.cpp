/*
 * Runs the whole contour-segment extraction, first on synthetic gradients whose edge positions and
 * lengths are known, then on a photograph. The synthetic cases pin down which edges yield records
 * and the values in them; the photograph checks ranges and that a second run repeats the first.
 * Edge image and records are checked separately, since an edge may stay in out without giving a
 * record.
 */
#include <regdesc/segments/canny_segments.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <regdesc/filters/gradient.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/testing/gradient_fixture.h>

namespace regdesc {
namespace {

// Owns the records cannySegments appends.
struct Records {
  std::vector<FeatureDescriptor*> list;
  ~Records() {
    for (FeatureDescriptor* f : list) delete f;
  }
};

// The default thresholds lie on either side of nothing but weak gradients: the drawn magnitude of
// 100 exceeds high. Records goes by reference because a copy would delete the same pointers twice.
void run(test::GradientFixture& f, Records& records, float low = 5.0f, float high = 50.0f) {
  cannySegments(&f.dx, &f.dy, &f.mag, &f.ori, &f.out, records.list, low, high);
}

TEST(CannySegments, OneLongEdgeGivesOneRecordAndShortOnesNone) {
  test::GradientFixture f(40, 40);
  f.vertical(10, 5, 34, 100.0f);     // 30 pixels, orientation 0
  f.horizontal(25, 20, 29, 100.0f);  // 10 pixels, dropped
  Records records;
  run(f, records);
  ASSERT_EQ(records.list.size(), 1u);
  const FeatureDescriptor* r = records.list[0];
  EXPECT_EQ(r->getX(), 10.0f);
  // Rows 5 to 34 average 19.5; the expected centre is the whole number below.
  EXPECT_EQ(r->getY(), 19.0f);
  EXPECT_NEAR(r->getScale(), 17.34f, 0.005f);
  // Twice the root mean square distance from row 19: the offsets run from -14 to 15, their squares
  // sum to 2255, and 2 * sqrt(2255 / 30) is about 17.34.
  EXPECT_EQ(r->getScale(), static_cast<float>(2.0 * std::sqrt(static_cast<double>(2255.0f / 30.0f))));
  EXPECT_EQ(r->getAngle(), 0.0f);
  EXPECT_EQ(r->getType(), 526336.0f);
  EXPECT_EQ(r->getSize(), 96);
  EXPECT_EQ(f.out.floatGray[20][10], 255.0f);
  // The short edge is dropped from the records only; the follower clears a working copy, so out
  // keeps both edges.
  EXPECT_EQ(f.out.floatGray[25][22], 255.0f);
}

TEST(CannySegments, AClassOfTwoLongPiecesGivesThreeRecords) {
  // A vertical run and a horizontal run meeting diagonally: one class, two pieces
  // (the follower stops at the turn).
  test::GradientFixture f(40, 45);
  // The run ends at (10, 29) and the next begins at (11, 30), so the two are 8-connected. Each has
  // 25 pixels, above segment_min_points, so neither is joined or dropped.
  f.vertical(10, 5, 29, 100.0f);
  f.horizontal(30, 11, 35, 100.0f);
  Records records;
  run(f, records);
  ASSERT_EQ(records.list.size(), 3u);
  EXPECT_EQ(records.list[0]->getX(), 10.0f);
  EXPECT_EQ(records.list[1]->getY(), 30.0f);
  // The third record covers both pieces together, hence its larger spread.
  EXPECT_GT(records.list[2]->getScale(), records.list[0]->getScale());
}

TEST(CannySegments, WeakOrShortClassesGiveNothing) {
  struct Case { const char* name; int length; float high; };
  // "weak" is long enough, but its magnitude of 100 lies between low 5 and high 200; "short" is
  // strong, but one pixel under segment_min_points.
  const Case cases[] = {{"weak", 30, 200.0f}, {"short", 19, 50.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GradientFixture f(40, 40);
    f.vertical(10, 5, 5 + c.length - 1, 100.0f);
    Records records;
    run(f, records, 5.0f, c.high);
    EXPECT_TRUE(records.list.empty());
    EXPECT_NE(f.out.floatGray[10][10], 0.0f);
  }
}

TEST(CannySegments, ImagesOfDifferentSizesChangeNothing) {
  test::GradientFixture f(40, 40);
  f.vertical(10, 5, 34, 100.0f);
  ImageContent smaller(39, 40, "float", 0.0f);
  Records records;
  testing::internal::CaptureStdout();
  cannySegments(&f.dx, &f.dy, &f.mag, &smaller, &f.out, records.list, 5.0f, 50.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "cannySegments: needs float images of the same size\n");
  EXPECT_TRUE(records.list.empty());
  // The size check comes before edge detection, so out is still blank.
  EXPECT_EQ(f.out.floatGray[10][10], 0.0f);
}

TEST(CannySegments, PhotographGivesFiniteQuantisedRecords) {
  ImageContent img(REGDESC_SOURCE_DIR "/examples/astronaut.png");
  ASSERT_GT(img.size, 0u);
  img.toGRAY();
  img.char2float();
  ASSERT_EQ(img.bufferType, BUF_FLOAT);
  ImageContent dx(img.height, img.width, "float"), dy(img.height, img.width, "float");
  ImageContent mag(img.height, img.width, "float"), ori(img.height, img.width, "float");
  ImageContent out(img.height, img.width, "float", 0.0f);
  deriche::dX(&img, &dx, 1.0f);
  deriche::dY(&img, &dy, 1.0f);
  gradAngle(&dx, &dy, &mag, &ori);
  Records records;
  cannySegments(&dx, &dy, &mag, &ori, &out, records.list, 5.0f, 15.0f);
  EXPECT_GT(records.list.size(), 100u);
  for (const FeatureDescriptor* r : records.list) {
    ASSERT_EQ(r->getSize(), 96);
    EXPECT_TRUE(std::isfinite(r->getScale()) && r->getScale() > 0);
    EXPECT_GE(r->getX(), 0.0f);
    EXPECT_LT(r->getX(), static_cast<float>(img.width));
    for (int i = 0; i < 96; ++i) ASSERT_TRUE(r->vec[i] >= 0 && r->vec[i] <= 255);
  }
  // Same input, same records.
  Records again;
  // out holds the first run's edges and must be cleared again, as cannySegments expects a zeroed
  // image.
  out.set(0.0f);
  cannySegments(&dx, &dy, &mag, &ori, &out, again.list, 5.0f, 15.0f);
  // Must be an ASSERT: the loop below indexes both lists by the same k.
  ASSERT_EQ(again.list.size(), records.list.size());
  for (std::size_t k = 0; k < records.list.size(); ++k)
    for (int i = 0; i < 96; ++i) ASSERT_EQ(again.list[k]->vec[i], records.list[k]->vec[i]);
}

}  // namespace
}  // namespace regdesc
