// The usage text of every command.
#pragma once

#include <ostream>

namespace regdesc {

// The classic usage lines first, as the four-argument form has always printed them,
// then every command with its options and the descriptor names.
void printUsage(std::ostream& out, const char* programName);

}  // namespace regdesc
