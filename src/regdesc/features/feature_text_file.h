// Feature text files: a header of descriptor length and record count, then one record
// per line, either in the common format (x y a b c d1 ... dn, the region as an
// ellipse) or in the full-parameter format (the 36 slots, then d1 ... dn).
#pragma once

#include <functional>
#include <ostream>

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// Appends the records of a file to list. formatFlag non-zero: common format, 0: full
// parameters. A file that cannot be opened appends nothing, without a message; a
// header count that differs from the records found prints a two-line warning.
void loadFeatures(const char* fileName, FeatureList& list, int formatFlag);
// The same, with the warning written to messages instead of standard output (for runs
// that keep their console text apart, such as the jobs of a batch).
void loadFeatures(const char* fileName, FeatureList& list, int formatFlag, std::ostream& messages);

// Reads a file as loadFeatures does, with the same warning, but into one record that is
// reused for every line: visit sees each complete record in file order. For callers
// that keep a few values of each record rather than the records themselves.
void scanFeatures(const char* fileName, int formatFlag, std::ostream& messages,
                  const std::function<void(const FeatureDescriptor&)>& visit);

// Writes list to a file in the common (formatFlag non-zero) or full-parameter format.
void writeFeatures(const FeatureList& list, const char* fileName, int formatFlag);

}  // namespace regdesc
