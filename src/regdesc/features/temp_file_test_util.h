// Test helper: a unique file under the test temporary folder (mkstemp), removed when
// the helper goes out of scope. Tests run in parallel, so no two share a name.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace regdesc {

class UniqueTempFile {
 public:
  explicit UniqueTempFile(const std::string& contents = "") {
    std::string pattern = testing::TempDir() + "regdesc_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    path_ = pattern;
    if (!contents.empty()) std::ofstream(path_, std::ios::binary) << contents;
  }
  ~UniqueTempFile() { std::remove(path_.c_str()); }
  UniqueTempFile(const UniqueTempFile&) = delete;
  UniqueTempFile& operator=(const UniqueTempFile&) = delete;

  const char* path() const { return path_.c_str(); }
  std::string contents() const {
    std::ifstream input(path_, std::ios::binary);
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
  }

 private:
  std::string path_;
};

// A path that can't be opened: a file inside a folder that does not exist.
inline std::string unopenablePath() { return testing::TempDir() + "regdesc_no_such_dir/file"; }

}  // namespace regdesc
