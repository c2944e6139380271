// Both output files of the describing command, buffered in chunks and written atomically.
#include <regdesc/tool/descriptor_files.h>

#include <regdesc/tool/atomic_file.h>

namespace regdesc {

namespace {

constexpr std::size_t write_chunk = 1 << 16;  // bytes buffered before a write

}  // namespace

bool writeDescriptorFiles(const char* output, int length, std::size_t count,
                          const RecordLines& recordLines) {
  AtomicFile descriptorFile, angleFile;
  if (!descriptorFile.open(output) || !angleFile.open(std::string(output) + ".angle")) {
    return false;
  }
  std::string text = std::to_string(length) + "\n" + std::to_string(count) + "\n";
  std::string angles;
  text.reserve(write_chunk + 4096);
  angles.reserve(write_chunk + 256);
  bool written = true;
  for (std::size_t k = 0; k < count && written; ++k) {
    recordLines(k, text, angles);
    if (text.size() >= write_chunk) {
      written = descriptorFile.write(text);
      text.clear();
    }
    if (angles.size() >= write_chunk) {
      written = written && angleFile.write(angles);
      angles.clear();
    }
  }
  written = written && descriptorFile.write(text) && angleFile.write(angles);
  // Both files appear, or neither: the angle file is put in place first and taken
  // back if the output file cannot follow.
  if (!written || !descriptorFile.finish() || !angleFile.finish() || !angleFile.publish()) {
    return false;
  }
  if (!descriptorFile.publish()) {
    angleFile.unpublish();
    return false;
  }
  return true;
}

}  // namespace regdesc
