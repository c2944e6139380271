// The usage text of every command, and the version.
#pragma once

#include <ostream>

#include <regdesc/tool/command_line.h>

namespace regdesc {

// topic Command::help: a summary of the commands, then every command with its options
// and the descriptor names. Another command: the usage of that command alone.
void printUsage(std::ostream& out, const char* programName, Command topic = Command::help);

// The answer to too few words for the classic form: the classic usage lines, as the
// four-argument form has always printed them, then the whole usage.
void printClassicUsage(std::ostream& out, const char* programName);

// "regdesc VERSION" and an end of line.
void printVersion(std::ostream& out);

}  // namespace regdesc
