// Contour follower: chains edge pixels by orientation continuity.
#include <regdesc/segments/contour_follower.h>

#include <cmath>
#include <iostream>

#include <regdesc/filters/filter_images.h>
#include <regdesc/support/angles.h>

namespace regdesc {

namespace {

// Far above any difference between angles in radians, so the first edge pixel examined becomes the
// best; if there is none, the value remains and ends the chain.
constexpr float no_candidate = 1000.0f;       // bestDiff before any candidate

bool inside(const ImageContent* img, int x, int y) {
  return x >= 0 && y >= 0 && static_cast<unsigned>(x) < img->width &&
         static_cast<unsigned>(y) < img->height;
}

// Candidate order of one step: the four direct neighbours, then the four diagonal ones.
constexpr int direct_steps[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
constexpr int diagonal_steps[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

}  // namespace

// Offers one pixel as the next chain point. The best values change only for a strictly smaller
// difference, so calls can be made in a row and the earlier candidate wins a tie.
void getAngles(ImageContent*, ImageContent*, ImageContent* ori, ImageContent* edges,
               float meanAngle, float& bestAngle, float& bestDiff, int x, int y, int& bestX,
               int& bestY, float maxJump) {
  if (!isFloatImage(edges) || !isFloatImage(ori) || edges->width != ori->width ||
      edges->height != ori->height) {
    std::cout << "getAngles: needs float images of the same size" << std::endl;
    return;
  }
  if (!inside(edges, x, y)) return;
  // Zero means no edge or already visited.
  if (edges->floatGray[y][x] == 0.0f) return;
  float d = ori->floatGray[y][x];
  float diff = std::fabs(meanAngle - d);
  if (static_cast<double>(diff) > angle_pi) {
    diff = static_cast<float>(rounded_full_turn - diff);
    // Re-expresses the angle next to the mean across the wrap: for mean 3.1 and orientation -3.1,
    // diff falls from 6.2 to about 0.083 and d becomes 3.183, not -3.1, which would drag the
    // running mean towards 0.
    if (maxJump > diff) d = meanAngle < 0 ? meanAngle - diff : meanAngle + diff;
  }
  if (bestDiff > diff) {
    bestDiff = diff;
    bestAngle = d;
    bestX = x;
    bestY = y;
  }
}

void followContour(ImageContent* dx, ImageContent* dy, ImageContent* edges, ImageContent* mag,
                   ImageContent* ori, int x, int y, float angle, Segment* seg) {
  if (seg == nullptr) return;
  if (!isFloatImage(edges) || !isFloatImage(mag) || !isFloatImage(ori) ||
      edges->width != mag->width || edges->height != mag->height ||
      edges->width != ori->width || edges->height != ori->height) {
    std::cout << "followContour: needs float images of the same size" << std::endl;
    return;
  }
  if (!inside(edges, x, y)) return;
  for (;;) {
    // Clearing before the search keeps the chain from turning back and guarantees an end, as each
    // round uses up a pixel.
    edges->floatGray[y][x] = 0.0f;
    seg->addPoint(x, y, angle, mag->floatGray[y][x]);
    const int n = seg->pointCount();
    // Running mean, with n already counting the new point: 0.1 followed by 0.3 gives (1 * 0.1 +
    // 0.3) / 2 = 0.2.
    seg->angle = (static_cast<float>(n - 1) * seg->angle + angle) / static_cast<float>(n);

    float bestDiff = no_candidate, bestAngle = 0.0f;
    int bestX = x, bestY = y;
    for (const auto& step : direct_steps)
      getAngles(dx, dy, ori, edges, seg->angle, bestAngle, bestDiff, x + step[0], y + step[1],
                bestX, bestY, contour_max_jump);
    // Diagonals are tried only when no direct neighbour fits, even if one would match better, so
    // the chain does not cut past a fitting direct pixel.
    if (!(bestDiff < contour_max_jump)) {
      for (const auto& step : diagonal_steps)
        getAngles(dx, dy, ori, edges, seg->angle, bestAngle, bestDiff, x + step[0],
                  y + step[1], bestX, bestY, contour_max_jump);
    }
    if (!(bestDiff < contour_max_jump)) return;
    x = bestX;
    y = bestY;
    // This is the unwrapped angle, which may lie beyond pi, so the mean stays continuous.
    angle = bestAngle;
  }
}

}  // namespace regdesc
