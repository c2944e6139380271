// The regular-file check of the readers.
#include <regdesc/support/regular_file.h>

#include <sys/stat.h>

namespace regdesc {

bool isRegularFile(const char* path) {
  struct stat status{};
  return path != nullptr && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace regdesc
