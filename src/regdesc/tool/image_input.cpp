// The commands' image reading.
#include <regdesc/tool/image_input.h>

#include <fstream>

#include <regdesc/support/regular_file.h>

namespace regdesc {

std::unique_ptr<ImageContent> readImage(const std::string& path, std::uint64_t maxPixels,
                                        std::string& error) {
  error = "cannot read image " + path;
  // A missing or unreadable name is answered here, in one line, before the reader
  // would print its own diagnostics about it.
  if (!isRegularFile(path.c_str()) || !std::ifstream(path)) return nullptr;
  auto image = std::make_unique<ImageContent>(path.c_str(), maxPixels);
  if (image->bufferType == BUF_NONE || image->size == 0) return nullptr;
  error.clear();
  return image;
}

}  // namespace regdesc
