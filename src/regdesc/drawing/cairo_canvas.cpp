// Cairo canvases for the drawing functions.
#include <regdesc/drawing/cairo_canvas.h>

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <regdesc/image/image_content.h>

namespace regdesc {

namespace {

// Turns drawing callbacks into encoded PNG or SVG bytes and converts library images into cairo
// surfaces that such callbacks can paint. Both encoders deliver their output in chunks through
// appendBytes, whose closure must be a std::string that outlives the surface. The remaining
// functions serve the callbacks: a region is first tested with isDrawableEllipse, then added to
// the path, then stroked by the caller in a colour set beforehand. Failures come back as false or
// null with a message in error.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Clamps before converting, because casting a float outside the range of unsigned char is
// undefined. Fractions are cut, not rounded: 254.9 gives 254.
unsigned char greyByte(float value) {
  if (!(value > 0)) return 0;  // also NaN
  if (value >= 255) return 255;
  return static_cast<unsigned char>(value);
}

}  // namespace

bool renderPicture(unsigned width, unsigned height, PictureFormat format,
                   const std::function<void(cairo_t*)>& draw, Picture& picture,
                   std::string& error) {
  if (width == 0 || height == 0 || width > max_canvas_side || height > max_canvas_side) {
    error = "cannot draw a picture of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels";
    return false;
  }
  std::string bytes;
  cairo_surface_t* surface =
      format == PictureFormat::svg
          ? cairo_svg_surface_create_for_stream(appendBytes, &bytes, width, height)
          : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                       static_cast<int>(height));
  // A surface that could not be created yields a context already in an error state, and cairo
  // errors stick, so the one status read after draw covers creation and painting alike.
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS) {
    if (format == PictureFormat::svg) {
      cairo_surface_finish(surface);  // writes the document
      status = cairo_surface_status(surface);
    } else {
      cairo_surface_flush(surface);
      status = cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    }
  }
  // On a failed SVG drawing this call may still finish the surface and write through appendBytes,
  // so bytes must stay alive and unmoved until here.
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("drawing failed: ") + cairo_status_to_string(status);
    return false;
  }
  // picture is written only past the last failure check, so a failed call leaves it as it was.
  picture.bytes = std::move(bytes);
  picture.width = width;
  picture.height = height;
  return true;
}

cairo_surface_t* imageSurface(const ImageContent& image, std::string& error) {
  const bool grey = image.bufferType == BUF_UCHAR || image.bufferType == BUF_FLOAT ||
                    image.bufferType == BUF_FLOAT_UCHAR;
  if ((!grey && image.bufferType != BUF_3UCHAR) || image.width == 0 || image.height == 0) {
    error = "cannot draw an image of buffer type " + std::to_string(image.bufferType) + " and " +
            std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels";
    return nullptr;
  }
  if (image.width > max_canvas_side || image.height > max_canvas_side) {
    error = "cannot draw an image of " + std::to_string(image.width) + " x " +
            std::to_string(image.height) + " pixels";
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(image.width), static_cast<int>(image.height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    error = "cannot allocate a surface for the image";
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Direct pixel access has to sit between this flush and the mark_dirty below, or cairo may work
  // with stale contents.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows are stride bytes apart, which cairo chooses and which may exceed 4 * width. The offset is
  // computed in ptrdiff_t because it can pass the int range: row 32766 at 131068 bytes per row
  // starts beyond 4 * 10^9.
  const int stride = cairo_image_surface_get_stride(surface);
  for (unsigned r = 0; r < image.height; ++r) {
    // RGB24 pixels are native-endian 32-bit words 0x00RRGGBB.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(r) * stride);
    for (unsigned c = 0; c < image.width; ++c) {
      std::uint32_t red, green, blue;
      if (image.bufferType == BUF_UCHAR) {
        red = green = blue = image.ucharGray[r][c];
      } else if (grey) {
        red = green = blue = greyByte(image.floatGray[r][c]);
      } else {
        red = image.ucharRed[r][c];
        green = image.ucharGreen[r][c];
        blue = image.ucharBlue[r][c];
      }
      // Red 255, green 128, blue 0 packs to 0x00FF8000.
      row[c] = (red << 16) | (green << 8) | blue;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

bool isDrawableEllipse(const EllipseRegion& e) {
  if (!isProperEllipse(e)) return false;
  double halfWidth = 0, halfHeight = 0;
  ellipseHalfExtents(e, halfWidth, halfHeight);
  // Comparisons with NaN are false, so a NaN centre or extent is refused too.
  return std::fabs(e.x) <= max_drawn_coordinate && std::fabs(e.y) <= max_drawn_coordinate &&
         halfWidth <= max_drawn_coordinate && halfHeight <= max_drawn_coordinate;
}

// Needs a > 0 and a * c > b * b, otherwise the roots and divisions below break down; callers test
// isDrawableEllipse first. For a = 0.04, b = 0, c = 0.01, r11 is 0.2 and r22 is 0.1, giving half
// axes of 5 pixels across and 10 down.
void addEllipsePath(cairo_t* cr, const EllipseRegion& e, double dx, double dy) {
  // With E = R^T R (Cholesky, R upper triangular), p = centre + R^-1 u maps the unit
  // circle onto the ellipse.
  const double r11 = std::sqrt(e.a), r12 = e.b / r11, r22 = std::sqrt(e.c - r12 * r12);
  cairo_matrix_t shape;
  cairo_matrix_init(&shape, 1 / r11, 0, -r12 / (r11 * r22), 1 / r22, e.x + dx + pixel_centre,
                    e.y + dy + pixel_centre);
  cairo_save(cr);
  cairo_transform(cr, &shape);
  // Without a new sub-path, cairo_arc would draw a line from the current point to the start of the
  // circle.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_close_path(cr);
  cairo_restore(cr);  // the stroke's width stays in pixels
}

void setColour(cairo_t* cr, const Colour& colour) {
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

}  // namespace regdesc
