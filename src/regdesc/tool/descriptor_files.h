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

// Appends the text of a chunk of consecutive records to text (their lines) and angles
// (their angle lines).
using ChunkLines = std::function<void(std::size_t chunk, std::string& text, std::string& angles)>;

// writeDescriptorFiles for records given in chunks 0 .. chunks - 1 (count records in
// all): the chunks are formatted on up to threads threads at once and written in chunk
// order, so the files are the same for every thread count.
bool writeDescriptorChunks(const char* output, int length, std::size_t count, std::size_t chunks,
                           int threads, const ChunkLines& chunkLines);

}  // namespace regdesc
