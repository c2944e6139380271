// Binary feature files: two little-endian 32-bit words (descriptor length dim, record
// count), then per record its 36 parameter slots and dim descriptor values as
// little-endian IEEE 754 32-bit floats. The byte order is the same on every host.
#pragma once

#include <cstdio>
#include <iostream>

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// Writes the non-null records of list to a new file, with progress on standard output.
// A file that can't be created prints "error opening <fileName>", one that can't be
// written "error writing <fileName>"; both end the process with status 1.
void saveBinFeatures(const FeatureList& list, const char* fileName);
// As saveBinFeatures(list, fileName), but where that ends the process this prints the
// same line and returns false; true when the file was written.
bool trySaveBinFeatures(const FeatureList& list, const char* fileName);
// Writes the records to an open stream, which the caller closes. dim is the first
// record's size; every record is written with dim values (cut, or padded with zeros)
// and dim in its size slot. False when a write failed. An empty list prints its line on
// messages (standard output by default).
bool saveBinFeatures(const FeatureList& list, FILE* stream, std::ostream& messages = std::cout);

// Appends the records of a file to list. A file that can't be opened (or is not a
// regular file) prints "error opening <fileName>" and ends the process with status 1.
void loadBinFeatures(const char* fileName, FeatureList& list);
// As loadBinFeatures(fileName, list), but where that ends the process this prints the
// same line, leaves list alone and returns false; true when the file was read.
bool tryLoadBinFeatures(const char* fileName, FeatureList& list);
// Appends the records read from an open stream, which the caller closes. Only complete
// records are appended: a file shorter than its header says gives the records it holds
// and a warning line. Every record read has size = dim, the number of values it holds.
// Its lines (the count, the warning) go to messages, standard output by default.
void loadBinFeatures(FILE* stream, FeatureList& list, std::ostream& messages = std::cout);

}  // namespace regdesc
