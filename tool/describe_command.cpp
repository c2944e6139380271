// Chooses the road of the describing command from --descriptor.
#include "tool/describe_command.h"

#include "tool/compute_desc.h"

namespace regdesc {

// The option's default is the image reader's own limit.
static_assert(static_cast<std::uint64_t>(default_max_pixels) == default_max_image_pixels);

int runDescribeCommand(const CommandLine& line) {
  return runDescriptorTool(line.regions.c_str(), line.image.c_str(), line.output.c_str(),
                           line.angleMode, nullptr, static_cast<std::uint64_t>(line.maxPixels));
}

}  // namespace regdesc
