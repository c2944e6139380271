// Temporary folders and files for tests.
#include <regdesc/testing/temp_folder.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace regdesc::test {

TempFolder::TempFolder() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  // An error code makes the lookup fall back to /tmp instead of throwing. mkdtemp overwrites the
  // six X's in place, so the pattern has to be a writable string, and afterwards it holds the real
  // name.
  std::string pattern = (error ? std::filesystem::path("/tmp") : base) / "regdesc_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "can't create a temporary folder from " << pattern;
    // path_ stays empty here, which tells the destructor that there is nothing to remove.
    return;
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;  // a folder that is already gone is fine
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::string& name) const { return (path_ / name).string(); }

// folder_ is declared before path_, so the folder already exists when this initializer asks it for
// a name; swapping the two members would break that.
TempFile::TempFile(const std::string& contents) : path_(folder_.file("file")) {
  writeFile(path_, contents);
}

std::string TempFile::contents() const { return readFile(path_); }

// Stream buffer iterators copy raw bytes without skipping white space; an unopened stream is at
// its end at once, giving "".
std::string readFile(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream output(path, std::ios::binary | std::ios::trunc);
  output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string unopenablePath() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  return ((error ? std::filesystem::path("/tmp") : base) / "regdesc_no_such_folder" / "file")
      .string();
}

}  // namespace regdesc::test
