// An output file that appears complete or not at all: written to a temporary file in
// the target's folder and renamed over the target once everything is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace regdesc {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // discards an uncommitted temporary file
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file beside target. False when it cannot be created.
  bool open(const std::string& target);
  // Appends bytes. False once any write has failed.
  bool write(const char* data, std::size_t length);
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  // Flushes and closes the temporary file. False when anything failed to be written.
  bool finish();
  // Renames the finished temporary file over the target. False (target untouched) on
  // failure.
  bool publish();
  // Removes the published target again, for a group of files that failed together.
  void unpublish();
  // Closes and removes the temporary file.
  void discard();

 private:
  std::string target_, temporary_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace regdesc
