// The usage text of every command, and the version.
#pragma once

#include <ostream>

#include <regdesc/tool/command_line.h>

namespace regdesc {

// topic Command::help: the classic usage lines first, as the four-argument form has
// always printed them, then every command with its options and the descriptor names.
// Another command: the usage of that command alone.
void printUsage(std::ostream& out, const char* programName, Command topic = Command::help);

// "regdesc VERSION" and an end of line.
void printVersion(std::ostream& out);

}  // namespace regdesc
