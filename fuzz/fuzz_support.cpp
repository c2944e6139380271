// Scratch files and a silent console for the fuzz harnesses.
#include "fuzz_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>

namespace regdesc::fuzz {

namespace {

// A stream buffer that drops everything.
class NullBuffer : public std::streambuf {
 protected:
  // Returning eof would tell the stream the write failed and set its badbit, so a flush call with
  // eof gets 0 and any other character is echoed back as accepted.
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// Runs during exit, where a throw would terminate the process, hence the error_code form.
void removeScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder(), ignored);
}

}  // namespace

void silenceConsole() {
  // Static because both streams keep this pointer after the function returns.
  static NullBuffer nowhere;
  std::cout.rdbuf(&nowhere);
  std::cerr.rdbuf(&nowhere);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::perror("stdout");
}

const std::string& scratchFolder() {
  static const std::string folder = [] {
    struct stat status{};
    std::string base = stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) ? "/dev/shm" : "/tmp";
    if (const char* tmp = std::getenv("REGDESC_FUZZ_TMPDIR")) base = tmp;
    std::string pattern = base + "/regdesc_fuzz_XXXXXX";
    // mkdtemp fills in the X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  // Registered after folder is built: exit work runs in reverse order, so the handler still finds
  // the string alive.
  static const bool cleanup = std::atexit(removeScratchFolder) == 0;
  (void)cleanup;
  return folder;
}

std::string writeScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratchFolder() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  // Empty input skips fwrite and leaves an empty file; a short write aborts rather than let a
  // reader see truncated bytes.
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace regdesc::fuzz
