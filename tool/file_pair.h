// The output file and its angle file, written so that both appear complete or neither
// does: each goes to a temporary file beside its target, the angle file is put in place
// first and taken back if the output file cannot follow.
#pragma once

#include <string>

namespace regdesc {

// Writes descriptorText to output and angleText to output + ".angle". False, with
// neither file left behind, when either cannot be written completely.
bool writeFilePair(const std::string& output, const std::string& descriptorText,
                   const std::string& angleText);

}  // namespace regdesc
