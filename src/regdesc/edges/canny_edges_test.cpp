/*
 * Runs cannyEdges on gradients drawn by hand, where edges, labels and strengths can be worked out
 * on paper, and on random images, where plainCanny supplies the expected result. A hand-drawn test
 * sets pixels in an EdgeFixture, calls run once and reads the edge and label images. The remaining
 * tests cover refused input and check that the shorter overloads equal the core fed with
 * separately computed gradients.
 */
#include <regdesc/edges/canny_edges.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <regdesc/filters/gradient.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/edges/label_classes.h>
#include <regdesc/testing/gradient_fixture.h>
#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

// The hand-drawn gradient images with a label image, all 0: a pixel gets a magnitude and
// a unit gradient direction.
struct EdgeFixture : test::GradientFixture {
  ImageContent labels;
  EdgeFixture(unsigned rows, unsigned columns)
      : GradientFixture(rows, columns), labels(rows, columns, "float", 0.0f) {}
  // Returns the largest representative label plus one, so 1 means no edge and 2 a single class
  // with label 1. Neither out nor labels is cleared here, so each run needs a fresh fixture or
  // cleared images.
  int run(float low, float high) {
    int nLabels = 0;
    cannyEdges(&dx, &dy, &mag, &out, &labels, low, high, nLabels);
    return nLabels;
  }
};

// The detector with the table rule of updateLabels, written plainly: the reference that
// the union-find classes of cannyEdges must match exactly.
int plainCanny(ImageContent* dx, ImageContent* dy, ImageContent* mag, ImageContent* out,
               ImageContent* labels, float low, float high) {
  const int W = static_cast<int>(mag->width), H = static_cast<int>(mag->height);
  int nLabels = 0;
  // Entry 0 stands for "no label", so label n sits at index n of both tables. Status 1 is strong,
  // 2 is weak.
  std::vector<int> status = {0}, equivalence = {0};
  int next = 1;
  // Provisional labels are kept in the label image itself, so it must be all 0 on entry.
  // cannyEdges has its own buffer and does not need this.
  float** lab = labels->floatGray;
  // Stopping at H - 3 and W - 3 matches the detector's window and keeps every neighbour index used
  // below inside the image.
  for (int y = 1; y <= H - 3; ++y) {
    for (int x = 1; x <= W - 3; ++x) {
      const float m = mag->floatGray[y][x];
      if (m <= low) continue;
      const float tx = dx->floatGray[y][x] / m, ty = dy->floatGray[y][x] / m;
      const float a = mag->getValue(x + tx, y + ty), b = mag->getValue(x - tx, y - ty);
      if (a > m || b >= m) continue;
      if (m > high) out->floatGray[y][x] = 255;
      // These four neighbours come before (x, y) in the row-by-row scan, so their labels are
      // already settled for this pass.
      const float neighbours[] = {lab[y - 1][x - 1], lab[y - 1][x], lab[y - 1][x + 1], lab[y][x - 1]};
      int found = 0;
      for (float n : neighbours)
        if (n != 0) {
          found = static_cast<int>(n);
          break;
        }
      if (found != 0) {
        lab[y][x] = static_cast<float>(found);
        // Strength is only ever raised: a later weak pixel with the same label leaves the status
        // alone.
        if (m > high) status[found] = 1;
      } else {
        lab[y][x] = static_cast<float>(next);
        status.push_back(m > high ? 1 : 2);
        // A new label starts as its own representative.
        equivalence.push_back(next);
        ++next;
      }
    }
  }
  for (int y = 1; y <= H - 3; ++y) {
    for (int x = 1; x <= W - 3; ++x) {
      const int l = static_cast<int>(lab[y][x]);
      if (l == 0) continue;
      int current = equivalence[l];
      const float neighbours[] = {lab[y][x + 1], lab[y + 1][x], lab[y + 1][x + 1], lab[y + 1][x - 1]};
      for (float nf : neighbours) {
        const int n = static_cast<int>(nf);
        // Pairs that already share a representative are skipped, so the table is updated only
        // where two classes really meet.
        if (n != 0 && equivalence[n] != current) updateLabels(equivalence, status, current, n);
      }
    }
  }
  for (int y = 1; y <= H - 3; ++y) {
    for (int x = 1; x <= W - 3; ++x) {
      const int l = static_cast<int>(lab[y][x]);
      if (l <= 0) continue;
      const int rep = equivalence[l];
      float& o = out->floatGray[y][x];
      // In a weak class, a pixel that is already nonzero in out still becomes 255. This mirrors
      // the third pass of cannyEdges and is why out has to start at 0.
      o = status[rep] == 1 ? 255.0f : (o == 0 ? 1.0f : 255.0f);
      // Replacing labels in place is harmless here: each pixel is read once before it is
      // overwritten, and the tables no longer change.
      lab[y][x] = static_cast<float>(rep);
      if (rep > nLabels) nLabels = rep;
    }
  }
  return nLabels + 1;
}

