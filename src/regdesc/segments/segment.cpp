// Segment: a chain of edge pixels.
#include <regdesc/segments/segment.h>

namespace regdesc {

namespace {

// Inserts a copy of `from` at the front of `to`; safe when both are one sequence.
template <typename T>
void prepend(std::vector<T>& to, const std::vector<T>& from) {
  const std::vector<T> points = from;
  to.insert(to.begin(), points.begin(), points.end());
}

}  // namespace

void Segment::copy(Segment* other) {
  if (other == nullptr) return;
  prepend(xs, other->xs);
  prepend(ys, other->ys);
  prepend(angles, other->angles);
  prepend(mags, other->mags);
  angle = other->angle;
  cx = other->cx;
  cy = other->cy;
}

void Segment::addPoint(int x, int y, float pointAngle, float mag) {
  xs.push_back(x);
  ys.push_back(y);
  angles.push_back(pointAngle);
  mags.push_back(mag);
}

}  // namespace regdesc
