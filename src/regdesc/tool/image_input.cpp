// The commands' image reading.
#include <regdesc/tool/image_input.h>

#include <fstream>

#include <regdesc/image/image_files.h>
#include <regdesc/support/regular_file.h>

namespace regdesc {

std::unique_ptr<ImageContent> readImage(const std::string& path, std::uint64_t maxPixels,
                                        std::string& error) {
  error = "cannot read image " + path;
  // A missing or unreadable name, a folder or a FIFO is no image file.
  if (!isRegularFile(path.c_str()) || !std::ifstream(path)) {
    error += fileProblem(path.c_str());
    return nullptr;
  }
  auto image = std::make_unique<ImageContent>();
  std::string reason;
  if (!readImageFile(path.c_str(), *image, reason, maxPixels)) {
    // The reader's reason names the file at its end; it is named once, at the front.
    const std::string suffix = ": " + path;
    if (reason.size() >= suffix.size() && reason.compare(reason.size() - suffix.size(), suffix.size(), suffix) == 0)
      reason.resize(reason.size() - suffix.size());
    error += " (" + reason + ")";
    return nullptr;
  }
  if (image->size == 0) return nullptr;
  error.clear();
  return image;
}

}  // namespace regdesc
