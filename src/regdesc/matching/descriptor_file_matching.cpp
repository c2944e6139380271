// Reading two descriptor files and matching them.
#include <regdesc/matching/descriptor_file_matching.h>

#include <regdesc/matching/descriptor_set.h>
#include <regdesc/support/parallel_tasks.h>

namespace regdesc {

bool matchDescriptorFiles(const char* path1, const char* path2, const MatchOptions& options,
                          std::vector<DescriptorMatch>& matches, std::string& message) {
  matches.clear();
  const char* paths[2] = {path1, path2};
  DescriptorSet sets[2];
  std::string messages[2];
  // Each task writes its own elements of sets, messages and read, so the tasks need no lock.
  bool read[2] = {false, false};
  runParallelTasks(resolveThreads(options.threads), 2,
                   [&](std::size_t f) { read[f] = readDescriptorSet(paths[f], sets[f], messages[f]); });
  // Checked in file order after both tasks have ended, so the message does not depend on which
  // file failed first in time.
  for (int f = 0; f < 2; ++f) {
    if (!read[f]) {
      message = messages[f];
      return false;
    }
  }
  return matchDescriptors(sets[0], sets[1], options, matches, message);
}

}  // namespace regdesc
