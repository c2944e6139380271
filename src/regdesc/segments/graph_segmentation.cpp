// The segmentation front end: random region colours and debug pictures.
#include <regdesc/segments/graph_segmentation.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include <regdesc/filters/fixed_kernel_filters.h>
#include <regdesc/segments/segment_image.h>

namespace regdesc {

// The draws are separate statements because the order of calls within one expression is not fixed,
// and a given seed must give the same colour each time.
int random_rgb() {
  const long red = random() & 0xFF;
  const long green = random() & 0xFF;
  const long blue = random() & 0xFF;
  return static_cast<int>(red | (green << 8) | (blue << 16));
}

// Splits the image into float planes, smooths them, segments them, and then paints each pixel with
// the colour its label selects.
void graph_segmentation(ImageContent* img, int k, int minSize, int& numSets, ImageContent* out) {
  if (img == nullptr || out == nullptr ||
      (img->bufferType != BUF_3UCHAR && img->bufferType != BUF_UCHAR) ||
      out->bufferType != BUF_3UCHAR || out->width != img->width || out->height != img->height) {
    std::cout << "graph_segmentation: needs an 8-bit image and a three-plane 8-bit output of its size"
              << std::endl;
    return;
  }
  const unsigned width = img->width, height = img->height;
  // An empty image returns here, leaving numSets as it was and writing no pictures.
  if (width == 0 || height == 0) return;
  ImageContent red(height, width, "float", 0.0f), green(height, width, "float", 0.0f),
      blue(height, width, "float", 0.0f);
  ImageContent smoothRed(height, width, "float", 0.0f), smoothGreen(height, width, "float", 0.0f),
      smoothBlue(height, width, "float", 0.0f);
  ImageContent gradient(height, width, "float", 0.0f), orientation(height, width, "float", 0.0f),
      labels(height, width, "float", 0.0f);
  img->get(&red, &green, &blue);
  smooth5(&red, &smoothRed);
  smooth5(&green, &smoothGreen);
  smooth5(&blue, &smoothBlue);

  std::vector<segment*> regions;
  segment_image(&smoothRed, &smoothGreen, &smoothBlue, static_cast<float>(k), minSize, numSets,
                &gradient, &orientation, &labels, regions);

  // The table has one entry per pixel, and the label serves directly as the index. It uses three
  // random() values per pixel, however many regions there are.
  std::vector<int> colours(img->size);
  for (int& colour : colours) colour = random_rgb();
  // The bounds are written as y + 1 < height, which leaves out the last row and column without
  // subtracting from an unsigned size.
  for (unsigned y = 0; y + 1 < height; ++y) {
    for (unsigned x = 0; x + 1 < width; ++x) {
      const int colour = colours[static_cast<std::size_t>(labels.floatGray[y][x])];
      out->ucharRed[y][x] = static_cast<unsigned char>(colour & 0xFF);
      out->ucharGreen[y][x] = static_cast<unsigned char>((colour >> 8) & 0xFF);
      out->ucharBlue[y][x] = static_cast<unsigned char>((colour >> 16) & 0xFF);
    }
  }

  constexpr float half_pi = 1.5707964f;
  gradient.writePNG("igrad.png");
  // Changes the orientation image in place, so it must run before the picture is written and after
  // any other use of the angles.
  orientation.normalize(0.0f, half_pi);
  orientation.writePNG("iori.png");
  labels.writePNG("labout.png");
  // The region objects filled in by segment_image are released here, as only the labels were
  // needed.
  for (segment* region : regions) delete region;
}

}  // namespace regdesc
