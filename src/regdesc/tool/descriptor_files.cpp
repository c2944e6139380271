// Both output files of the describing command, buffered in chunks and written atomically.
#include <regdesc/tool/descriptor_files.h>

#include <condition_variable>
#include <mutex>

#include <regdesc/support/parallel_tasks.h>
#include <regdesc/tool/atomic_file.h>

namespace regdesc {

namespace {

constexpr std::size_t write_chunk = 1 << 16;  // bytes buffered before a write

// Finishes both files and puts them in place when everything was written: both files
// appear, or neither. The angle file is put in place first and taken back if the
// output file cannot follow.
bool publishBoth(AtomicFile& descriptorFile, AtomicFile& angleFile, bool written) {
  if (!written || !descriptorFile.finish() || !angleFile.finish() || !angleFile.publish()) {
    return false;
  }
  if (!descriptorFile.publish()) {
    angleFile.unpublish();
    return false;
  }
  return true;
}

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
  return publishBoth(descriptorFile, angleFile, written);
}

bool writeDescriptorChunks(const char* output, int length, std::size_t count, std::size_t chunks,
                           int threads, const ChunkLines& chunkLines) {
  AtomicFile descriptorFile, angleFile;
  if (!descriptorFile.open(output) || !angleFile.open(std::string(output) + ".angle")) {
    return false;
  }
  bool written = descriptorFile.write(std::to_string(length) + "\n" + std::to_string(count) + "\n");
  // Each chunk is formatted on its own and written when every chunk before it has been.
  // Tasks start in increasing order, so the lowest chunk not yet written is always
  // being formatted or ready: nobody waits for ever.
  std::mutex turn;
  std::condition_variable written_up_to;
  std::size_t next = 0;
  runParallelTasks(threads, chunks, [&](std::size_t chunk) {
    static thread_local std::string text, angles;
    text.clear();
    angles.clear();
    chunkLines(chunk, text, angles);
    std::unique_lock<std::mutex> lock(turn);
    written_up_to.wait(lock, [&] { return next == chunk; });
    written = written && descriptorFile.write(text) && angleFile.write(angles);
    ++next;
    written_up_to.notify_all();
  });
  return publishBoth(descriptorFile, angleFile, written);
}

}  // namespace regdesc
