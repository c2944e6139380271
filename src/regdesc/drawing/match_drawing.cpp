// Matches between two images, side by side.
#include <regdesc/drawing/match_drawing.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <regdesc/drawing/cairo_canvas.h>
#include <regdesc/evaluation/ellipse_overlap.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

namespace {

using SurfaceOwner = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The conditions are written as negated comparisons so that NaN, which fails every comparison, is
// refused. The threshold needs no isfinite test because its upper bound already excludes infinity.
bool validOptions(const MatchDrawingOptions& o, std::string& error) {
  if (!(o.lineWidth > 0) || !std::isfinite(o.lineWidth)) {
    error = "the line width must be a positive number";
    return false;
  }
  if (!(o.matchThreshold > 0 && o.matchThreshold <= 1) || !(o.normalisedRadius > 0) ||
      !std::isfinite(o.normalisedRadius)) {
    error = "the match threshold must lie in (0, 1] and the radius be positive";
    return false;
  }
  return true;
}

}  // namespace

// Works in three stages: validate everything, judge each match into verdict, then paint from those
// verdicts. The loops after validation index the regions unchecked, relying on the range test at
// the top.
bool drawMatches(const ImageContent& image1, const ImageContent& image2,
                 const std::vector<EllipseRegion>& regions1,
                 const std::vector<EllipseRegion>& regions2,
                 const std::vector<RegionMatch>& matches, const Homography* homography,
                 const MatchDrawingOptions& options, Picture& picture, std::string& error) {
  if (!validOptions(options, error)) return false;
  for (std::size_t k = 0; k < matches.size(); ++k) {
    const RegionMatch& m = matches[k];
    if (m.index1 >= regions1.size() || m.index2 >= regions2.size()) {
      error = "match " + std::to_string(k) + " refers to regions " + std::to_string(m.index1) +
              " and " + std::to_string(m.index2) + " of " + std::to_string(regions1.size()) +
              " and " + std::to_string(regions2.size());
      return false;
    }
  }
  // inverse is filled only when a homography is given, and is read only in that case.
  Homography inverse;
  if (homography && !invertHomography(*homography, inverse)) {
    error = "the homography is singular";
    return false;
  }
  // The owners release the surfaces on every return path, and must live until renderPicture
  // returns because the callback paints from them.
  SurfaceOwner left(imageSurface(image1, error), cairo_surface_destroy);
  if (!left) return false;
  SurfaceOwner right(imageSurface(image2, error), cairo_surface_destroy);
  if (!right) return false;
  // Each image may pass the size limit alone while the pair does not: two images 20000 pixels wide
  // make 40000, above 32767.
  const unsigned long long wide = static_cast<unsigned long long>(image1.width) + image2.width;
  if (wide > max_canvas_side) {
    error = "cannot draw a picture of " + std::to_string(wide) + " pixels across";
    return false;
  }
  const double offset = image1.width;

  // Correctness first, so that drawing only paints.
  std::vector<int> verdict(matches.size(), 0);  // -1 skipped, 0 plain, 1 correct, 2 wrong
  std::size_t skipped = 0, correct = 0;
  for (std::size_t k = 0; k < matches.size(); ++k) {
    const EllipseRegion& p = regions1[matches[k].index1];
    const EllipseRegion& q = regions2[matches[k].index2];
    // Undrawable regions are sorted out before any overlap is measured, so a skipped match counts
    // as neither correct nor wrong.
    if (!isDrawableEllipse(p) || !isDrawableEllipse(q)) {
      verdict[k] = -1;
      ++skipped;
      continue;
    }
    if (!homography) continue;
    EllipseRegion back;
    // The region of image 2 is carried back into image 1 and compared with p there. A region that
    // cannot be mapped makes the match wrong, as does an error exactly equal to the threshold.
    const bool right_match =
        mapEllipse(inverse, q, back) &&
        normalisedOverlapError(p, back, options.normalisedRadius) < options.matchThreshold;
    verdict[k] = right_match ? 1 : 2;
    if (right_match) ++correct;
  }

  Picture result;
  const bool drawn = renderPicture(
      static_cast<unsigned>(wide), std::max(image1.height, image2.height), options.format,
      [&](cairo_t* cr) {
        // The black ground stays visible under the shorter image: with heights 300 and 200, the
        // lower 100 rows on that side.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_surface(cr, left.get(), 0, 0);
        cairo_paint(cr);
        // Outside its own area a surface source is transparent by default, so this second paint
        // leaves the left image intact.
        cairo_set_source_surface(cr, right.get(), offset, 0);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
        cairo_set_line_width(cr, options.lineWidth);
        for (std::size_t k = 0; k < matches.size(); ++k) {
          if (verdict[k] < 0) continue;
          const EllipseRegion& p = regions1[matches[k].index1];
          const EllipseRegion& q = regions2[matches[k].index2];
          setColour(cr, verdict[k] == 1   ? options.correctColour
                        : verdict[k] == 2 ? options.wrongColour
                                          : options.matchColour);
          addEllipsePath(cr, p, 0, 0);
          addEllipsePath(cr, q, offset, 0);
          // Moving starts a separate sub-path, so both ellipses and the joining line go into one
          // stroke without a stray connection. The end in image 2 needs the same offset as its
          // ellipse.
          cairo_move_to(cr, p.x + pixel_centre, p.y + pixel_centre);
          cairo_line_to(cr, q.x + offset + pixel_centre, q.y + pixel_centre);
          cairo_stroke(cr);
        }
      },
      result, error);
  if (!drawn) return false;
  // renderPicture sets only the bytes and the size, so the counts are added here, before the
  // result replaces picture.
  result.skippedRegions = skipped;
  result.correctMatches = correct;
  picture = std::move(result);
  return true;
}

}  // namespace regdesc
