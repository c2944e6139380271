// The draw command: the regions of an image as ellipses over it, or the matches of two
// images side by side, as a PNG (or SVG) picture.
#pragma once

#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// Draws REGIONS over IMAGE into PICTURE (SVG when its name ends in ".svg", else PNG),
// with a radius per region at its angle when line.angles names an angle file; with
// --matches, both images side by side with a line per match (correct ones in another
// colour when line.homography is given). Returns the exit status; regions that cannot be
// drawn are counted in a warning.
int runDrawCommand(const CommandLine& line, RunContext& context);

}  // namespace regdesc
