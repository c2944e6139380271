// The evaluation's outputs as text: a JSON summary of every figure, the parameters and
// the inputs, and the matching curves as CSV. The caller writes them to files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <regdesc/evaluation/region_evaluation.h>

namespace regdesc {

// One input of a run, as the summary names it.
struct InputFile {
  std::string role;  // e.g. "image1", "regions1", "homography"
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t checksum = 0;  // 64-bit FNV-1a of the content
};

// 64-bit FNV-1a of bytes: a cheap fingerprint that tells two inputs apart.
std::uint64_t fnv1a64(const char* data, std::size_t length);

// Reads a regular file's size and checksum. False with a one-line message when it
// cannot be read.
bool describeInputFile(const std::string& role, const std::string& path, InputFile& input,
                       std::string& error);

// The summary: inputs (role, path, bytes, checksum as 16 hexadecimal digits), image
// sizes, parameters (thread count excluded: results do not depend on it), region
// counts, repeatability, and the descriptor figures (null without descriptors).
// Numbers carry at most 6 significant digits; every number is finite. With
// cornerError (the mean corner error of an estimated homography, homography_accuracy.h)
// the summary ends with "homography_estimate": its mean corner error and, for each of
// corner_error_thresholds, whether it is within it (1 or 0: the pair's share).
std::string evaluationSummaryJson(const RegionEvaluation& evaluation,
                                  const EvaluationOptions& options,
                                  const std::vector<InputFile>& inputs,
                                  const double* cornerError = nullptr);

// "curve,threshold,recall,one_minus_precision,correct,false", then one line per curve
// point, curves in the evaluation's order. Only the header without descriptors.
std::string evaluationCurvesCsv(const RegionEvaluation& evaluation);

}  // namespace regdesc
