// The classic road's published functions, over the describing command.
#include <regdesc/tool/compute_desc.h>

#include <cstdlib>
#include <iostream>

#include <regdesc/tool/command_line.h>
#include <regdesc/tool/describe_command.h>

namespace regdesc {

// Keeping the low 32 bits wraps large values: with a 64-bit long, "4294967298" gives 2. "-1" stays
// -1, since its low 32 bits are all ones.
int parseAngleMode(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  // Narrowed to int as a two's complement conversion keeps the low 32 bits.
  return static_cast<int>(static_cast<unsigned long>(value) & 0xFFFFFFFFul);
}

int runDescriptorTool(const char* regions, const char* image, const char* output, int angleMode,
                      const ToolSettings& settings) {
  // Fields not set here keep the defaults of CommandLine. The parameters name the regions before
  // the image, the reverse of the command line's order, so callers must not swap the two.
  CommandLine line;
  line.regions = regions;
  line.image = image;
  line.output = output;
  line.angleMode = angleMode;
  RunContext context;
  context.threads = settings.threads;
  context.maxPixels = settings.maxPixels;
  context.out = settings.out != nullptr ? settings.out : &std::cout;
  context.err = settings.err != nullptr ? settings.err : &std::cerr;
  return runDescribeCommand(line, context, settings.timings);
}

int runDescriptorTool(const char* regions, const char* image, const char* output, int angleMode,
                      ToolTimings* timings) {
  ToolSettings settings;
  settings.timings = timings;
  return runDescriptorTool(regions, image, output, angleMode, settings);
}

void compute_desc(const char* regions, const char* image, char* output, int angleMode) {
  const int status = runDescriptorTool(regions, image, output, angleMode);
  // std::exit does not unwind the stack, so local objects of the callers are not destroyed.
  std::cout.flush();
  std::exit(status);
}

}  // namespace regdesc
