// PCA vector files: text, one number per line: dim, count, two vectors of count floats
// (for instance the mean and the eigenvalues of pcaBase), baseCount and the baseCount
// values of the basis. The file does not say which vector is which.
#pragma once

namespace regdesc {

// Writes the file, with a line on standard output. A file that can't be written ends
// the process with status 1 after "Saving error ".
void savePCAVectors(const char* fileName, const float* first, const float* second, unsigned count,
                    const float* base, unsigned baseCount, unsigned dim);
// As savePCAVectors, but where that ends the process this prints "Saving error " and
// returns false; true when the file was written.
bool trySavePCAVectors(const char* fileName, const float* first, const float* second,
                       unsigned count, const float* base, unsigned baseCount, unsigned dim);

// Reads the file. False, with the out-parameters untouched, when it can't be opened.
// Otherwise reads dim and count and, when dim is non-zero, allocates first, second and
// base with new[] (the caller releases them) and fills them. A file holding fewer
// values than its counts say gives the values it holds and a warning line: count
// becomes the number of values read into both vectors, baseCount the number of base
// values read.
bool loadPCAVectors(const char* fileName, float*& first, float*& second, unsigned& count,
                    float*& base, unsigned& baseCount, unsigned& dim);

}  // namespace regdesc
