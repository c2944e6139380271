// Temporary-file-and-rename output, so that a reader never takes a partial file for a
// complete one.
#include <regdesc/tool/atomic_file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace regdesc {

AtomicFile::~AtomicFile() { discard(); }

namespace {

constexpr mode_t plain_file_mode = 0666;  // what fopen asks for; the umask applies
constexpr int name_attempts = 100;        // names tried before giving up

// A name beside target that no other process or thread picks at the same time: the
// process id, a per-process counter and a few bits of the clock.
std::string temporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u.%lx", static_cast<long>(getpid()),
                counter.fetch_add(1), static_cast<unsigned long>(now.tv_nsec) & 0xfffffu);
  return target + suffix;
}

}  // namespace

// The temporary file is created with O_EXCL and the mode of a plain fopen, so the
// system applies the umask and the published file gets the permissions any other
// output would; the process umask itself is never touched.
bool AtomicFile::open(const std::string& target) {
  discard();
  target_ = target;
  int descriptor = -1;
  for (int attempt = 0; attempt < name_attempts && descriptor < 0; ++attempt) {
    temporary_ = temporaryName(target);
    descriptor = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        plain_file_mode);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    temporary_.clear();
    return false;
  }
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
  if (length > 0 && std::fwrite(data, 1, length, file_) != length) failed_ = true;
  return !failed_;
}

bool AtomicFile::finish() {
  if (file_ == nullptr) return false;
  const bool flushed = std::fflush(file_) == 0 && !failed_;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  failed_ = !flushed || !closed;
  return !failed_;
}

bool AtomicFile::publish() {
  if (file_ != nullptr || failed_ || temporary_.empty()) return false;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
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
