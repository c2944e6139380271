// The regular-file check of the readers.
#include <regdesc/support/regular_file.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace regdesc {

bool isRegularFile(const char* path) {
  struct stat status{};
  return path != nullptr && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

std::string fileProblem(const char* path) {
  struct stat status{};
  if (path == nullptr || stat(path, &status) != 0) return std::string(": ") + std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return std::string(": ") + std::strerror(EISDIR);
  if (!S_ISREG(status.st_mode)) return ": not a regular file";
  if (access(path, R_OK) != 0) return std::string(": ") + std::strerror(errno);
  return "";
}

}  // namespace regdesc
