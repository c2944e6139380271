// Distances between descriptor vectors (float arrays of n values). The nearest-neighbour
// search over feature records uses distEuc.
#pragma once

namespace regdesc {

// Sum of the squared differences over entries 0 .. n-1 (no square root); 0 for n <= 0.
float distEuc(float* a, float* b, int n);
// The same sum with early exit: entries 0 .. 9 first, then 10 .. 24, then the rest; as
// soon as a partial sum exceeds limit it is returned, large enough to reject a candidate.
// Vectors shorter than 25 entries are summed over their n entries only.
float distEuc(float* a, float* b, int n, float limit);
// Square root of distEuc(a, b, n); 0 for n <= 0.
float distEucSqrt(float* a, float* b, int n);
// Distance of vectors of (magnitude, angle in radians) pairs, n even: pairs whose
// angles agree (similarity above 0.8) add their squared magnitude difference, others
// the sum of both squared magnitudes. Writes "angle error in distCSift" when an angle
// similarity leaves [0, 1].
float distCSift1(float* a, float* b, int n);

}  // namespace regdesc
