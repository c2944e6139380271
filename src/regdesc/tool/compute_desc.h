// The descriptor tool's classic road as functions: regions and image in, SIFT
// descriptors and the angle file out. Thin forms over the describing command, kept for
// callers of the published names.
#pragma once

#include <cstdint>
#include <ostream>

#include <regdesc/describing/describe_regions.h>
#include <regdesc/features/descriptor_lines.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

// The angle mode as strtol reads it (base 10, leading blanks and sign accepted, no
// digits give 0), narrowed to int.
int parseAngleMode(const char* text);

// Processor seconds spent in each stage of a run, for benchmarks.
using ToolTimings = StageTimings;

// How a run is carried out. None of it changes a byte of the files or of the text
// written to out.
struct ToolSettings {
  int threads = 1;                 // threads describing regions; 0: every core the process may use
  std::ostream* out = nullptr;     // names, counts, progress, "DONE "; null: std::cout
  std::ostream* err = nullptr;     // error and warning lines; null: std::cerr
  ToolTimings* timings = nullptr;  // when set, receives the processor time of each stage
  std::uint64_t maxPixels = default_max_image_pixels;  // larger images are refused as unreadable
};

// Runs the whole job and returns the process exit status: 0 on success, 1 when the
// region file or the image cannot be read or an output file cannot be written. Regions
// are split among settings.threads threads; files and console text are the same for
// every thread count.
int runDescriptorTool(const char* regions, const char* image, const char* output, int angleMode,
                      const ToolSettings& settings);

// The same on one thread, writing to std::cout and std::cerr, with the default pixel limit.
int runDescriptorTool(const char* regions, const char* image, const char* output, int angleMode,
                      ToolTimings* timings = nullptr);

// runDescriptorTool, then ends the process with its status.
[[noreturn]] void compute_desc(const char* regions, const char* image, char* output, int angleMode);

}  // namespace regdesc
