// Reading the image of a command: one error line naming the file when it cannot be read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <regdesc/image/image_content.h>

namespace regdesc {

// Reads path (any format the library reads, chosen by content: PNG, JPEG, TIFF, PGM and
// PPM; refused above maxPixels pixels) without printing anything. Null, with "cannot
// read image PATH" and the reader's reason in brackets in error, when it cannot be read.
std::unique_ptr<ImageContent> readImage(const std::string& path, std::uint64_t maxPixels,
                                        std::string& error);

}  // namespace regdesc
