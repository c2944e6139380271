// The import command: the features of a COLMAP database or an HDF5 features file back
// into our descriptor and angle files.
#pragma once

#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// import colmap DATABASE OUTPUT_FOLDER
// import h5 [--radius R] FEATURES OUTPUT_FOLDER
// Writes OUTPUT_FOLDER/NAME.desc (common format; regions only when the image has no
// descriptors) and OUTPUT_FOLDER/NAME.desc.angle for every image NAME, making the
// folders a NAME with "/" needs. Returns 0, or 1 with one error line.
int runImportCommand(const CommandLine& line, RunContext& context);

}  // namespace regdesc
