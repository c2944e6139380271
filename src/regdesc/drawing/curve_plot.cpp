// A chart of recall / 1-precision curves.
#include <regdesc/drawing/curve_plot.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>

#include <regdesc/drawing/cairo_canvas.h>

namespace regdesc {

namespace {

// Draws a chart by checking the request, fixing a Frame inside the margins and painting from a
// callback given to renderPicture. Painting goes from back to front: white background, grid and
// axis texts, then each curve followed by its legend row. Data values reach pixels through Frame,
// so the grid and the curves share one mapping. The font has to be selected before drawAxes, which
// measures its labels to place them.
constexpr unsigned min_plot_width = 200, min_plot_height = 150;
// Margins around the plotting area, in pixels: room for the tick labels and titles.
constexpr double margin_left = 56, margin_right = 16, margin_top = 16, margin_bottom = 44;
constexpr int grid_steps = 10;  // grid lines every 0.1
constexpr double font_size = 12;
constexpr double curve_width = 2;
constexpr double legend_line = 18;  // legend row height

const Colour curve_colours[] = {{0.12, 0.47, 0.71}, {1.0, 0.5, 0.05}, {0.17, 0.63, 0.17}};

// Maps (1 - precision, recall) in [0, 1]^2 into the plotting area.
struct Frame {
  // Pixel y grows downwards, so y() flips recall. In the default 640 x 480 chart the area is 568 x
  // 420: x runs from 56 to 624, and y from 436 for recall 0 up to 16 for recall 1.
  double left, top, width, height;
  double x(double value) const { return left + value * width; }
  double y(double value) const { return top + (1 - value) * height; }
};

void drawAxes(cairo_t* cr, const Frame& f) {
  cairo_set_line_width(cr, 1);
  for (int k = 0; k <= grid_steps; ++k) {
    const double v = static_cast<double>(k) / grid_steps;
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, f.x(v), f.y(0));
    cairo_line_to(cr, f.x(v), f.y(1));
    cairo_move_to(cr, f.x(0), f.y(v));
    cairo_line_to(cr, f.x(1), f.y(v));
    cairo_stroke(cr);
    // Labels go on every second line only: 0.0, 0.2 and so on up to 1.0.
    if (k % 2 == 0) {
      char label[8];
      std::snprintf(label, sizeof label, "%.1f", v);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_text_extents_t extents;
      cairo_text_extents(cr, label, &extents);
      cairo_move_to(cr, f.x(v) - extents.width / 2, f.y(0) + font_size + 4);
      cairo_show_text(cr, label);
      // Subtracting the measured width right-aligns the label, ending about 6 pixels left of the
      // axis; the baseline sits 4 pixels below the grid line to centre the digits on it.
      cairo_move_to(cr, f.x(0) - extents.width - 6, f.y(v) + font_size / 2 - 2);
      cairo_show_text(cr, label);
    }
  }
  // The border comes after the grid so that black covers the grey lines at 0 and 1.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, f.x(0), f.y(1), f.width, f.height);
  cairo_stroke(cr);
  const char* horizontal = "1 - precision";
  cairo_text_extents_t extents;
  cairo_text_extents(cr, horizontal, &extents);
  cairo_move_to(cr, f.x(0.5) - extents.width / 2, f.y(0) + 2 * font_size + 10);
  cairo_show_text(cr, horizontal);
  cairo_save(cr);
  // The start point is set before the rotation, while coordinates are still upright; the quarter
  // turn then makes the text run upwards from there.
  cairo_move_to(cr, f.x(0) - 40, f.y(0.5) + 18);
  cairo_rotate(cr, -std::numbers::pi / 2);
  cairo_show_text(cr, "recall");
  cairo_restore(cr);
}

}  // namespace

Colour curveColour(std::size_t k) { return curve_colours[k % std::size(curve_colours)]; }

bool drawCurves(const RegionEvaluation& evaluation, const CurvePlotOptions& options,
                Picture& picture, std::string& error) {
  if (evaluation.curves.empty()) {
    error = "the evaluation has no descriptor curves to draw";
    return false;
  }
  // The smallest chart still leaves a plotting area of 128 x 90 pixels after the margins. The
  // message spells out both limits, so it has to change along with the constants.
  if (options.width < min_plot_width || options.height < min_plot_height) {
    error = "a chart needs at least 200 x 150 pixels";
    return false;
  }
  const Frame frame{margin_left, margin_top, options.width - margin_left - margin_right,
                    options.height - margin_top - margin_bottom};
  // Starting from a fresh Picture means that no field of an earlier drawing survives in picture
  // after a success.
  Picture result;
  const bool drawn = renderPicture(
      options.width, options.height, options.format,
      [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, font_size);
        drawAxes(cr, frame);
        cairo_set_line_width(cr, curve_width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (std::size_t k = 0; k < evaluation.curves.size(); ++k) {
          const MatchingCurve& curve = evaluation.curves[k];
          setColour(cr, curveColour(k));
          // Each curve starts at the origin, whatever its first point is. A curve without points
          // strokes nothing but still gets its legend row.
          cairo_move_to(cr, frame.x(0), frame.y(0));
          for (const CurvePoint& p : curve.points)
            cairo_line_to(cr, frame.x(p.oneMinusPrecision), frame.y(p.recall));
          cairo_stroke(cr);
          // Legend in the lower right corner, where the curves rarely go.
          const double row =
              frame.y(0) - legend_line * static_cast<double>(evaluation.curves.size() - k);
          // Rows are counted up from the bottom axis, so the last curve is lowest: three curves in
          // the default chart get rows at 382, 400 and 418, starting at x = 414.
          const double column = frame.x(1) - 210;
          cairo_move_to(cr, column, row);
          cairo_line_to(cr, column + 24, row);
          cairo_stroke(cr);
          char label[96];
          // snprintf cuts the text at 95 characters, so a very long name loses its area figure.
          std::snprintf(label, sizeof label, "%s (area %.3f)", curve.name.c_str(), curve.area);
          // The label turns the source black, which is why the colour is set anew for each curve.
          cairo_set_source_rgb(cr, 0, 0, 0);
          cairo_move_to(cr, column + 30, row + font_size / 2 - 2);
          cairo_show_text(cr, label);
        }
      },
      result, error);
  if (!drawn) return false;
  picture = std::move(result);
  return true;
}

}  // namespace regdesc
