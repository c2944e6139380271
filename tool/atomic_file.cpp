// Temporary-file-and-rename output, so that a reader never takes a partial file for a
// complete one.
#include "tool/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace regdesc {

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& target) {
  discard();
  target_ = target;
  // mkstemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // buffer. The temporary lies beside the target, which keeps the later rename within one
  // directory.
  std::vector<char> pattern(target.begin(), target.end());
  const std::string suffix = ".tmpXXXXXX";
  pattern.insert(pattern.end(), suffix.begin(), suffix.end());
  pattern.push_back('\0');
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) return false;
  temporary_ = pattern.data();
  // mkstemp makes the file private; give it the permissions a plain fopen would.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so this call restores it. A mask of 022 gives 0666 &
  // ~022 = 0644.
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  file_ = fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    close(descriptor);
    std::remove(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  failed_ = false;
  return true;
}

bool AtomicFile::write(const char* data, std::size_t length) {
  if (file_ == nullptr || failed_) return false;
  // A short write marks the whole file failed, which makes finish() and publish() refuse it later.
  if (length > 0 && std::fwrite(data, 1, length, file_) != length) failed_ = true;
  return !failed_;
}

bool AtomicFile::finish() {
  if (file_ == nullptr) return false;
  const bool flushed = std::fflush(file_) == 0 && !failed_;
  // fclose runs even after a failed flush, so the stream is released either way.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  failed_ = !flushed || !closed;
  return !failed_;
}

bool AtomicFile::publish() {
  // finish() must have succeeded first: an open stream or a recorded failure blocks the rename.
  if (file_ != nullptr || failed_ || temporary_.empty()) return false;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  // With the name cleared, discard() and the destructor no longer have a file to remove.
  temporary_.clear();
  return true;
}

void AtomicFile::unpublish() {
  if (temporary_.empty() && !target_.empty()) std::remove(target_.c_str());
}

void AtomicFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace regdesc
