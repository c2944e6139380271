// Estimation of a principal-component basis from a list of records, and projection of
// the list onto it. The basis layout is that of projection.h.
#pragma once

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// Fewest records from which a basis is estimated.
constexpr int pca_min_features = 100;

// With n the first record's size: writes the mean of the descriptors (n floats), the
// eigenvalues of their scatter matrix in decreasing order divided by the largest
// (n floats) and the unit eigenvectors of the newDim largest as the rows of base
// (newDim x n floats), then replaces every record's values by their newDim projections
// (size becomes newDim). Fewer than pca_min_features records, records holding fewer than
// n values or a newDim below 0 leave everything unchanged with a message; newDim above n
// prints "pcaBase dim > newdim <n> new  <newDim>" and ends the process with status 1.
void pcaBase(FeatureList& list, float* eigenvalues, float* mean, float* base, int newDim);
// As pcaBase, but where pcaBase ends the process (newDim above n) this prints the same
// line, changes nothing and returns false; true in every other case.
bool tryPcaBase(FeatureList& list, float* eigenvalues, float* mean, float* base, int newDim);

}  // namespace regdesc
