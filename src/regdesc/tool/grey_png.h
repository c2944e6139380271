// An 8-bit grey PNG encoded in memory, so that a command can write it through an
// AtomicFile together with its other outputs.
#pragma once

#include <string>
#include <vector>

namespace regdesc {

// Encodes width x height samples, row by row, as a grey PNG appended to bytes. False
// (bytes unspecified) for an image without pixels, a sample count that does not match,
// or an encoder failure.
bool encodeGreyPng(const std::vector<unsigned char>& samples, unsigned width, unsigned height,
                   std::string& bytes);

}  // namespace regdesc
