// Median filter of float images by quick selection.
#include <regdesc/segments/median_filter.h>

#include <utility>
#include <vector>

#include <regdesc/filters/filter_images.h>

namespace regdesc {

float quick_select(float* buf, int n) {
  if (buf == nullptr || n <= 0) return 0.0f;
  const int median = (n - 1) / 2;
  int low = 0, high = n - 1;
  for (;;) {
    if (high <= low) return buf[median];
    if (high == low + 1) {
      if (buf[low] > buf[high]) std::swap(buf[low], buf[high]);
      return buf[median];
    }
    // Median of low, middle and high moves to low; the middle value to low + 1.
    const int middle = (low + high) / 2;
    if (buf[middle] > buf[high]) std::swap(buf[middle], buf[high]);
    if (buf[low] > buf[high]) std::swap(buf[low], buf[high]);
    if (buf[middle] > buf[low]) std::swap(buf[middle], buf[low]);
    std::swap(buf[middle], buf[low + 1]);

    // Partition around the pivot buf[low] with two indices moving inwards.
    int ll = low + 1, hh = high;
    for (;;) {
      do ++ll; while (buf[low] > buf[ll]);
      do --hh; while (buf[hh] > buf[low]);
      if (hh < ll) break;
      std::swap(buf[ll], buf[hh]);
    }
    std::swap(buf[low], buf[hh]);  // the pivot in its final place

    if (hh <= median) low = ll;
    if (hh >= median) high = hh - 1;
  }
}

void medianFilter(ImageContent* img, int r) {
  if (!isFloatImage(img) || r < 0) return;
  const long long side = 2LL * r + 1;
  if (side > img->width || side > img->height) return;
  ImageContent copy(img);
  std::vector<float> window(static_cast<std::size_t>(side * side));
  const int width = static_cast<int>(img->width), height = static_cast<int>(img->height);
  for (int y = r; y <= height - r - 2; ++y) {
    for (int x = r; x <= width - r - 2; ++x) {
      std::size_t k = 0;
      for (int wy = y - r; wy <= y + r; ++wy)
        for (int wx = x - r; wx <= x + r; ++wx) window[k++] = copy.floatGray[wy][wx];
      img->floatGray[y][x] = quick_select(window.data(), static_cast<int>(window.size()));
    }
  }
}

}  // namespace regdesc
