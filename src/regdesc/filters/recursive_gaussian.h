// Gaussian smoothing and Gaussian first and second derivatives of whole images with
// Deriche's fourth-order recursive filters: every one-dimensional pass is a causal and
// an anti-causal fourth-order recursion whose coefficients depend on the scale sigma,
// so the cost per pixel does not depend on sigma. Two-dimensional filters are one pass
// along y and one along x. The affine normalisation and the cross-correlation
// descriptor smooth with it; the edge detector takes dX and dY.
//
// Everything lives in regdesc::deriche, apart from the sampled-kernel filters of the
// same names (gaussian_filters.h). Like those, the first-derivative filters return the
// negative of the derivative (dX of an image increasing with x is negative).
//
// Images are float grey images of one size; source and destination may be the same
// image. Anything else prints a message and leaves the destination unchanged.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc::deriche {

// The coefficient record: 17 floats.
constexpr int coefficient_count = 17;
constexpr int np0 = 0;    // causal numerator np0 .. np3 at 0 .. 3
constexpr int nm1 = 4;    // anti-causal numerator nm1 .. nm4 at 4 .. 7
constexpr int dp1 = 8;    // causal denominator dp1 .. dp4 at 8 .. 11
constexpr int dm1 = 12;   // anti-causal denominator dm1 .. dm4 at 12 .. 15 (= dp1 .. dp4)
constexpr int norm = 16;  // factor applied to the sum of both recursions

// Fills np0 .. np3 and dp1 .. dp4 of coef from the fourth-order fit (a0, a1, b0, b1,
// c0, c1, w0, w1) at scale sigma. Exponentials, sines and cosines are taken in double of
// float quotients such as b0 / sigma; dp4 is a float exponential; results are floats.
void set_nii_and_dii(float sigma, float a0, float a1, float b0, float b1, float c0, float c1,
                     float w0, float w1, float* coef);

// Fill the whole record for the Gaussian, its first and its second derivative at
// sigma. For a sigma that is not finite and positive, or one so small that the
// coefficients overflow, the record makes a pass copy its input (smoothing) or write
// zeros (derivatives).
void set_smooth_coefficients(float sigma, float* coef);
void set_derive_coefficients(float sigma, float* coef);
void set_second_derive_coefficients(float sigma, float* coef);

// One-dimensional passes; the names give the orientation of the stored data lines, not
// the filtering direction. horizontal filters every column along y (the recursion runs
// over the row index); vertical filters every row along x. Samples beyond a line's ends
// take the value of the end sample and both recursions start in their steady state, so
// lines of any length, down to one sample, are filtered.
void horizontal(ImageContent* src, ImageContent* dst, float* coef);
void vertical(ImageContent* src, ImageContent* dst, float* coef);

// smooth at scale sigma (finite and positive) of the plane in (row r at in + r width)
// for callers that read the result through their own sampler: the same samples bit for
// bit, stored column by column (sample (x, y) at out[x height + y]), which saves the
// passes two transpositions. work (width * height floats) is overwritten; out may be in.
void smoothTransposed(const float* in, int width, int height, float sigma, float* work,
                      float* out);

// Image filters at scale sigma (a sigma that is not finite and positive prints a
// message; smoothing passes then copy and derivative passes give 0).
void smooth(ImageContent* in, ImageContent* out, float sigma);
// sigmaX along x, sigmaY along y.
void smooth(ImageContent* in, ImageContent* out, float sigmaX, float sigmaY);
void dX(ImageContent* in, ImageContent* out, float sigma);
void dY(ImageContent* in, ImageContent* out, float sigma);
void dXX(ImageContent* in, ImageContent* out, float sigma);
void dYY(ImageContent* in, ImageContent* out, float sigma);
void dXY(ImageContent* in, ImageContent* out, float sigma);
// dXX + dYY, each term with its passes in the other order.
void dXX_YY(ImageContent* in, ImageContent* out, float sigma);
// Derivative along x at sigmaX, smoothing along y at sigmaY.
void dX(ImageContent* in, ImageContent* out, float sigmaX, float sigmaY);
// Smoothing along x at sigmaX, derivative along y at sigmaY.
void dY(ImageContent* in, ImageContent* out, float sigmaX, float sigmaY);

// Point filters: the image filter of the same name applied to the square window of
// half-width `size` (the current half-width of the sampled Gaussian tables,
// gaussian_kernels.h, not derived from sigma) around (x, y); returns the window's
// centre. Window samples outside img take the nearest image sample, matching the
// filters' own line ends. 0 for an image without a float plane or without samples.
float smooth(int x, int y, ImageContent* img, float sigma);
float dX(int x, int y, ImageContent* img, float sigma);
float dY(int x, int y, ImageContent* img, float sigma);
float dXX(int x, int y, ImageContent* img, float sigma);
float dYY(int x, int y, ImageContent* img, float sigma);
float dXY(int x, int y, ImageContent* img, float sigma);

}  // namespace regdesc::deriche
