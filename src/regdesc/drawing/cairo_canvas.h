// The cairo side of the drawing functions: a canvas of either output format, images
// as cairo surfaces, and ellipses in image coordinates. Internal to the library: no
// installed header exposes cairo.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

#include <regdesc/drawing/picture.h>
#include <regdesc/evaluation/region_set.h>

namespace regdesc {

class ImageContent;

// The largest side cairo accepts for an image surface.
constexpr unsigned max_canvas_side = 32767;

// Makes a width x height canvas of the format, lets draw paint on it, and encodes it
// into picture.bytes (also setting width and height). False with a one-line message
// when the size is empty or too large, or cairo fails.
bool renderPicture(unsigned width, unsigned height, PictureFormat format,
                   const std::function<void(cairo_t*)>& draw, Picture& picture, std::string& error);

// An RGB surface holding a grey (unsigned char or float, clamped into 0..255 and
// truncated) or colour (three unsigned char planes) image. Null with a message for
// other buffer kinds or an empty image. The caller destroys the surface.
cairo_surface_t* imageSurface(const ImageContent& image, std::string& error);

// True for a proper ellipse whose centre and extent stay within max_drawn_coordinate
// pixels: cairo's fixed-point paths cannot hold more.
constexpr double max_drawn_coordinate = 1e6;
bool isDrawableEllipse(const EllipseRegion& region);

// Adds the ellipse of a drawable region to the current path, in image coordinates
// (pixel centres at integer positions, shifted by (dx, dy)).
void addEllipsePath(cairo_t* cr, const EllipseRegion& region, double dx, double dy);

void setColour(cairo_t* cr, const Colour& colour);

// Cairo's coordinates put pixel k between k and k + 1: a pixel centre is at k + 0.5.
constexpr double pixel_centre = 0.5;

}  // namespace regdesc
