// The export command: images with their descriptor files (and matches files) written
// into a COLMAP database or HDF5 feature and match files.
#pragma once

#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// export colmap [--single-camera] [--matches IMAGE1 IMAGE2 MATCHES]... DATABASE IMAGE_FOLDER
//        IMAGE DESC [IMAGE DESC ...]
// export h5 [--match-file FILE] [--matches IMAGE1 IMAGE2 MATCHES]... FEATURES IMAGE_FOLDER
//        IMAGE DESC [IMAGE DESC ...]
// IMAGE is a name relative to IMAGE_FOLDER (read for its size); DESC its descriptor or
// region file, with DESC.angle when there is one. The database or file is written whole
// beside its name and put in place at the end (an existing one is replaced). Returns
// the exit status: 0, or 1 with one error line naming the file.
int runExportCommand(const CommandLine& line, RunContext& context);

}  // namespace regdesc
