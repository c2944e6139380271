// Log-polar sampling of the shape context.
#include <regdesc/descriptors/log_polar_sampler.h>

#include <cmath>
#include <iostream>

#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/filters/filter_images.h>

namespace regdesc {

namespace {

// Integer part towards minus infinity, as the SIFT grid computes it: a negative value v
// gives the integer part of v - 1, in double.
inline int floorIndex(float v) {
  // Truncation alone would round -0.5 up to 0; taking 1 off first gives -1.5 and so -1. An exact
  // negative integer lands one lower (-1 gives -2), and its fraction then comes out as 1, so the
  // full share still reaches entry -1.
  return v < 0 ? static_cast<int>(static_cast<double>(v) - 1.0) : static_cast<int>(v);
}

// The sign tests come first, so the casts to unsigned see only non-negative values.
inline bool inside(const ImageContent* img, int row, int col) {
  return row >= 0 && col >= 0 && static_cast<unsigned>(row) < img->height &&
         static_cast<unsigned>(col) < img->width;
}

}  // namespace

void KeyLogPolSample(float* vec, ImageContent* weight, ImageContent* orientation, float angle,
                     int oriBins, int ringBins, int sectorBins) {
  // The pointer is dereferenced here, so the calling thread's patch_mask must not be null.
  KeyLogPolSample(vec, weight, orientation, angle, oriBins, ringBins, sectorBins, *patch_mask);
}

void KeyLogPolSample(float* vec, ImageContent* weight, ImageContent* orientation, float angle,
                     int oriBins, int ringBins, int sectorBins, const ImageContent& mask) {
  if (vec == nullptr || !isFloatImage(weight) || !isFloatImage(orientation)) return;
  // AddLogPolSample would give pixels beyond the mask weight 0 and quietly cut the histogram
  // short; this test refuses the whole patch instead.
  if (weight->width > mask.width || weight->height > mask.height) {
    std::cout << "KeyLogPolSample: patch of " << weight->height << " x " << weight->width
              << " is larger than the patch mask" << std::endl;
    return;
  }
  // Width 21 gives R = 10 and offsets -10 .. 10, the whole patch. An even width of 20 also gives R
  // = 10; its row and column 20 are then turned away by the bounds test in AddLogPolSample.
  const int R = static_cast<int>(weight->width / 2);
  const float cs = std::cos(angle), sn = std::sin(angle);
  const float sectorFactor = static_cast<float>(sectorBins / log_polar_full_circle);
  for (int dy = -R; dy <= R; ++dy) {
    for (int dx = -R; dx <= R; ++dx) {
      // The offset is expressed in axes turned by angle: one that points along angle itself gets
      // yr = 0 and phi = 0, so sectors are counted relative to angle.
      const float yr = cs * dy - sn * dx;
      const float xr = cs * dx + sn * dy;
      const double phi = std::atan2(static_cast<double>(yr), static_cast<double>(xr));
      const float rho = std::sqrt(static_cast<float>(dx * dx + dy * dy));
      // With 3 rings the centre gives 0, rho = R gives 3 ln 2 = 2.079 and a corner, rho = 1.414 R,
      // gives 2.644, so the corners of the square still count.
      const float q = static_cast<float>(ringBins) * std::log(1.0f + rho / static_cast<float>(R));
      // Written as a negated range so that NaN is skipped too: a patch of width 1 has R = 0, and 0
      // / 0 ends up here.
      if (!(q > -1 && q < ringBins)) continue;
      // With 4 sectors, phi = 0 lies at position 2 and phi = pi / 2 at position 3.
      const float p = static_cast<float>((phi + angle_pi) * sectorFactor);
      if (!(p > -1 && p < sectorBins)) continue;
      AddLogPolSample(vec, weight, orientation, angle, R + dy, R + dx, q, p, q, p, oriBins,
                      ringBins, sectorBins, mask);
    }
  }
}

void AddLogPolSample(float* vec, ImageContent* weight, ImageContent* orientation, float angle,
                     int row, int col, float, float, float ringPos, float sectorPos,
                     int oriBins, int ringBins, int sectorBins) {
  AddLogPolSample(vec, weight, orientation, angle, row, col, 0.0f, 0.0f, ringPos, sectorPos,
                  oriBins, ringBins, sectorBins, *patch_mask);
}

void AddLogPolSample(float* vec, ImageContent* weight, ImageContent* orientation, float angle,
                     int row, int col, float, float, float ringPos, float sectorPos,
                     int oriBins, int ringBins, int sectorBins, const ImageContent& mask) {
  if (vec == nullptr || !isFloatImage(weight) || !isFloatImage(orientation)) return;
  // The two images are tested separately because nothing here requires them to have the same size.
  if (!inside(weight, row, col) || !inside(orientation, row, col)) return;
  const float maskWeight = inside(&mask, row, col) ? mask.floatGray[row][col] : 0.0f;
  const float w = maskWeight * weight->floatGray[row][col];
  double o = orientation->floatGray[row][col] - angle;
  // Taking off one turn at a time would be slow for large values and might never end once a turn
  // is below the rounding step of o. An infinite o becomes NaN here, which ends both loops and is
  // refused by PlaceInLogPolIndex.
  if (std::fabs(o) > 64 * log_polar_full_circle) o = std::fmod(o, log_polar_full_circle);
  while (o > log_polar_full_circle) o -= log_polar_full_circle;
  while (o < 0) o += log_polar_full_circle;
  PlaceInLogPolIndex(vec, w, static_cast<float>(o), ringPos, sectorPos, oriBins, ringBins,
                     sectorBins);
}

void PlaceInLogPolIndex(float* vec, float weight, float ori, float ringPos, float sectorPos,
                        int oriBins, int ringBins, int sectorBins) {
  // Cells are 8 entries apart, so a ninth orientation bin would fall into bin 0 of the next cell.
  if (vec == nullptr || oriBins <= 0 || oriBins > log_polar_cell_stride || ringBins <= 0 ||
      sectorBins <= 0) {
    return;
  }
  // The bounds keep the conversions to int in range, and the negated form also turns NaN away.
  if (!(std::fabs(ringPos) < 1e6f && std::fabs(sectorPos) < 1e6f && ori >= 0 &&
        ori <= log_polar_full_circle)) {
    return;
  }
  // With 8 bins, ori = pi / 2 gives 2. A full turn gives a position of about 8, which the loop
  // below wraps to bin 0.
  const float ob = static_cast<float>(oriBins * ori / log_polar_full_circle);
  const int qi = floorIndex(ringPos), pi = floorIndex(sectorPos), oi = floorIndex(ob);
  const float fq = ringPos - static_cast<float>(qi);
  const float fp = sectorPos - static_cast<float>(pi);
  const float fo = ob - static_cast<float>(oi);
  for (int r = qi; r <= qi + 1; ++r) {
    // Ring position 2.5 of 3 gives half to ring 2, and the half meant for ring 3 is lost, not
    // moved to another ring.
    if (r < 0 || r >= ringBins) continue;
    const float wr = weight * (r == qi ? 1 - fq : fq);
    for (int s = pi; s <= pi + 1; ++s) {
      // The value sectorBins is let through because it stands for sector 0: position 3.5 of 4
      // shares between sectors 3 and 0.
      if (s < 0 || s > sectorBins) continue;
      const int sector = s == sectorBins ? 0 : s;
      const float ws = wr * (s == pi ? 1 - fp : fp);
      for (int o = oi; o <= oi + 1; ++o) {
        const int bin = o >= oriBins ? 0 : o;
        // vec needs ringBins * sectorBins * 8 entries: with 3 x 4 cells, ring 2, sector 3, bin 7
        // is entry (2 * 4 + 3) * 8 + 7 = 95, the last of 96.
        vec[(r * sectorBins + sector) * log_polar_cell_stride + bin] += ws * (o == oi ? 1 - fo : fo);
      }
    }
  }
}

}  // namespace regdesc
