// Test support: temporary folders and files that remove themselves. Each folder has a
// unique name under the system temporary folder, so tests running in parallel never
// share a path; the destructor removes it with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace regdesc::test {

// A fresh, empty folder <system temp>/regdesc_XXXXXX, removed (recursively) when the
// object goes out of scope. If the folder can't be created, path() is empty and the
// current test fails at construction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of name inside the folder; nothing is created.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// A file holding contents (binary, possibly empty) in a folder of its own; both are
// removed when the object goes out of scope.
class TempFile {
 public:
  explicit TempFile(const std::string& contents = "");
  const char* path() const { return path_.c_str(); }
  // The file's bytes as they are now.
  std::string contents() const;

 private:
  TempFolder folder_;
  std::string path_;
};

// The whole file as bytes; empty when it can't be read.
std::string readFile(const std::string& path);
// Creates or truncates path and writes bytes to it (binary).
void writeFile(const std::string& path, const std::string& bytes);
// A path that can't be opened for reading or writing: a file in a folder that does not
// exist.
std::string unopenablePath();

}  // namespace regdesc::test
