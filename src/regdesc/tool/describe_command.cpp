// Chooses the road of the describing command from --descriptor.
#include <regdesc/tool/describe_command.h>

#include <regdesc/tool/color_command.h>
#include <regdesc/tool/compute_desc.h>
#include <regdesc/tool/region_pipeline_command.h>

namespace regdesc {

// The option's default is the image reader's own limit.
static_assert(static_cast<std::uint64_t>(default_max_pixels) == default_max_image_pixels);

int runDescribeCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  ToolSettings settings;
  settings.threads = line.threads;
  settings.out = &out;
  settings.err = &err;
  settings.maxPixels = static_cast<std::uint64_t>(line.maxPixels);
  if (isColorDescriptor(line.descriptor)) return runColorCommand(line, out, err);
  if (!line.descriptor.empty()) return runRegionPipeline(line, out, err);
  return runDescriptorTool(line.regions.c_str(), line.image.c_str(), line.output.c_str(),
                           line.angleMode, settings);
}

}  // namespace regdesc
