/*
 * Checks how contour pieces are joined, from single merge calls with hand-written results up to
 * whole lists passed to merging. Pieces are straight lines or random walks whose per-point angle
 * and magnitude tell where a point came from, so a wrong order shows even where positions agree.
 * The last test runs merging and an exhaustive search on equal copies and expects the same points
 * in the same order. Since merging frees absorbed and dropped pieces and may append a new one, the
 * tests free what the list holds afterwards.
 */
#include <regdesc/segments/segment_merging.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace regdesc {
namespace {

// A piece with points (x0 + i * stepX, y0 + i * stepY), angle and magnitude i.
Segment* line(int x0, int y0, int stepX, int stepY, int n) {
  Segment* s = new Segment;
  for (int i = 0; i < n; ++i)
    s->addPoint(x0 + i * stepX, y0 + i * stepY, static_cast<float>(i), static_cast<float>(i));
  return s;
}

// In mode 1, b has x 11, 12 and magnitudes 0, 1; reversed in front of a it gives x 12, 11, 1, 2
// and magnitudes 1, 0, 0, 1. Modes 0 and 5 lie outside the enum and must leave a as it was.
TEST(Merge, PlacesTheOtherChainByMode) {
  // a = (p1, p2) with x 1, 2; b = (q1, q2) with x 11, 12.
  struct Case { int mode; std::vector<int> xs; std::vector<float> mags; };
  const Case cases[] = {{1, {12, 11, 1, 2}, {1, 0, 0, 1}},
                        {2, {11, 12, 1, 2}, {0, 1, 0, 1}},
                        {3, {1, 2, 11, 12}, {0, 1, 0, 1}},
                        {4, {1, 2, 12, 11}, {0, 1, 1, 0}},
                        {0, {1, 2}, {0, 1}},
                        {5, {1, 2}, {0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Segment* a = line(1, 5, 1, 0, 2);
    Segment* b = line(11, 6, 1, 0, 2);
    a->angle = 0.5f;
    merge(a, b, c.mode);
    EXPECT_EQ(a->xs, c.xs);
    EXPECT_EQ(a->mags, c.mags);
    // line stores i as both angle and magnitude, so one expected list serves both.
    EXPECT_EQ(a->angles, c.mags);
    EXPECT_EQ(a->ys.size(), c.xs.size());
    EXPECT_EQ(a->angle, 0.5f);
    EXPECT_EQ(b->xs, (std::vector<int>{11, 12}));
    delete a;
    delete b;
  }
}

TEST(Merging, JoinsAShortPieceToTheFirstTouchingEnd) {
  // The 5-point piece ends at (14, 10); the 30-point one starts diagonally at (15, 11).
  std::vector<Segment*> segs = {line(10, 10, 1, 0, 5), line(15, 11, 1, 0, 30)};
  merging(segs, 20);
  ASSERT_EQ(segs.size(), 1u);
  ASSERT_EQ(segs[0]->pointCount(), 35);
  for (int i = 0; i < 35; ++i) EXPECT_EQ(segs[0]->xs[i], 10 + i);
  EXPECT_EQ(segs[0]->ys[4], 10);
  EXPECT_EQ(segs[0]->ys[5], 11);
  for (Segment* s : segs) delete s;
}

TEST(Merging, AShortPieceKeepsMergingUntilLongEnough) {
  // 8 points, then two 8-point pieces touching its ends: 24 points in the end.
  std::vector<Segment*> segs = {line(10, 10, 1, 0, 8), nullptr, line(18, 10, 1, 0, 8),
                                line(9, 10, -1, 0, 8)};
  // Entry 0 (x 10 to 17) first takes entry 2 behind it, giving 16 points, still under 20. It is
  // examined again and takes entry 3, stored as x 9 down to 2, reversed in front, which gives x 2
  // to 25.
  merging(segs, 20);
  ASSERT_EQ(segs.size(), 1u);
  ASSERT_EQ(segs[0]->pointCount(), 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(segs[0]->xs[i], 2 + i);  // one connected chain
  for (Segment* s : segs) delete s;
}

TEST(Merging, DropsShortPiecesAndAddsAllLongOnesTogether) {
  std::vector<Segment*> shortOnly = {line(0, 0, 1, 0, 10), line(0, 5, 1, 0, 9)};
  merging(shortOnly, 20);
  EXPECT_TRUE(shortOnly.empty());

  // A piece of exactly minLen points is kept, the empty one is dropped, and rows five apart do not
  // touch. The third result is the added Segment with 20 + 25 points.
  std::vector<Segment*> two = {line(0, 0, 1, 0, 20), new Segment, line(0, 5, 1, 0, 25)};
  merging(two, 20);
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(two[0]->pointCount(), 20);
  EXPECT_EQ(two[1]->pointCount(), 25);
  ASSERT_EQ(two[2]->pointCount(), 45);
  EXPECT_EQ(two[2]->ys[19], 0);
  EXPECT_EQ(two[2]->ys[20], 5);
  EXPECT_EQ(two[2]->angle, 0.0f);
  for (Segment* s : two) delete s;
}

// The joining rule written plainly (every entry searched for every short piece): the
// reference for the indexed search of merging.
void plainMerging(std::vector<Segment*>& segs, unsigned minLen) {
  auto near = [](int x1, int y1, int x2, int y2) { return std::abs(x1 - x2) <= 1 && std::abs(y1 - y2) <= 1; };
  for (std::size_t i = 0; i < segs.size();) {
    Segment* s = segs[i];
    if (s == nullptr || s->xs.size() >= minLen || s->xs.empty()) {
      ++i;
      continue;
    }
    bool merged = false;
    // The search starts at entry 0 for each short piece, so a partner may lie before i; the lowest
    // index wins, as in firstNeighbour.
    for (std::size_t j = 0; j < segs.size() && !merged; ++j) {
      Segment* t = segs[j];
      if (t == nullptr || j == i || t->xs.empty()) continue;
      const int fx = s->xs.front(), fy = s->ys.front(), lx = s->xs.back(), ly = s->ys.back();
      int mode = 0;
      if (near(fx, fy, t->xs.front(), t->ys.front())) mode = 1;
      else if (near(fx, fy, t->xs.back(), t->ys.back())) mode = 2;
      else if (near(lx, ly, t->xs.front(), t->ys.front())) mode = 3;
      else if (near(lx, ly, t->xs.back(), t->ys.back())) mode = 4;
      if (mode == 0) continue;
      merge(s, t, mode);
      delete t;
      segs[j] = nullptr;
      merged = true;
    }
    // i stays put after a join so that the grown piece is tested again; each join clears one
    // entry, which bounds the repeats.
    if (!merged) ++i;
  }
  std::vector<Segment*> kept;
  for (Segment* s : segs) {
    if (s != nullptr && s->xs.size() >= minLen) kept.push_back(s);
    else delete s;
  }
  segs = kept;
  if (segs.size() >= 2) {
    Segment* all = new Segment;
    for (Segment* s : segs) merge(all, s, 3);
    segs.push_back(all);
  }
}

TEST(Merging, IndexedSearchMatchesTheRuleOnRandomPieces) {
  // Short random walks crowded into a small area, so that ends touch in many ways.
  std::mt19937 random(11);
  std::size_t kept = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::uniform_int_distribution<int> position(0, 12), step(-1, 1), length(1, 9), count(2, 40);
    std::vector<Segment*> fast, plain;
    const int pieces = count(random);
    for (int k = 0; k < pieces; ++k) {
      Segment* s = new Segment;
      int x = position(random), y = position(random);
      const int n = length(random);
      for (int p = 0; p < n; ++p) {
        // Piece number as angle and step as magnitude identify each point after joining.
        s->addPoint(x, y, static_cast<float>(k), static_cast<float>(p));
        x += step(random);
        y += step(random);
      }
      // Both routines change and free their pieces, so each needs its own set.
      Segment* copy = new Segment;
      copy->copy(s);
      fast.push_back(s);
      plain.push_back(copy);
    }
    // Walks have at most 9 points, so with a minimum of 12 nothing survives without a join.
    merging(fast, 12);
    plainMerging(plain, 12);
    kept += fast.size();
    ASSERT_EQ(fast.size(), plain.size());
    for (std::size_t k = 0; k < fast.size(); ++k) {
      EXPECT_EQ(fast[k]->xs, plain[k]->xs) << k;
      EXPECT_EQ(fast[k]->ys, plain[k]->ys) << k;
      EXPECT_EQ(fast[k]->angles, plain[k]->angles) << k;
      EXPECT_EQ(fast[k]->mags, plain[k]->mags) << k;
    }
    for (Segment* s : fast) delete s;
    for (Segment* s : plain) delete s;
  }
  EXPECT_GT(kept, 20u);  // pieces reach the minimum length by joining
}

}  // namespace
}  // namespace regdesc
