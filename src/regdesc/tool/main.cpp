// regdesc: local image descriptors for the regions of an image, and feature records
// made from its edges and segments. The words are parsed in one place; each command
// lives in a file of its own.
#include <iostream>
#include <string>

#include <regdesc/tool/batch_command.h>
#include <regdesc/tool/command_line.h>
#include <regdesc/tool/describe_command.h>
#include <regdesc/tool/edges_command.h>
#include <regdesc/tool/segments_command.h>
#include <regdesc/tool/usage.h>

int main(int argc, char** argv) {
  regdesc::CommandLine line;
  std::string error;
  if (!regdesc::parseCommandLine(argc, argv, line, error)) {
    if (!error.empty()) std::cerr << "error: " << error << std::endl;
    regdesc::printUsage(std::cout, line.programName.c_str());
    return 1;
  }
  switch (line.command) {
    case regdesc::Command::help:
      regdesc::printUsage(std::cout, line.programName.c_str());
      return 0;
    case regdesc::Command::edges: {
      const int status = regdesc::runEdgesCommand(line);
      std::cout.flush();
      return status;
    }
    case regdesc::Command::segments: {
      const int status = regdesc::runSegmentsCommand(line);
      std::cout.flush();
      return status;
    }
    case regdesc::Command::describe:
      break;
  }
  const int status = line.batchList.empty() ? regdesc::runDescribeCommand(line)
                                             : regdesc::runBatchCommand(line);
  std::cout.flush();
  return status;
}
