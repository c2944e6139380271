// Regions over their image.
#include <regdesc/drawing/region_drawing.h>

#include <cmath>

#include <regdesc/drawing/cairo_canvas.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

namespace {

// The orientation value that means "none assigned".
constexpr float no_angle = 10000.0f;

// Exact comparison is enough because 10000 is representable in a float without rounding. NaN and
// infinities count as no orientation too.
bool hasAngle(float angle) { return std::isfinite(angle) && angle != no_angle; }

}  // namespace

bool drawRegions(const ImageContent& image, const std::vector<EllipseRegion>& regions,
                 const std::vector<float>& angles, const RegionDrawingOptions& options,
                 Picture& picture, std::string& error) {
  // An empty list means that no region has an orientation. A non-empty one is indexed by region
  // number in the loop below, so a shorter list would be read past its end.
  if (!angles.empty() && angles.size() != regions.size()) {
    error = "got " + std::to_string(angles.size()) + " angles for " +
            std::to_string(regions.size()) + " regions";
    return false;
  }
  if (!(options.lineWidth > 0) || !std::isfinite(options.lineWidth)) {
    error = "the line width must be a positive number";
    return false;
  }
  cairo_surface_t* background = imageSurface(image, error);
  if (!background) return false;
  std::size_t skipped = 0;
  Picture result;
  // The callback uses background by reference, so the surface is released only after renderPicture
  // returns, whether it succeeded or not. Drawing into the local result keeps the caller's picture
  // unchanged on failure.
  const bool drawn = renderPicture(
      image.width, image.height, options.format,
      [&](cairo_t* cr) {
        cairo_set_source_surface(cr, background, 0, 0);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
        cairo_set_line_width(cr, options.lineWidth);
        setColour(cr, options.colour);
        for (std::size_t k = 0; k < regions.size(); ++k) {
          const EllipseRegion& e = regions[k];
          if (!isDrawableEllipse(e)) {
            ++skipped;
            continue;
          }
          addEllipsePath(cr, e, 0, 0);
          if (!angles.empty() && hasAngle(angles[k])) {
            // The boundary point in direction (cos, sin): at distance 1 / sqrt(d^T E d).
            const double dx = std::cos(angles[k]), dy = std::sin(angles[k]);
            // For a = 1/225, b = 0, c = 1/25 and an angle of pi/2 the direction is (0, 1), so rho
            // = 1 / sqrt(1/25) = 5, the semi-axis along y.
            const double rho = 1 / std::sqrt(e.a * dx * dx + 2 * e.b * dx * dy + e.c * dy * dy);
            // The move starts a new subpath, so no line joins the outline to the centre. One
            // stroke then draws both and clears the path for the next region.
            cairo_move_to(cr, e.x + pixel_centre, e.y + pixel_centre);
            cairo_line_to(cr, e.x + pixel_centre + rho * dx, e.y + pixel_centre + rho * dy);
          }
          cairo_stroke(cr);
        }
      },
      result, error);
  cairo_surface_destroy(background);
  if (!drawn) return false;
  result.skippedRegions = skipped;
  picture = std::move(result);
  return true;
}

}  // namespace regdesc
