// Matches two descriptor files as a whole process: reads both, matches every
// descriptor of the first against the second, writes the matches file. For timing the
// matcher against other programs end to end (hyperfine); --timings prints the wall and
// processor seconds of reading, matching and writing to standard error (on a shared
// machine the processor seconds are the steadier figure).
//   match_main [--threads N] [--ratio R] [--mutual] [--max-distance D] [--timings] DESC1 DESC2 OUT
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <regdesc/matching/descriptor_matching.h>
#include <regdesc/matching/descriptor_set.h>
#include <regdesc/matching/distance_kernel.h>
#include <regdesc/matching/match_file.h>
#include <regdesc/support/parallel_tasks.h>

namespace {

// Wall and processor seconds since a start.
struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t processor = std::clock();

  std::string elapsed() const {
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    const double processorSeconds = static_cast<double>(std::clock() - processor) / CLOCKS_PER_SEC;
    char text[64];
    std::snprintf(text, sizeof(text), "%.4f s (processor %.4f s)", wallSeconds, processorSeconds);
    return text;
  }
};

int usage() {
  std::fprintf(stderr,
               "usage: match_main [--threads N] [--ratio R] [--mutual] [--max-distance D] [--timings] "
               "DESC1 DESC2 OUT\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace regdesc;
  MatchOptions options;
  bool timings = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--threads") == 0 && hasValue) {
      options.threads = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--ratio") == 0 && hasValue) {
      options.ratio = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--max-distance") == 0 && hasValue) {
      options.maxDistance = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--mutual") == 0) {
      options.mutual = true;
    } else if (std::strcmp(argv[i], "--timings") == 0) {
      timings = true;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.size() != 3) return usage();

  Stopwatch stopwatch;
  DescriptorSet sets[2];
  std::string messages[2];
  bool read[2] = {false, false};
  // The two files are read side by side when there are threads for it.
  runParallelTasks(resolveThreads(options.threads), 2,
                   [&](std::size_t f) { read[f] = readDescriptorSet(files[f], sets[f], messages[f]); });
  for (int f = 0; f < 2; ++f) {
    if (!read[f]) {
      std::fprintf(stderr, "%s\n", messages[f].c_str());
      return 2;
    }
  }
  const std::string reading = stopwatch.elapsed();

  stopwatch = Stopwatch();
  std::vector<DescriptorMatch> matches;
  std::string message;
  if (!matchDescriptors(sets[0], sets[1], options, matches, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
  }
  const std::string matching = stopwatch.elapsed();

  stopwatch = Stopwatch();
  const std::string text = formatMatches(matches);
  std::FILE* out = std::fopen(files[2], "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s\n", files[2]);
    return 2;
  }
  const std::string writing = stopwatch.elapsed();
  if (timings) {
    std::fprintf(stderr, "%s, %s kernel: reading %s, matching %s, writing %s\n",
                 sets[0].byteValued && sets[1].byteValued ? "byte" : "float", distanceKernelTarget(simdLevel()),
                 reading.c_str(), matching.c_str(), writing.c_str());
  }
  return 0;
}
