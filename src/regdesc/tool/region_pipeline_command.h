// The region-pipeline road of the describing command (--descriptor NAME): every region
// normalised on its own ellipse by the affine region pipeline, described by NAME, and
// written in the common text format with OUTPUT.angle beside it.
#pragma once

#include <iostream>

#include <regdesc/descriptors/affine_pipeline.h>
#include <regdesc/tool/command_line.h>

namespace regdesc {

// The patch computation a --descriptor name stands for; false for a name without one.
bool pipelineDescriber(const std::string& name, PatchDescriber& describe);

// Runs the job and returns the process exit status: 0 on success, 1 when the region file
// or the image cannot be read or an output file cannot be written (nothing written then).
int runRegionPipeline(const CommandLine& line, std::ostream& out = std::cout,
                      std::ostream& err = std::cerr);

}  // namespace regdesc