TEST(CannyEdges, TinyImagesHaveNoEdges) {
  const unsigned sizes[][2] = {{3, 10}, {10, 3}, {1, 1}, {3, 3}, {2, 40}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
    EdgeFixture f(size[0], size[1]);
    for (unsigned r = 0; r < size[0]; ++r)
      for (unsigned c = 0; c < size[1]; ++c) f.set(c, r, 100.0f + r + c, 1.0f, 0.0f);
    // The 7 reveals a write to the label image, which 0 would hide. The result is still 1, because
    // the early return also adds one to nLabels.
    f.labels.set(7.0f);
    EXPECT_EQ(f.run(1.0f, 2.0f), 1);
    for (unsigned i = 0; i < f.out.size; ++i) {
      EXPECT_EQ(f.out.floatGray[0][i], 0.0f);
      EXPECT_EQ(f.labels.floatGray[0][i], 7.0f);
    }
  }
}

TEST(CannyEdges, ThresholdsAreStrictlyExceeded) {
  // One vertical line of magnitude 10 with its gradient along x.
  struct Case { const char* name; float low, high, expected; };
  // The magnitude is 10 throughout: 10 > 10 fails for at_low, so there is no edge; for at_high the
  // pixel passes low but not high and stays weak; 10 > 9.99 makes it strong.
  const Case cases[] = {{"at_low", 10.0f, 20.0f, 0.0f},
                        {"at_high", 5.0f, 10.0f, canny_weak_edge},
                        {"above_high", 5.0f, 9.99f, canny_strong_edge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeFixture f(12, 12);
    // Rows 1 to 9 are all the rows scanned in an image 12 high. Each pixel takes the label of the
    // one above it, which leaves one class and nLabels = 2.
    for (int y = 1; y <= 9; ++y) f.set(5, y, 10.0f, 1.0f, 0.0f);
    const int nLabels = f.run(c.low, c.high);
    for (int y = 1; y <= 9; ++y) EXPECT_EQ(f.out.floatGray[y][5], c.expected) << "row " << y;
    EXPECT_EQ(nLabels, c.expected == 0.0f ? 1 : 2);
    EXPECT_EQ(f.labels.floatGray[4][5], c.expected == 0.0f ? 0.0f : 1.0f);
  }
}

TEST(CannyEdges, OnAPlateauThePixelWhoseForwardNeighbourIsEqualSurvives) {
  EdgeFixture f(10, 10);
  // At column 4 the forward sample is 10, not greater than 10, and the backward one is 0, so the
  // pixel stays. At column 5 the backward sample is 10, which is enough to drop it.
  for (int y = 1; y <= 7; ++y) {
    f.set(4, y, 10.0f, 1.0f, 0.0f);
    f.set(5, y, 10.0f, 1.0f, 0.0f);
  }
  f.run(1.0f, 5.0f);
  for (int y = 1; y <= 7; ++y) {
    EXPECT_EQ(f.out.floatGray[y][4], canny_strong_edge);
    EXPECT_EQ(f.out.floatGray[y][5], 0.0f);
  }
}

TEST(CannyEdges, OneStrongPixelMakesTheWholeLineStrong) {
  for (const bool withStrong : {true, false}) {
    SCOPED_TRACE(withStrong ? "touching a strong pixel" : "all weak");
    EdgeFixture f(10, 20);
    for (int x = 2; x <= 15; ++x) f.set(x, 5, 10.0f, 0.0f, 1.0f);
    // The gradient points across the line, so the 30 is not compared with its neighbours in the
    // row and suppresses none of them. Columns 2 to 12 are labelled before it is reached, so they
    // become strong only through their class.
    if (withStrong) f.set(13, 5, 30.0f, 0.0f, 1.0f);
    EXPECT_EQ(f.run(5.0f, 20.0f), 2);
    for (int x = 2; x <= 15; ++x) {
      EXPECT_EQ(f.out.floatGray[5][x], withStrong ? canny_strong_edge : canny_weak_edge) << x;
      EXPECT_EQ(f.labels.floatGray[5][x], 1.0f);
    }
    EXPECT_EQ(f.out.floatGray[5][1], 0.0f);
    EXPECT_EQ(f.out.floatGray[4][8], 0.0f);
  }
}

TEST(CannyEdges, UShapeEndsWithTheSmallerLabelOnBothArms) {
  // Arms at columns 3 and 9 (rows 2..7) open labels 1 and 2; the bottom (row 8, columns
  // 4..8) touches both diagonally and joins them.
  EdgeFixture f(12, 13);
  for (int y = 2; y <= 7; ++y) {
    f.set(3, y, 10.0f, 1.0f, 0.0f);
    f.set(9, y, 10.0f, 1.0f, 0.0f);
  }
  // Pixel (4, 8) takes label 1 from (3, 7) and passes it along the row. Pixel (8, 8) finds label 2
  // at its upper right before it looks left, so the classes meet between columns 7 and 8. The
  // larger label disappears, hence nLabels is 2 and not 3.
  for (int x = 4; x <= 8; ++x) f.set(x, 8, 10.0f, 0.0f, 1.0f);
  EXPECT_EQ(f.run(5.0f, 20.0f), 2);
  for (int y = 2; y <= 7; ++y) {
    EXPECT_EQ(f.labels.floatGray[y][3], 1.0f);
    EXPECT_EQ(f.labels.floatGray[y][9], 1.0f);
  }
  for (int x = 4; x <= 8; ++x) EXPECT_EQ(f.labels.floatGray[8][x], 1.0f);
}

TEST(CannyEdges, NonEdgeSamplesOfTheLabelImageAreNeverTakenForLabels) {
  EdgeFixture f(10, 20);
  for (int x = 2; x <= 15; ++x) f.set(x, 5, 10.0f, 0.0f, 1.0f);
  // Taken for a label, 1e9 would index far beyond the class tables. Edge pixels are overwritten
  // with their representative, while others, such as row 4, column 5, keep the value.
  f.labels.set(1e9f);
  EXPECT_EQ(f.run(5.0f, 20.0f), 2);
  for (int x = 2; x <= 15; ++x) EXPECT_EQ(f.labels.floatGray[5][x], 1.0f);
  EXPECT_EQ(f.labels.floatGray[4][5], 1e9f);
}

TEST(CannyEdges, ImagesOfDifferentSizesOrKindsLeaveOutputsUntouched) {
  EdgeFixture f(10, 10);
  for (int y = 1; y <= 7; ++y) f.set(4, y, 10.0f, 1.0f, 0.0f);
  ImageContent smaller(9, 10, "float", 0.0f);
  ImageContent bytes(10, 10, "uchar", 0.0f);
  int nLabels = 0;
  testing::internal::CaptureStdout();
  // Each of the six calls has one image of the wrong size or kind, and together they reach all
  // five overloads. Each must print its message exactly once, which the count below relies on.
  cannyEdges(&f.dx, &f.dy, &f.mag, &f.out, &smaller, 1.0f, 5.0f, nLabels);
  cannyEdges(&f.dx, &smaller, &f.mag, &f.out, &f.labels, 1.0f, 5.0f, nLabels);
  cannyEdges(&f.dx, &f.dy, &f.mag, &bytes, 1.0f, 5.0f);
  cannyEdges(&f.dx, &f.dy, &smaller, 1.0f, 5.0f);
  cannyEdges(&bytes, &f.out, 1.0f, 5.0f);
  cannyEdges(&f.mag, &smaller, 1.0f, 1.0f, 5.0f);
  const std::string printed = testing::internal::GetCapturedStdout();
  // Even a run without edges would have raised this to 1, so 0 shows that the core returned before
  // doing any work.
  EXPECT_EQ(nLabels, 0);
  for (unsigned i = 0; i < f.out.size; ++i) {
    EXPECT_EQ(f.out.floatGray[0][i], 0.0f);
    EXPECT_EQ(f.labels.floatGray[0][i], 0.0f);
    EXPECT_EQ(smaller.floatGray[0][i % smaller.size], 0.0f);
  }
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += "cannyEdges: needs float images of the same size\n";
  EXPECT_EQ(printed, expected);
}

// A random image, box-smoothed `passes` times: noise gives thousands of tiny edge
// classes, smoothing gives long chains that merge in many places.
void randomImage(ImageContent& img, unsigned seed, int passes) {
  // A fixed seed makes runs repeatable with a given standard library. The distribution's exact
  // output may differ between libraries, so tests must not depend on particular pixel values.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(0.0f, 255.0f);
  for (unsigned i = 0; i < img.size; ++i) img.floatGray[0][i] = value(random);
  ImageContent copy(img.height, img.width, "float");
  for (int p = 0; p < passes; ++p) {
    // Each pass reads from a copy, so a sum never mixes in pixels already smoothed in the same
    // pass. The outermost rows and columns are not smoothed and keep their noise.
    copy.set(&img);
    for (unsigned r = 1; r + 1 < img.height; ++r)
      for (unsigned c = 1; c + 1 < img.width; ++c) {
        float sum = 0;
        for (int i = -1; i <= 1; ++i)
          for (int j = -1; j <= 1; ++j) sum += copy.floatGray[r + i][c + j];
        img.floatGray[r][c] = sum / 9.0f;
      }
  }
}

TEST(CannyEdges, UnionFindClassesMatchTheTableRule) {
  struct Case { const char* name; unsigned seed; int passes; float low, high; };
  // The cases range from many small classes to long merging chains. With thresholds 100 and 101,
  // only candidates with a magnitude in that narrow gap start out weak.
  const Case cases[] = {{"noise", 1, 0, 20.0f, 150.0f},
                        {"noise_high_only", 2, 0, 100.0f, 101.0f},
                        {"smooth", 3, 2, 2.0f, 12.0f},
                        {"very_smooth", 4, 5, 0.5f, 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent img(61, 83, "float");
    randomImage(img, c.seed, c.passes);
    EdgeFixture fast(61, 83), plain(61, 83);
    for (EdgeFixture* f : {&fast, &plain}) {
      dX2(&img, &f->dx);
      dY2(&img, &f->dy);
      gradAngle(&img, &f->mag, &f->labels);
      // The label image served merely as the second output of gradAngle. It has to be cleared
      // again because plainCanny reads its labels from there.
      f->labels.set(0.0f);
    }
    const int nLabels = fast.run(c.low, c.high);
    EXPECT_EQ(nLabels, plainCanny(&plain.dx, &plain.dy, &plain.mag, &plain.out, &plain.labels,
                                  c.low, c.high));
    // Keeps the comparison from passing on nearly empty results: some class must have a
    // representative of at least 3.
    EXPECT_GT(nLabels, 3);
    EXPECT_TRUE(test::sameImages(fast.out, plain.out));
    EXPECT_TRUE(test::sameImages(fast.labels, plain.labels));
  }
}

TEST(CannyEdges, OverloadsComputeTheirOwnGradients) {
  ImageContent img(40, 50, "float");
  randomImage(img, 7, 3);
  const float low = 1.0f, high = 6.0f, scale = 1.5f;

  // Central differences, then the core.
  EdgeFixture central(40, 50);
  dX2(&img, &central.dx);
  dY2(&img, &central.dy);
  for (unsigned i = 0; i < img.size; ++i) {
    const float gx = central.dx.floatGray[0][i], gy = central.dy.floatGray[0][i];
    // The same float formula as in the overload under test, so the images can be compared for
    // equality without a tolerance.
    central.mag.floatGray[0][i] = std::sqrt(gx * gx + gy * gy);
  }
  central.run(low, high);
  ImageContent out(40, 50, "float", 0.0f);
  cannyEdges(&img, &out, low, high);
  EXPECT_TRUE(test::sameImages(out, central.out));
  // The detector writes only edge pixels, so leftovers of the previous call would stay visible and
  // could turn weak pixels strong.
  out.set(0.0f);
  cannyEdges(&central.dx, &central.dy, &out, low, high);
  EXPECT_TRUE(test::sameImages(out, central.out));

  // Recursive Gaussian derivatives, then the core.
  EdgeFixture gaussian(40, 50);
  deriche::dX(&img, &gaussian.dx, scale);
  deriche::dY(&img, &gaussian.dy, scale);
  for (unsigned i = 0; i < img.size; ++i) {
    const float gx = gaussian.dx.floatGray[0][i], gy = gaussian.dy.floatGray[0][i];
    gaussian.mag.floatGray[0][i] = std::sqrt(gx * gx + gy * gy);
  }
  gaussian.run(low, high);
  out.set(0.0f);
  // This overload takes five arguments, like the one with dx, dy and out. The float in third place
  // selects it, and scale comes before the two thresholds.
  cannyEdges(&img, &out, scale, low, high);
  EXPECT_TRUE(test::sameImages(out, gaussian.out));
  // Two empty edge images would also be equal, so this demands that edges were really found.
  int edgePixels = 0;
  for (unsigned i = 0; i < out.size; ++i) edgePixels += out.floatGray[0][i] != 0.0f;
  EXPECT_GT(edgePixels, 20);
}

}  // namespace
}  // namespace regdesc
