// The detect command: the regions of an image, found by one of the library's detectors,
// written as a region file.
#pragma once

#include <vector>

#include <regdesc/detectors/mser.h>
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>
#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// Detects the regions of image with the detector and options of line (the one-step form
// of the describing command shares it): appends the records to regions. The radius
// without --radius is defaultDetectorRadius(line.detector, use). False, with a
// one-line reason in error, on bad options or an image the detector cannot use. With
// mser and a list given, the MSER regions kept are stored there too (for --mser-file).
bool detectForCommand(const ImageContent& image, const CommandLine& line, DetectionUse use,
                      int threads, FeatureList& regions, std::string& error,
                      std::vector<MserRegion>* mser = nullptr);

// The radius of line's regions: --radius, or the detector's default for the use.
float detectorRadiusOf(const CommandLine& line, DetectionUse use);

// Runs the job and returns the exit status: 0 on success (prints the number of regions),
// 1 when the image cannot be read, an option is refused or a file cannot be written.
int runDetectCommand(const CommandLine& line, RunContext& context);

}  // namespace regdesc
