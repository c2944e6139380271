// Pictures made by the drawing functions: encoded in memory (PNG or SVG), so that a
// command can publish the file atomically together with its other outputs.
#pragma once

#include <cstddef>
#include <string>

namespace regdesc {

enum class PictureFormat { png, svg };

// A colour with components in [0, 1].
struct Colour {
  double red = 0, green = 0, blue = 0;
};

struct Picture {
  std::string bytes;               // the encoded file
  unsigned width = 0, height = 0;  // pixels
  std::size_t skippedRegions = 0;  // regions not drawn: not proper ellipses
  std::size_t correctMatches = 0;  // matches drawn as correct (match pictures with H)
};

}  // namespace regdesc
