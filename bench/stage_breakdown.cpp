// Runs the descriptor tool's job once and prints how long each stage took (processor
// time, summed over the threads) and the cost per patch sample.
//   stage_breakdown ANGLE_MODE IMAGE REGIONS OUTPUT [THREADS]
#include <cstdio>
#include <cstdlib>

#include <regdesc/tool/compute_desc.h>

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s angle_mode image regions output [threads]\n", argv[0]);
    return 1;
  }
  regdesc::ToolTimings timings;
  regdesc::ToolSettings settings;
  settings.timings = &timings;
  settings.threads = argc == 6 ? std::atoi(argv[5]) : 1;
  const int status = regdesc::runDescriptorTool(argv[3], argv[2], argv[4],
                                                regdesc::parseAngleMode(argv[1]), settings);
  const double total = timings.load + timings.gradients + timings.orientation + timings.sampling +
                       timings.writing;
  std::printf("\nstage seconds: load %.4f, gradients %.4f, orientation %.4f, "
              "sampling+normalisation %.4f, writing %.4f, total %.4f\n",
              timings.load, timings.gradients, timings.orientation, timings.sampling,
              timings.writing, total);
  if (timings.patchSamples > 0) {
    std::printf("patch samples %llu, sampling ns per patch sample %.2f\n", timings.patchSamples,
                timings.sampling * 1e9 / static_cast<double>(timings.patchSamples));
  }
  return status;
}
