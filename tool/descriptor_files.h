// The describing command's two output files, written together: OUTPUT (descriptor length,
// record count, one line per record) and OUTPUT.angle (one "angle scale" line per record,
// in the same order). Both appear, or neither. Serves every road: the caller formats the
// lines, of any descriptor length.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace regdesc {

// Appends the text of record k to line (with its end of line) and its angle line to angles.
using RecordLines = std::function<void(std::size_t k, std::string& line, std::string& angles)>;

// Writes both files atomically; false when either cannot be written completely (nothing
// is left in place then).
bool writeDescriptorFiles(const char* output, int length, std::size_t count,
                          const RecordLines& recordLines);

}  // namespace regdesc
