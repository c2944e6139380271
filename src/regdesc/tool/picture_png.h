// Pictures encoded as PNG in memory, so that a command publishes them together with its
// other files.
#pragma once

#include <string>

#include <regdesc/image/image_content.h>

namespace regdesc {

// Encodes an 8-bit grey (BUF_UCHAR) or colour (BUF_3UCHAR) image as a PNG appended to
// bytes, with the settings ImageContent::writePNG uses (the same bytes). False (bytes
// unspecified) for another kind, an image without pixels or an encoder failure.
bool encodePicturePng(const ImageContent& picture, std::string& bytes);

}  // namespace regdesc
