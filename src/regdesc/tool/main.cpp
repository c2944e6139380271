// regdesc: local image descriptors for the regions of an image, and feature records
// made from its edges and segments. The words are parsed in one place; each command
// lives in a file of its own.
#include <iostream>
#include <string>

#include <regdesc/tool/batch_command.h>
#include <regdesc/tool/command_line.h>
#include <regdesc/tool/describe_command.h>
#include <regdesc/tool/detect_command.h>
#include <regdesc/tool/draw_command.h>
#include <regdesc/tool/edges_command.h>
#include <regdesc/tool/evaluate_command.h>
#include <regdesc/tool/export_command.h>
#include <regdesc/tool/import_command.h>
#include <regdesc/tool/match_command.h>
#include <regdesc/tool/segments_command.h>
#include <regdesc/tool/usage.h>
#include <regdesc/tool/verify_command.h>

// The text of the evaluation's charts goes through fontconfig, whose process-wide caches
// are never released; LeakSanitizer (in the sanitizer builds) is told not to report them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

int run(const regdesc::CommandLine& line) {
  using regdesc::Command;
  regdesc::RunContext context = regdesc::runContextOf(line, &std::cout, &std::cerr);
  switch (line.command) {
    case Command::help:
      regdesc::printUsage(std::cout, line.programName.c_str(), line.helpTopic);
      return 0;
    case Command::version:
      regdesc::printVersion(std::cout);
      return 0;
    case Command::edges:
      return regdesc::runEdgesCommand(line, context);
    case Command::segments:
      return regdesc::runSegmentsCommand(line, context);
    case Command::detect:
      return regdesc::runDetectCommand(line, context);
    case Command::match:
      return regdesc::runMatchCommand(line, context);
    case Command::evaluate:
      return regdesc::runEvaluateCommand(line, context);
    case Command::draw:
      return regdesc::runDrawCommand(line, context);
    case Command::verify:
      return regdesc::runVerifyCommand(line, context);
    case Command::batch:
      return regdesc::runBatchCommand(line, context);
    case Command::describe:
      return regdesc::runDescribeCommand(line, context);
    case Command::exportFeatures:
      return regdesc::runExportCommand(line, context);
    case Command::importFeatures:
      return regdesc::runImportCommand(line, context);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  regdesc::CommandLine line;
  std::string error;
  if (!regdesc::parseCommandLine(argc, argv, line, error)) {
    if (error.empty()) {
      // Too few words for the classic form: its usage text, as it has always answered.
      regdesc::printClassicUsage(std::cout, line.programName.c_str());
    } else {
      std::cerr << "error: " << error << std::endl;
    }
    return 1;
  }
  const int status = run(line);
  std::cout.flush();
  return status;
}
