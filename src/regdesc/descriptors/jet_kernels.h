// Gaussian derivative kernels of the local-jet descriptor: eight 41 x 41 tables of
// partial derivatives of G(x, y) = exp(-(x^2 + y^2) / (2 sigma^2)), sigma = 20 / 3, with
// x = column - 20 and y = row - 20, rounded to 0.000001. Each table sits in a file of
// its own in descriptors/tables/, written by `make tables`. The y-derivative kernels are
// the transposes of these (see local_jets.h).
#pragma once

namespace regdesc {

constexpr int jet_kernel_side = 41;
constexpr int jet_kernel_centre = jet_kernel_side / 2;  // entry (20, 20) is x = y = 0

extern const double LX[jet_kernel_side][jet_kernel_side];     // dG/dx
extern const double LXX[jet_kernel_side][jet_kernel_side];    // d2G/dx2
extern const double LXY[jet_kernel_side][jet_kernel_side];    // d2G/dxdy
extern const double LXXX[jet_kernel_side][jet_kernel_side];   // d3G/dx3
extern const double LXXY[jet_kernel_side][jet_kernel_side];   // d3G/dx2dy
extern const double LXXXX[jet_kernel_side][jet_kernel_side];  // d4G/dx4
extern const double LXXXY[jet_kernel_side][jet_kernel_side];  // d4G/dx3dy
extern const double LXXYY[jet_kernel_side][jet_kernel_side];  // d4G/dx2dy2

}  // namespace regdesc
