// The files a command writes, published together: every file appears complete or none
// does. A name that is a symbolic link is written through to its target (atomically,
// beside the target); a name that is a device or a FIFO is written directly, never
// replaced; "-" is standard output. Nothing but the named files is left created or
// removed.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace regdesc {

// Appends bytes to the file being written; false once writing has failed.
using ByteSink = std::function<bool(const char* data, std::size_t length)>;
// Produces the whole content of one file through the sink; false when it could not.
using ContentWriter = std::function<bool(const ByteSink& write)>;

// The name that stands for standard output.
inline constexpr const char* standard_output_name = "-";

// Where the bytes of an output name go.
enum class OutputKind {
  standardOutput,  // "-"
  replaced,        // a regular file or a new one: a temporary file renamed over it
  direct,          // an existing device, FIFO or socket: opened and written in place
};

// The kind of path and the file that receives its bytes (symbolic links followed; a
// dangling link gives the name it points to). False, with a reason, when the links
// loop or the name is a folder.
bool resolveOutput(const std::string& path, OutputKind& kind, std::string& target, std::string& reason);

// Checks, before a command does its work, that each path could take its output: its
// folder exists and may be written, and it is no folder itself. False, with "cannot
// write NAME: REASON" in error ("No such file or directory", "Permission denied", "Is a
// directory"), for the first that could not. Empty names are skipped.
bool checkOutputPaths(const std::vector<std::string>& paths, std::string& error);

class OutputFiles {
 public:
  // Adds a file; its writer runs once, when the files are published.
  void add(const std::string& path, ContentWriter writer);
  void add(const std::string& path, std::string content);

  // Writes every file: first the replaced ones to temporary files, then all of them are
  // put in place (those already in place are taken back, and files they replaced
  // restored, if a later one fails), then the direct ones and standard output. False,
  // with the name that failed and the reason in failedPath ("NAME: REASON"), when any
  // file could not be written.
  bool publish(std::ostream& standardOutput, std::string& failedPath);

  bool empty() const { return files_.empty(); }

 private:
  struct File {
    std::string path;
    ContentWriter writer;
  };
  std::vector<File> files_;
};

}  // namespace regdesc
