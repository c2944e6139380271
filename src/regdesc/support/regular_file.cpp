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

// The type is tested before the permission, so an unreadable directory gives EISDIR, not EACCES. A
// null path is answered before stat is called.
int fileProblemCode(const char* path) {
  struct stat status{};
  if (path == nullptr) return ENOENT;
  if (stat(path, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  // errno codes are positive, so -1 cannot be mistaken for one.
  if (!S_ISREG(status.st_mode)) return -1;
  if (access(path, R_OK) != 0) return errno;
  return 0;
}

std::string fileProblem(const char* path) {
  const int code = fileProblemCode(path);
  if (code == 0) return "";
  if (code < 0) return ": not a regular file";
  return std::string(": ") + std::strerror(code);
}

}  // namespace regdesc
