// Chooses the road of the describing command from --descriptor.
#include "tool/describe_command.h"

#include "tool/color_command.h"
#include "tool/compute_desc.h"
#include "tool/region_pipeline_command.h"

namespace regdesc {

int runDescribeCommand(const CommandLine& line) {
  if (isColorDescriptor(line.descriptor)) return runColorCommand(line);
  if (!line.descriptor.empty()) return runRegionPipeline(line);
  return runDescriptorTool(line.regions.c_str(), line.image.c_str(), line.output.c_str(),
                           line.angleMode);
}

}  // namespace regdesc
