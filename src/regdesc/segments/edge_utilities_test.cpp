/*
 * Checks the junction test, the gamma filter and the chain drawing on images of a few pixels. The
 * junction cases share one T-shaped pattern and change a single condition at a time, so a failing
 * case points to the rule that broke.
 */
#include <regdesc/segments/edge_utilities.h>

#include <gtest/gtest.h>

#include <cmath>

namespace regdesc {
namespace {

TEST(BreakPoint, TrueOnlyAtAJunctionStrongerThanItsBranches) {
  // A T: a horizontal bar on row 3 and a stem below its middle (column 3).
  struct Case { const char* name; int x, y; float centre, neighbour; bool withStem; bool expected; };
  // With the stem, the centre (3, 3) has three edge neighbours: (2, 3), (4, 3) and (3, 4). Without
  // it only two are left, one short of a junction.
  const Case cases[] = {{"t_junction", 3, 3, 150, 120, true, true},
                        {"line_pixel_two_branches", 3, 3, 150, 120, false, false},
                        {"neighbour_as_strong", 3, 3, 150, 150, true, false},
                        {"centre_not_above_100", 3, 3, 100, 50, true, false},
                        {"off_the_edges", 3, 1, 150, 120, true, false},
                        {"outside_the_image", -1, 3, 150, 120, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent edges(7, 7, "float", 0.0f), values(7, 7, "float", 0.0f);
    for (int x = 1; x <= 5; ++x) edges.floatGray[3][x] = 255;
    if (c.withStem)
      for (int y = 4; y <= 5; ++y) edges.floatGray[y][3] = 255;
    // Every pixel gets the neighbour value first; the centre and the strong off-edge pixel are
    // then overwritten, so this order must be kept.
    for (unsigned i = 0; i < values.size; ++i) values.floatGray[0][i] = c.neighbour;
    values.floatGray[3][3] = c.centre;
    // This pixel is also the one asked about in off_the_edges, where even 500 gives false because
    // it is not in the edge image.
    values.floatGray[1][3] = 500;  // not an edge pixel: its value does not count
    EXPECT_EQ(breakPoint(&edges, &values, c.x, c.y), c.expected);
  }
}

TEST(BreakPoint, IsolatedPixelAndCornerPixelAreNoJunctions) {
  ImageContent edges(5, 5, "float", 0.0f), values(5, 5, "float", 200.0f);
  edges.floatGray[2][2] = 255;
  // The value 200 is strong enough, but the pixel has no edge neighbours at all.
  EXPECT_FALSE(breakPoint(&edges, &values, 2, 2));
  edges.set(255.0f);
  values.set(0.0f);
  values.floatGray[0][0] = 200;
  // A corner with three edge neighbours inside; those outside count as 0, never read.
  EXPECT_TRUE(breakPoint(&edges, &values, 0, 0));
  values.floatGray[4][4] = 200;
  ImageContent smaller(4, 5, "float", 0.0f);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(breakPoint(&edges, &smaller, 1, 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "breakPoint: needs two float images of the same size\n");
}

TEST(GammaFilter, SquareRootTimesSixteen) {
  ImageContent img(1, 5, "float");
  // Inputs with exact roots, the top grey level, and a negative sample that must become 0 rather
  // than NaN.
  const float in[] = {0, 1, 4, 255, -9};
  const float expected[] = {0, 16, 32, static_cast<float>(std::sqrt(255.0) * 16), 0};
  for (int i = 0; i < 5; ++i) img.floatGray[0][i] = in[i];
  gammaFilter(&img);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(img.floatGray[0][i], expected[i]) << i;
}

TEST(DrawEdge, WritesRelativePointsAndSkipsThoseOutside) {
  ImageContent img(6, 6, "float", 0.0f);
  Segment seg;
  seg.cx = 2;
  seg.cy = 3;
  seg.addPoint(0, 0, 0, 1);
  seg.addPoint(1, -1, 0, 1);
  // The centre column 2 plus -3 gives -1.
  seg.addPoint(-3, 0, 0, 1);  // column -1
  seg.addPoint(0, 3, 0, 1);   // row 6
  drawEdge(&img, &seg, 7);
  float sum = 0;
  for (unsigned i = 0; i < img.size; ++i) sum += img.floatGray[0][i];
  EXPECT_EQ(img.floatGray[3][2], 7.0f);
  EXPECT_EQ(img.floatGray[2][3], 7.0f);
  // Two points of value 7 give 14. A skipped point written anywhere else in the image would raise
  // the sum.
  EXPECT_EQ(sum, 14.0f);
}

}  // namespace
}  // namespace regdesc
