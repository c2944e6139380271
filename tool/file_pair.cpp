// Both-or-neither writing of an output file and its angle file.
#include <regdesc/tool/file_pair.h>

#include <regdesc/tool/atomic_file.h>

namespace regdesc {

bool writeFilePair(const std::string& output, const std::string& descriptorText,
                   const std::string& angleText) {
  AtomicFile descriptorFile, angleFile;
  if (!descriptorFile.open(output) || !angleFile.open(output + ".angle")) return false;
  if (!descriptorFile.write(descriptorText) || !angleFile.write(angleText)) return false;
  // Both files are finished before either is renamed, so a late flush error leaves both targets
  // untouched. On an early return, the AtomicFile destructors remove the temporaries that were not
  // published.
  if (!descriptorFile.finish() || !angleFile.finish() || !angleFile.publish()) return false;
  if (!descriptorFile.publish()) {
    angleFile.unpublish();
    return false;
  }
  return true;
}

}  // namespace regdesc
